/*
 * Gives generated formula code its bar fields and the tests built on them, and describes these
 * functions to the formula front end. A reader takes a field from data group 4001, either as a
 * block of the open series section or as a copy, and ForGeneratedCode turns a missing or short
 * copy into a block the generated code can index. The table at the end ties each callable name to
 * the writer of its prototype and the function that fills its record, so name, prototype and
 * record must change together.
 */
#include "formula/builtins/bar_functions.h"

#include <cstring>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/operator_functions.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/series_section_internal.h"

namespace qor_formula {

// Returns a new block with range.count values from range.start on, which the caller has to
// release, or null when there is no environment or no data.
MemBlock* ReadBarField(Environment* env, const char* field) {
  if (!env) return nullptr;
  const _FieldRange range = env->GetDataGroup()->GetData(*env, 4001, field, 0);
  if (!range.data || !range.data->values) return nullptr;
  return CopyMemBlock(range.data->values, range.count, range.start);
}

// Takes over the block and returns the one to use instead, so the caller must not touch the old
// pointer afterwards. Null becomes a fresh invalid block. With 3 values and a cycle size of 5,
// slots 0 to 2 keep the values and slots 3 and 4 are invalid. Single values (count -1), text
// blocks and blocks that are long enough pass through unchanged.
MemBlock* ForGeneratedCode(const Environment* env, MemBlock* block) {
  if (!block) return FreshInvalidBlock(env);
  const int slots = env ? env->GetCycleSize() : 0;
  if (block->count == -1 || block->count >= slots || block->type == kBlockText) return block;
  MemBlock* padded = NewMemBlock(slots, kInvalidValue);
  // If no memory is left, the short block is still handed back, so the result may have fewer slots
  // than the cycle.
  if (!padded) return block;
  padded->type = block->type;
  // The new block was filled with kInvalidValue before its type was set; int64 slots are marked
  // with -1 instead.
  if (block->type == kBlockInt64)
    for (int i = 0; i < slots; ++i) SetMemValue(padded, i, -1);
  // The copy comes after the filling, which would otherwise wipe the values, and before the old
  // block is deleted. Slots are 8 bytes wide in either numeric type.
  std::memcpy(padded->data, block->data, 8 * static_cast<size_t>(block->count));
  DeleteMemBlock(block);
  return padded;
}

// Compares close with open over the whole series (current -1): op 0 is GT, 1 is LT and any other
// value is EQ. Close is the left operand, so swapping the two would exchange ISUP and ISDOWN. The
// result is null when either field is missing.
MemBlock* CandleTest(Environment* env, int op) {
  if (!env) return nullptr;
  MemBlock* o = ReadBarField(env, "open");
  MemBlock* c = ReadBarField(env, "close");
  MemBlock* r = nullptr;
  if (o && c) {
    r = NewMemBlock(c->count, kInvalidValue);
    if (r) {
      if (op == 0)
        GT(env, -1, r, c, o);
      else if (op == 1)
        LT(env, -1, r, c, o);
      else
        EQ(env, -1, r, c, o);
    }
  }
  // Both fields are copies made by ReadBarField, so they are released here whether or not a result
  // was made.
  FreeMem(o);
  FreeMem(c);
  return r;
}

}  // namespace qor_formula

namespace {

using qor_formula::Environment;

Environment* Env(void* env) { return static_cast<Environment*>(env); }

// Tries the series section first and falls back to a padded copy whenever the section is closed,
// the data is missing or no block comes back.
MemBlock* Reader(void* env, const char* field) {
  // Inside a series section the block is filled from the cache when read.
  if (env && Env(env)->GetSeriesSection().open()) {
    const qor_formula::_FieldRange range = Env(env)->GetDataGroup()->GetData(*Env(env), 4001, field, 0);
    // Only a range that fills the whole cycle can use the section's block, because this path does
    // no padding.
    if (range.data && range.count == Env(env)->GetCycleSize()) {
      if (MemBlock* block =
              Env(env)->GetSeriesSection().ReaderBlock(range.data, range.start, range.count))
        return block;
    }
  }
  return qor_formula::ForGeneratedCode(Env(env), qor_formula::ReadBarField(Env(env), field));
}

// Outside a market environment the answer is an invalid block, and the field is not looked up at
// all.
MemBlock* MarketReader(void* env, const char* field) {
  if (!env || !Env(env)->IsMarket()) return qor_formula::ForGeneratedCode(Env(env), nullptr);
  return Reader(env, field);
}

}  // namespace

