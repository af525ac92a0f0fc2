/*
 * Lays order-book data onto the bars of the current object in two ways. The four totals pass a
 * kind to LevelTwoSeries, which reads the minute records and the bar times, merges the two time
 * lists in one pass and hands back a new block. The two level prices go through LevelPrice, which
 * copies the ticks of one level into the caller's result by position, without comparing times. The
 * table at the end ties each exported name to the writer of its prototype and the function that
 * fills its record.
 */
#include "formula/builtins/level_two_functions.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

// The kind picks the side (field) and the quantity (sub) separately, so one merge loop serves all
// four totals. All inputs are read before the answer is made, so a failed read returns null with
// no block to hand over.
MemBlock* LevelTwoSeries(Environment* env, LevelTwoKind kind) {
  if (!env || !env->GetDataGroup()) return nullptr;
  const bool ask = kind == LevelTwoKind::kAskVolume || kind == LevelTwoKind::kAskPrice;
  const bool price = kind == LevelTwoKind::kAskPrice || kind == LevelTwoKind::kBidPrice;
  const char* field = ask ? "allorder_sell" : "allorder_buy";
  const char* sub = price ? "avgprice" : "allvol";
  // Only records inside the window; they may cover the last day of bars only.
  WindowRecords records;
  if (!ReadWindowRecords({env, field, sub, 1021, -1, 0, ReadKind::kSubField}, records)) return nullptr;
  OwnedBlock digits;
  if (price) {
    // A fact of the object, stamped before the minutes it serves: read whole.
    digits.reset(ReadFieldCopy(env, 1027, "pricedigit", _FieldData::kNoStart | _FieldData::kNoEnd));
    if (!digits) return nullptr;
  }
  OwnedBlock bars(ReadFieldByKey({env, "time", "", 4001, -1, 0, ReadKind::kPlain}));
  if (!bars) return nullptr;
  const std::vector<int32_t>& times = records.times;
  const int n = MemBlockSize(bars.get());
  MemBlock* answer = NewMemBlock(n, kInvalidValue);
  if (!answer) return nullptr;
  // Volumes get 0 places, so the dividing loop below does not run for them and the empty digits
  // block is not read.
  const int places = price ? TruncInt(GetMemValue(digits.get(), 0)) : 0;
  // Bar times increase, so the record in use only moves forward.
  size_t taken = 0;  // records strictly earlier than the bar
  // Lies below any real bar time, so the first bar does not count as a step back.
  double last_time = -1e300;
  for (int i = 0; i < n; ++i) {
    const double t = GetMemValue(bars.get(), i);
    // Should a bar time step back, the scan restarts at the first record; otherwise the bar could
    // show a record later than itself.
    if (t < last_time) taken = 0;
    last_time = t;
    while (taken < times.size() && times[taken] < t) ++taken;
    if (taken == 0) continue;
    // With records at 10, 20 and 30, a bar at 20 has taken 1 and shows the record of 10; a bar at
    // 25 has taken 2 and shows the record of 20.
    double value = GetMemValue(records.values.get(), static_cast<int>(taken) - 1);
    // Tested before the scaling, because with two digits -1 would turn into -0.01 and pass as a
    // price.
    if (value == -1) continue;
    // With a digit count of 2, a stored 1234 becomes 123.4 and then 12.34.
    for (int d = 0; d < places; ++d) value /= 10;
    SetMemValue(answer, i, value);
  }
  return answer;
}

}  // namespace qor_formula

namespace {

using qor_formula::Environment;
using qor_formula::LevelTwoKind;

Environment* Env(void* env) { return static_cast<Environment*>(env); }

MemBlock* Totals(void* env, LevelTwoKind kind) {
  return qor_formula::ForGeneratedCode(Env(env), qor_formula::LevelTwoSeries(Env(env), kind));
}

// Shared by ASKPRICE and BIDPRICE, which differ only in the field read. Every early return gives
// back result itself, so the caller gets the same pointer whether or not slots were written.
MemBlock* LevelPrice(void* env, int current, MemBlock* result, const MemBlock* ntick, const char* field) {
  using namespace qor_formula;
  if (current < -1 || !result || !ntick || !IsValidValue(ntick, 0)) return result;
  // Only slot 0 of ntick counts, so the level is the same for all bars. A level of 2.9 becomes 2,
  // and -0.5 becomes 0 and is accepted.
  const int level = TruncInt(static_cast<float>(GetMemValue(ntick, 0)));
  if (level < 0) return result;
  // The ticks inside the window; they may cover the last day of bars only.
  OwnedBlock prices(ReadWindowCopy({Env(env), field, "", 1003, level, 0, ReadKind::kElement}));
  if (!prices) return result;
  int from, to;
  if (!WrittenSlots(result, current, from, to)) return result;
  const int held = MemBlockSize(prices.get());
  // Bounded by the ticks held as well as by the slots asked for; slots past the last tick keep
  // what result had.
  for (int i = from; i < to && i < held; ++i) SetMemValue(result, i, GetMemValue(prices.get(), i));
  return result;
}

}  // namespace

