/*
 * Answers trade and order flow questions by reading cached series of the environment's object, and
 * describes the functions to the expression front end. The tick functions check period and object
 * first, then copy or difference series of group 1003; the others read windowed copies from group
 * 1021. A helper with nothing to answer returns null, which the exported function passes through
 * ForGeneratedCode so that generated code still gets a block it can index.
 */
#include "formula/builtins/order_flow_functions.h"

#include <algorithm>
#include <iterator>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/data_period.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

Environment* Env(void* env) { return static_cast<Environment*>(env); }

// A null environment is refused here too, so callers may test this before they touch env.
bool ServesTicks(const Environment* env) {
  return env && !env->IsMarket() && env->GetPeriod() == kPeriodTick;
}

// In the first pass nothing is read, and the null ends up as a block of invalid values in the
// caller. Side picks the field and newly the sub-field: side 1 with newly false reads allorder_buy
// and wdvol.
MemBlock* OrderSubField(Environment* env, bool newly, int side) {
  if (!env || env->IsFirstRun()) return nullptr;
  FieldKey key{env,
               side == 1 ? "allorder_buy" : "allorder_sell",
               newly ? "newvol" : "wdvol",
               1021,
               -1,
               0,
               ReadKind::kSubField};
  // Only records inside the window; they may cover the last day of bars only.
  return ReadWindowCopy(key);
}

}  // namespace

// The volume series is treated as a running total, so a tick's own volume is its slot less the
// slot before, whatever side that earlier tick had. Totals 100, 150, 180 with sides 1, 0, 1 give
// 100, 0, 30 for side 1 and 0, 50, 0 for side 0. Both reads use kNoStart because slot 0 is taken
// against 0: a series opening at a later tick would put the whole total so far into that slot.
MemBlock* ActiveTradeVolume(Environment* env, double side) {
  if (!ServesTicks(env)) return nullptr;
  OwnedBlock volume(ReadFieldCopy(env, 1003, "volume", _FieldData::kNoStart));
  OwnedBlock sides(ReadFieldCopy(env, 1003, "outter", _FieldData::kNoStart));
  if (!volume || !sides) return nullptr;
  // Positions beyond the side series have no side.
  const int n = std::min(MemBlockSize(volume.get()), MemBlockSize(sides.get()));
  if (n < 1) return nullptr;
  MemBlock* r = NewMemBlock(n, 0.0);
  // A side series that is not numeric can match no tick, so the answer is all zeros, not null.
  if (!r || !IsNumeric(sides.get())) return r;
  for (int i = 0; i < n; ++i) {
    if (GetMemValue(sides.get(), i) != side) continue;
    const double previous = i == 0 ? 0.0 : GetMemValue(volume.get(), i - 1);
    SetMemValue(r, i, GetMemValue(volume.get(), i) - previous);
  }
  return r;
}

}  // namespace qor_formula

extern "C" {

MemBlock* BUYVOL(void* env) {
  return qor_formula::ForGeneratedCode(qor_formula::Env(env),
                                       qor_formula::ActiveTradeVolume(qor_formula::Env(env), 1.0));
}
MemBlock* SELLVOL(void* env) {
  return qor_formula::ForGeneratedCode(qor_formula::Env(env),
                                       qor_formula::ActiveTradeVolume(qor_formula::Env(env), 0.0));
}

MemBlock* ISBUYORDER(void* env_arg) {
  using namespace qor_formula;
  Environment* env = Env(env_arg);
  // The flags are copied as they stand, with no difference to an earlier slot, so ticks ahead of
  // the window are not needed and the read starts at 0.
  MemBlock* flags = ServesTicks(env) ? ReadFieldCopy(env, 1003, "outter", 0) : nullptr;
  return ForGeneratedCode(env, flags);
}

MemBlock* AVGORDERSIZE(void* env_arg, int N) {
  using namespace qor_formula;
  Environment* env = Env(env_arg);
  // Unlike in NEWORDER, an N other than 1 or 2 is not taken as sell but answers invalid values.
  if (!env || env->GetPeriod() != kPeriodIntraday || (N != 1 && N != 2))
    return ForGeneratedCode(env, nullptr);
  const char* field = N == 1 ? "avg_buy" : "avg_sell";
  // The field is registered before it is read; without a data group the read is still tried.
  if (env->GetDataGroup()) env->GetDataGroup()->Regist(*env, 1021, {field});
  return ForGeneratedCode(env, ReadWindowCopy({env, field, "", 1021, -1, 0, ReadKind::kPlain}));
}

MemBlock* NEWORDER(void* env, int N) {
  return qor_formula::ForGeneratedCode(qor_formula::Env(env),
                                       qor_formula::OrderSubField(qor_formula::Env(env), true, N));
}
MemBlock* WIDTHDRAWORDER(void* env, int N) {
  return qor_formula::ForGeneratedCode(qor_formula::Env(env),
                                       qor_formula::OrderSubField(qor_formula::Env(env), false, N));
}
}

