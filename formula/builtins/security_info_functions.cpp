/*
 * Answers formula calls that ask for one fact about the current security or the clock, and
 * describes these calls to the registry. A typical call checks its pointers, settles on a field
 * name, reads that field's first value through the environment's data group and passes the number
 * to Answer, which checks the slot. A failed read returns early with result unchanged. The second
 * half pairs each name with a prototype writer and a registration function, and the frame flags
 * and prototypes there have to agree with the C signatures above them.
 */
#include "formula/builtins/security_info_functions.h"

#include <cmath>
#include <ctime>
#include <iterator>
#include <string>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/security_info_tables_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"

using qor_formula::Environment;
using qor_formula::TruncInt;

namespace {

// The dependency lists further down spell 1027 as a literal, so a change here has to be repeated
// there.
constexpr int kObjectInfo = 1027;
constexpr int kSnapshot = 1028;
constexpr int kFinance = 1029;
// Bit 4 of the attribute marks a B share.
constexpr int kAttrBit = 1 << 4;

// A null env stays null through the cast, so callers that dereference the result test env first.
Environment* Env(void* env) { return static_cast<Environment*>(env); }

// The first value of the field read whole; false without data.
bool ReadFact(Environment* env, int group, const std::string& field, double& value) {
  const qor_formula::_FieldRange range = env->GetDataGroup()->GetData(*env, group, field, 3);
  const MemBlock* values = range.data ? range.data->values : nullptr;
  // Only a count of 0 is empty: a scalar block has count -1 and still gives its value at slot 0.
  // On false, value stays unset, so callers return before using it.
  if (!values || values->count == 0) return false;
  value = qor_formula::GetMemValue(values, 0);
  return true;
}

// Serves fields known only at run time, from a key or from the kind of security, which the static
// dependency lists below cannot name.
void Regist(Environment* env, int group, const char* field) {
  env->GetDataGroup()->Regist(*env, group, {field});
}

// Writes value into the slots current selects; nothing at or beyond the
// result's size.
MemBlock* Answer(MemBlock* result, int current, double value) {
  // With 5 slots, current -1 and 0 to 4 pass, while 5 and -2 write nothing.
  if (current >= -1 && current < qor_formula::MemBlockSize(result))
    qor_formula::SetMemValues(result, current, value);
  return result;
}

// The answer from one field of group 1027, through f; result untouched
// without data.
template <typename F>
MemBlock* FromObjectInfo(void* env, int current, MemBlock* result, const char* field, F f) {
  double value;
  // The order matters: ReadFact dereferences env, and value is set only once it has returned true.
  if (!env || !result || !ReadFact(Env(env), kObjectInfo, field, value)) return result;
  return Answer(result, current, f(value));
}

// The match is case-sensitive and looks at the first two characters only.
bool HasShareClass(const std::string& code) {
  return code.size() >= 2 && (code.compare(0, 2, "SH") == 0 || code.compare(0, 2, "SZ") == 0);
}

// The key of a key block: a valid scalar, else false.
bool KeyOf(const MemBlock* key, int32_t& k) {
  // A count of -1 marks a scalar, so a series is refused as a key even when all its values are
  // equal.
  if (!key || key->count != -1 || !qor_formula::IsValidValue(key, 0)) return false;
  k = TruncInt(qor_formula::GetMemValue(key, 0));
  return true;
}

// localtime_r fills the caller's own tm, so concurrent calls do not share the static buffer of
// localtime.
tm LocalNow() {
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

extern "C" {

// Picks the share field, registers it, then scales what it reads: a capital of 50 with a volume
// unit of 100 gives 50 * 10000 / 100 = 5000.
MemBlock* CAPITAL(void* env, int current, MemBlock* result) {
  if (!env || !result) return result;
  Environment* e = Env(env);
  const char* field = "norestrictshare";
  if (HasShareClass(e->GetObj())) {
    double type, attr;
    // Without a type or attr the call ends here, before any field of group 1029 is registered.
    if (!ReadFact(e, kObjectInfo, "type", type)) return result;
    if (TruncInt(type) != 0) {
      if (!ReadFact(e, kObjectInfo, "attr", attr)) return result;
      // An attr of 16 or 17 has the bit and picks "bshare"; 15 does not and picks "ashare".
      field = (TruncInt(attr) & kAttrBit) ? "bshare" : "ashare";
    }
  }
  Regist(e, kFinance, field);
  double capital, unit;
  if (!ReadFact(e, kFinance, field, capital) || !ReadFact(e, kObjectInfo, "volunit", unit)) return result;
  // A unit of 0 has no answer.
  return Answer(result, current, unit == 0 ? qor_formula::kInvalidValue : capital * 10000.0 / unit);
}

MemBlock* CATEGORY(void* env, int current, MemBlock* result) {
  return FromObjectInfo(env, current, result, "type", [](double v) { return v; });
}

MemBlock* PRECISION(void* env, int current, MemBlock* result) {
  return FromObjectInfo(env, current, result, "pricedigit", [](double v) { return v; });
}

// A pricedigit of 2 gives 0.01, and 0 gives 1.
MemBlock* MINDIFF(void* env, int current, MemBlock* result) {
  return FromObjectInfo(env, current, result, "pricedigit",
                        [](double digits) { return 1 / std::pow(10.0, digits); });
}

MemBlock* VOLUNIT(void* env, int current, MemBlock* result) {
  return FromObjectInfo(env, current, result, "volunit", [](double v) { return v; });
}

MemBlock* TYPE(void* env, int current, MemBlock* result) {
  double type_value, attr;
  if (!env || !result || !ReadFact(Env(env), kObjectInfo, "type", type_value)) return result;
  const int32_t type = TruncInt(type_value);
  // Only type 1 needs attr, so the other types answer even when attr has no data. An answer is not
  // itself a type code: 4 stands for type 2, while type 4 answers 18.
  switch (type) {
    case 1:
      if (!ReadFact(Env(env), kObjectInfo, "attr", attr)) return result;
      return Answer(result, current, (TruncInt(attr) & kAttrBit) ? 2 : 1);
    case 2: return Answer(result, current, 4);
    case 4: return Answer(result, current, 18);
    default: return Answer(result, current, type);
  }
}

MemBlock* CURRENTDATE(void*, int current, MemBlock* result) {
  if (!result) return result;
  const tm now = LocalNow();
  // tm_mon counts from 0, hence the + 1: tm_year 124, tm_mon 2 and tm_mday 5 give 1240305.
  return Answer(result, current, now.tm_year * 10000.0 + (now.tm_mon + 1) * 100 + now.tm_mday);
}

MemBlock* CURRENTTIME(void*, int current, MemBlock* result) {
  if (!result) return result;
  const tm now = LocalNow();
  // A leading zero of the hour is lost: 09:05:07 gives 90507.
  return Answer(result, current, now.tm_hour * 10000.0 + now.tm_min * 100 + now.tm_sec);
}

MemBlock* DATATYPE(void* env, int current, MemBlock* result) {
  if (!env || !result) return result;
  const int32_t answer = qor_formula::DatatypeOfPeriod(Env(env)->GetPeriod());
  // The test is for a negative number because 0 is a real answer, given for period 13.
  return answer < 0 ? result : Answer(result, current, answer);
}

MemBlock* DYNAINFO(void* env, int current, MemBlock* result, MemBlock* N) {
  int32_t key;
  if (!env || !result || !KeyOf(N, key)) return result;
  const char* field = qor_formula::DynainfoField(key);
  // This comes before the pass is checked, so an unknown key writes 0 in the registration pass
  // too.
  if (!field) return Answer(result, current, 0);
  Environment* e = Env(env);
  // The registration pass only names the field; returning here keeps it from reading data.
  if (e->IsFirstRun()) {
    Regist(e, kSnapshot, field);
    return result;
  }
  if (!qor_formula::IsDynainfoTextKey(key)) {
    double value;
    if (!ReadFact(e, kSnapshot, field, value)) return result;
    return Answer(result, current, value);
  }
  // A text goes only into a text block: a number block's slot 0 is no text
  // buffer.
  if (result->type != qor_formula::kBlockText || current < -1 ||
      current >= qor_formula::MemBlockSize(result))
    return result;
  // ReadFact yields numbers only, so a text field fetches its block directly.
  const qor_formula::_FieldRange range = e->GetDataGroup()->GetData(*e, kSnapshot, field, 3);
  const MemBlock* values = range.data ? range.data->values : nullptr;
  // The text goes to the block as a whole; current was only checked for range. The temporary
  // string lives until SetMemText returns, which keeps its c_str valid.
  if (values && values->type == qor_formula::kBlockText)
    qor_formula::SetMemText(result, qor_formula::GetMemText(values).c_str());
  return result;
}

// Keys 36, 37 and 38 reach the same fields CAPITAL chooses from, but give the stored value without
// its scaling.
MemBlock* FINANCE2(void* env, int current, MemBlock* result, MemBlock* N) {
  int32_t key;
  if (!env || !result || !KeyOf(N, key)) return result;
  const char* field = qor_formula::Finance2Field(key);
  if (!field) return Answer(result, current, 0);
  Environment* e = Env(env);
  Regist(e, kFinance, field);
  double value;
  if (!ReadFact(e, kFinance, field, value)) return result;
  return Answer(result, current, value);
}

MemBlock* PRODUCTID(void*, int, MemBlock* result) { return result; }

MemBlock* ENTERPOOLPARAM(void* env, int) { return qor_formula::FreshInvalidBlock(Env(env)); }
MemBlock* ENTERPOOLPRICE(void* env, int, MemBlock*) { return qor_formula::FreshInvalidBlock(Env(env)); }
MemBlock* ISSUEDATE(void* env, int) { return qor_formula::FreshInvalidBlock(Env(env)); }

}  // extern "C"

namespace qor_formula {

namespace {

using exprfront::kCallCurrent;
using exprfront::kCallEnv;
using exprfront::kCallNewBlock;
using exprfront::kCallResult;
using exprfront::kParamBlock;
using exprfront::kResultBlock;

// Matches the leading arguments env, current and result that WriteFact and WriteKeyed print;
// change them together.
constexpr uint32_t kFrame = kCallEnv | kCallCurrent | kCallResult;
// No result block: a fresh block of their own.
constexpr uint32_t kFresh = kCallEnv | kCallCurrent | kCallNewBlock;

void WriteFact(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *");
}
void WriteKeyed(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,void *");
}
void WriteFresh(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int");
}
void WriteFreshOne(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *");
}

// For calls without formula parameters; the dependencies name the fields the call is known to read
// in advance.
bool Fact(FormulaAPIInfo& r, const char* description,
          std::initializer_list<DependencyText> dependencies = {}) {
  return FinishRecord(r, description, kFrame, kResultBlock, {}, dependencies);
}

bool RegistCAPITAL(FormulaAPIInfo& r) {
  // The 1029 field is left out because it depends on the type and attr read during the call.
  return Fact(r, "返回流通盘的大小", {{1027, "type"}, {1027, "attr"}, {1027, "volunit"}});
}
bool RegistCATEGORY(FormulaAPIInfo& r) { return Fact(r, "返回证券类型", {{1027, "type"}}); }
bool RegistCURRENTDATE(FormulaAPIInfo& r) { return Fact(r, "返回当前日期"); }
bool RegistCURRENTTIME(FormulaAPIInfo& r) { return Fact(r, "返回当前时间"); }
bool RegistDATATYPE(FormulaAPIInfo& r) { return Fact(r, "返回当前分析的数据类型"); }
bool RegistENTERPOOLPARAM(FormulaAPIInfo& r) {
  return FinishRecord(r, "股票从参数文件引入到股票池时的参数", kFresh, kResultBlock, {});
}
bool RegistENTERPOOLPRICE(FormulaAPIInfo& r) {
  return FinishRecord(r, "股票进入股票池时的价格", kFresh, kResultBlock,
                      {{"state", kParamBlock, "股票池状态"}});
}
bool RegistISSUEDATE(FormulaAPIInfo& r) {
  return FinishRecord(r, "取得发行日期", kFresh, kResultBlock, {});
}
bool RegistPRECISION(FormulaAPIInfo& r) { return Fact(r, "取得取得数据精度", {{1027, "pricedigit"}}); }
bool RegistMINDIFF(FormulaAPIInfo& r) { return Fact(r, "取得最小价格变动", {{1027, "pricedigit"}}); }
bool RegistPRODUCTID(FormulaAPIInfo& r) { return Fact(r, "取得软件序列号"); }
bool RegistTYPE(FormulaAPIInfo& r) { return Fact(r, "取得股票类别", {{1027, "type"}, {1027, "attr"}}); }
bool RegistVOLUNIT(FormulaAPIInfo& r) { return Fact(r, "取得成交量单位", {{1027, "volunit"}}); }
bool RegistDYNAINFO(FormulaAPIInfo& r) {
  // No dependency is listed, since the field follows from the key passed at run time.
  return FinishRecord(r, "动态行情函数", kFrame, kResultBlock,
                      {{"flag", kParamBlock, "将要获取的动态行情的类型"}});
}
bool RegistFINANCE2(FormulaAPIInfo& r) {
  return FinishRecord(r, "基本财务数据函数", kFrame, kResultBlock,
                      {{"flag", kParamBlock, "将要获取的财务数据的类型"}});
}

// clang-format off
constexpr BuiltinEntry kSecurityInfoFunctions[] = {
    {"CAPITAL", &WriteFact, &RegistCAPITAL},
    {"CATEGORY", &WriteFact, &RegistCATEGORY},
    {"CURRENTDATE", &WriteFact, &RegistCURRENTDATE},
    {"CURRENTTIME", &WriteFact, &RegistCURRENTTIME},
    {"DATATYPE", &WriteFact, &RegistDATATYPE},
    {"ENTERPOOLPARAM", &WriteFresh, &RegistENTERPOOLPARAM},
    {"ENTERPOOLPRICE", &WriteFreshOne, &RegistENTERPOOLPRICE},
    {"ISSUEDATE", &WriteFresh, &RegistISSUEDATE},
    {"PRECISION", &WriteFact, &RegistPRECISION},
    {"MINDIFF", &WriteFact, &RegistMINDIFF},
    {"PRODUCTID", &WriteFact, &RegistPRODUCTID},
    {"TYPE", &WriteFact, &RegistTYPE},
    {"VOLUNIT", &WriteFact, &RegistVOLUNIT},
    {"DYNAINFO", &WriteKeyed, &RegistDYNAINFO},
    {"FINANCE2", &WriteKeyed, &RegistFINANCE2},
};
// clang-format on

}  // namespace

// The table is static, so the pointer stays valid for the whole run. count is written unchecked
// and must not be null.
const BuiltinEntry* SecurityInfoFunctions(size_t* count) {
  *count = std::size(kSecurityInfoFunctions);
  return kSecurityInfoFunctions;
}

}  // namespace qor_formula