extern "C" {

// The call matters for its side effect: it notes the code in the environment. The returned 0
// carries no data.
double REQDATA(void* env, const char* code) {
  if (env && code) Env(env)->AddOrdianry(code);
  return 0;
}

MemBlock* OPEN(void* env) { return Reader(env, "open"); }
MemBlock* O(void* env) { return Reader(env, "open"); }
MemBlock* CLOSE(void* env) { return Reader(env, "close"); }
MemBlock* C(void* env) { return Reader(env, "close"); }
MemBlock* LOW(void* env) { return Reader(env, "low"); }
MemBlock* L(void* env) { return Reader(env, "low"); }
MemBlock* HIGH(void* env) { return Reader(env, "high"); }
MemBlock* H(void* env) { return Reader(env, "high"); }
MemBlock* VOL(void* env) { return Reader(env, "volume"); }
MemBlock* V(void* env) { return Reader(env, "volume"); }
MemBlock* AMOUNT(void* env) { return Reader(env, "amount"); }
MemBlock* ADVANCE(void* env) { return MarketReader(env, "advance"); }
MemBlock* DECLINE(void* env) { return MarketReader(env, "decline"); }
MemBlock* TICKCOUNT(void* env) { return Reader(env, "tickcount"); }
// A second name for TICKCOUNT; both read the same field, like O and OPEN.
MemBlock* ZBS(void* env) { return Reader(env, "tickcount"); }

// Marks the first bar with 1, the last with 2 and those between with 0, so four bars give 1, 0, 0,
// 2. It writes into the caller's block and returns that same pointer; a block that is not of type
// double comes back untouched.
MemBlock* BARSTATUS(void* env, int current, MemBlock* result) {
  if (!env || current < -1 || !result || result->type != qor_formula::kBlockDouble) return result;
  const int count = qor_formula::MemBlockSize(result);
  if (current == -1) {
    result->data[0] = 1;
    result->data[count - 1] = 2;
    for (int i = 1; i < count - 1; ++i) result->data[i] = 0;
    return result;
  }
  if (result->count != -1 && current >= count) return result;
  const double value = current == 0 ? 1 : (current == count - 1 ? 2 : 0);
  // A single-value block has only slot 0, whatever bar is current.
  result->data[result->count == -1 ? 0 : current] = value;
  return result;
}

// CandleTest may return null or a short block; the wrapper makes either one usable.
MemBlock* ISUP(void* env) {
  return qor_formula::ForGeneratedCode(Env(env), qor_formula::CandleTest(Env(env), 0));
}
MemBlock* ISDOWN(void* env) {
  return qor_formula::ForGeneratedCode(Env(env), qor_formula::CandleTest(Env(env), 1));
}
MemBlock* ISEQUAL(void* env) {
  return qor_formula::ForGeneratedCode(Env(env), qor_formula::CandleTest(Env(env), 2));
}
}