namespace qor_formula {

namespace {

constexpr uint32_t kFlags = exprfront::kCallKeepTemp | exprfront::kCallEnv | exprfront::kCallNewBlock;

void WriteNone(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *");
}
// N travels as a plain int, not as a block, so this text has to change together with the exported
// signatures.
void WriteSide(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int");
}

constexpr ParamText kSide{"N", exprfront::kParamInt, "1:买入,2:卖出"};

bool RegistBuyVol(FormulaAPIInfo& r) {
  return FinishRecord(r, "主动性买单", kFlags, exprfront::kResultBlock, {},
                      {{1003, "volume"}, {1003, "outter"}});
}
bool RegistIsBuyOrder(FormulaAPIInfo& r) {
  return FinishRecord(r, "是否主动性买单", kFlags, exprfront::kResultBlock, {}, {{1003, "outter"}});
}
bool RegistSellVol(FormulaAPIInfo& r) {
  return FinishRecord(r, "主动性卖单", kFlags, exprfront::kResultBlock, {},
                      {{1003, "volume"}, {1003, "outter"}});
}
// No field is listed because the choice depends on N; AVGORDERSIZE registers avg_buy or avg_sell
// itself when called.
bool RegistAvgOrderSize(FormulaAPIInfo& r) {
  return FinishRecord(r, "委托单平均委托量", kFlags, exprfront::kResultBlock, {kSide});
}
// Both sides are listed, since N is known only at the call.
bool RegistNewOrder(FormulaAPIInfo& r) {
  return FinishRecord(r, "新增委托单量", kFlags, exprfront::kResultBlock, {kSide},
                      {{1021, "allorder_buy"}, {1021, "allorder_sell"}});
}
bool RegistWithdrawOrder(FormulaAPIInfo& r) {
  return FinishRecord(r, "撤单量", kFlags, exprfront::kResultBlock, {kSide},
                      {{1021, "allorder_buy"}, {1021, "allorder_sell"}});
}

// clang-format off
constexpr BuiltinEntry kOrderFlowFunctions[] = {
    {"BUYVOL", &WriteNone, &RegistBuyVol},
    {"ISBUYORDER", &WriteNone, &RegistIsBuyOrder},
    {"SELLVOL", &WriteNone, &RegistSellVol},
    {"AVGORDERSIZE", &WriteSide, &RegistAvgOrderSize},
    {"NEWORDER", &WriteSide, &RegistNewOrder},
    {"WIDTHDRAWORDER", &WriteSide, &RegistWithdrawOrder},
};
// clang-format on

}  // namespace

// The count is written unchecked, so it must not be null. The table is static: the pointer stays
// valid and is not the caller's to free.
const BuiltinEntry* OrderFlowFunctions(size_t* count) {
  *count = std::size(kOrderFlowFunctions);
  return kOrderFlowFunctions;
}

}  // namespace qor_formula