extern "C" {
MemBlock* ALLASKVOL(void* env) { return Totals(env, LevelTwoKind::kAskVolume); }
MemBlock* ALLBIDVOL(void* env) { return Totals(env, LevelTwoKind::kBidVolume); }
MemBlock* AVGASKPRICE(void* env) { return Totals(env, LevelTwoKind::kAskPrice); }
MemBlock* AVGBIDPRICE(void* env) { return Totals(env, LevelTwoKind::kBidPrice); }
MemBlock* ASKPRICE(void* env, int current, MemBlock* result, const MemBlock* ntick) {
  return LevelPrice(env, current, result, ntick, "sellprice");
}
MemBlock* BIDPRICE(void* env, int current, MemBlock* result, const MemBlock* ntick) {
  return LevelPrice(env, current, result, ntick, "buyprice");
}
}

namespace qor_formula {

namespace {

// The flags have to agree with the signatures: the totals take env alone and return a new block,
// the level prices take env, current and result ahead of ntick.
constexpr uint32_t kTotalFlags = exprfront::kCallEnv | exprfront::kCallNewBlock;
constexpr uint32_t kPriceFlags = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteTotal(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *");
}
void WriteLevel(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,void *");
}

// The field list repeats what LevelTwoSeries reads for this kind, so a changed field number or
// name there has to be changed here too.
bool RegistAskVolume(FormulaAPIInfo& r) {
  return FinishRecord(r, "委托卖出总量", kTotalFlags, exprfront::kResultBlock, {},
                      {{1021, "allorder_sell"}, {4001, "time"}});
}
bool RegistBidVolume(FormulaAPIInfo& r) {
  return FinishRecord(r, "委托买入总量", kTotalFlags, exprfront::kResultBlock, {},
                      {{1021, "allorder_buy"}, {4001, "time"}});
}
// Prices also list pricedigit, which LevelTwoSeries reads only for the two price kinds.
bool RegistAskPrice(FormulaAPIInfo& r) {
  return FinishRecord(r, "委托卖出均价", kTotalFlags, exprfront::kResultBlock, {},
                      {{1021, "allorder_sell"}, {4001, "time"}, {1027, "pricedigit"}});
}
bool RegistBidPrice(FormulaAPIInfo& r) {
  return FinishRecord(r, "委托买入均价", kTotalFlags, exprfront::kResultBlock, {},
                      {{1021, "allorder_buy"}, {4001, "time"}, {1027, "pricedigit"}});
}
bool RegistAsk(FormulaAPIInfo& r) {
  return FinishRecord(r, "委卖价", kPriceFlags, exprfront::kResultBlock,
                      {{"ntick", exprfront::kParamBlock, "委托"}}, {{1003, "sellprice"}});
}
bool RegistBid(FormulaAPIInfo& r) {
  return FinishRecord(r, "委买价", kPriceFlags, exprfront::kResultBlock,
                      {{"ntick", exprfront::kParamBlock, "委托"}}, {{1003, "buyprice"}});
}

// clang-format off
constexpr BuiltinEntry kLevelTwoFunctions[] = {
    {"ALLASKVOL", &WriteTotal, &RegistAskVolume},   {"ALLBIDVOL", &WriteTotal, &RegistBidVolume},
    {"AVGASKPRICE", &WriteTotal, &RegistAskPrice},  {"AVGBIDPRICE", &WriteTotal, &RegistBidPrice},
    {"ASKPRICE", &WriteLevel, &RegistAsk},          {"BIDPRICE", &WriteLevel, &RegistBid},
};
// clang-format on

}  // namespace

// The table is static and stays owned here; count must point to a writable size.
const BuiltinEntry* LevelTwoFunctions(size_t* count) {
  *count = std::size(kLevelTwoFunctions);
  return kLevelTwoFunctions;
}

}  // namespace qor_formula