namespace qor_formula {

namespace {

constexpr uint32_t kReaderFlags =
    exprfront::kCallKeepTemp | exprfront::kCallEnv | exprfront::kCallNewBlock;

void WriteReader(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *");
}
// The parameter list follows BARSTATUS: environment, current bar, result block. Blocks appear as
// void * in the prototypes.
void WriteBarStatus(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *");
}
void WriteReqData(const std::string& name, std::string& out) {
  AppendPrototype(out, "int", name, "void *,const char *");
}

// The field recorded here must be the one the function of that name reads, since the record states
// which data of group 4001 the call depends on.
bool Reader(FormulaAPIInfo& r, const char* description, const char* field) {
  return FinishRecord(r, description, kReaderFlags, exprfront::kResultBlock, {}, {{4001, field}});
}

bool RegistReqData(FormulaAPIInfo& r) {
  return FinishRecord(r, "获取原始数据", exprfront::kCallEnv, exprfront::kResultDouble,
                      {{"type", exprfront::kParamText, "数据类型"}}, {{4001, ""}});
}
bool RegistOpen(FormulaAPIInfo& r) { return Reader(r, "获取开盘价", "open"); }
bool RegistClose(FormulaAPIInfo& r) { return Reader(r, "获取收盘价", "close"); }
bool RegistLow(FormulaAPIInfo& r) { return Reader(r, "获取最低价", "low"); }
bool RegistHigh(FormulaAPIInfo& r) { return Reader(r, "获取最高价", "high"); }
bool RegistVol(FormulaAPIInfo& r) { return Reader(r, "获取成交量", "volume"); }
bool RegistAmount(FormulaAPIInfo& r) { return Reader(r, "获取成交额", "amount"); }
bool RegistAdvance(FormulaAPIInfo& r) { return Reader(r, "获取上涨家数", "advance"); }
bool RegistDecline(FormulaAPIInfo& r) { return Reader(r, "获取下跌家数", "decline"); }
bool RegistTickCount(FormulaAPIInfo& r) { return Reader(r, "获取成交笔数", "tickcount"); }
// Unlike the readers, this record asks for the current bar and a result block instead of
// announcing a new block, and it names no field because only positions count.
bool RegistBarStatus(FormulaAPIInfo& r) {
  return FinishRecord(r, "返回数据位置状态",
                      exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult,
                      exprfront::kResultBlock, {});
}
// Lists both fields because CandleTest gives no result unless open and close are both present.
bool Candle(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kReaderFlags, exprfront::kResultBlock, {},
                      {{4001, "open"}, {4001, "close"}});
}
bool RegistIsDown(FormulaAPIInfo& r) { return Candle(r, "周期收阴"); }
bool RegistIsEqual(FormulaAPIInfo& r) { return Candle(r, "周期平盘"); }
bool RegistIsUp(FormulaAPIInfo& r) { return Candle(r, "周期收阳"); }

// clang-format off
constexpr BuiltinEntry kBarFunctions[] = {
    {"REQDATA", &WriteReqData, &RegistReqData},
    {"OPEN", &WriteReader, &RegistOpen},        {"O", &WriteReader, &RegistOpen},
    {"CLOSE", &WriteReader, &RegistClose},      {"C", &WriteReader, &RegistClose},
    {"LOW", &WriteReader, &RegistLow},          {"L", &WriteReader, &RegistLow},
    {"HIGH", &WriteReader, &RegistHigh},        {"H", &WriteReader, &RegistHigh},
    {"VOL", &WriteReader, &RegistVol},          {"V", &WriteReader, &RegistVol},
    {"AMOUNT", &WriteReader, &RegistAmount},
    {"ADVANCE", &WriteReader, &RegistAdvance},  {"DECLINE", &WriteReader, &RegistDecline},
    {"TICKCOUNT", &WriteReader, &RegistTickCount}, {"ZBS", &WriteReader, &RegistTickCount},
    {"BARSTATUS", &WriteBarStatus, &RegistBarStatus},
    {"ISDOWN", &WriteReader, &RegistIsDown},    {"ISEQUAL", &WriteReader, &RegistIsEqual},
    {"ISUP", &WriteReader, &RegistIsUp},
};
// clang-format on

}  // namespace

// The count pointer must not be null. The table is static, so the caller never frees it.
const BuiltinEntry* BarFunctions(size_t* count) {
  *count = std::size(kBarFunctions);
  return kBarFunctions;
}

}  // namespace qor_formula
