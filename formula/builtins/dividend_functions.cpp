/*
 * Lays dated events onto bars by comparing day numbers. ReadEvents collects the non-zero records
 * of one field, or of two fields added together, with their times. LayEvents converts event times
 * and bar dates to days, finds each event's first bar, and then for each requested slot picks an
 * event by counting back from the latest one passed. The four exports differ only in the field
 * name and in whether they want the event's value or its distance in bars.
 */
#include "formula/builtins/dividend_functions.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/builtins/time_functions.h"
#include "formula/builtins/time_functions_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

// Reads the result itself, so a per-bar call relies on slot i - 1 having been filled by an earlier
// call. Slot 0 has no predecessor and gets the invalid value of the block's type.
void CopyPrevious(MemBlock* result, int i) {
  if (i > 0) {
    SetMemValue(result, i, GetMemValue(result, i - 1));
  } else if (result->type == kBlockDouble) {
    result->data[0] = kInvalidValue;
  } else if (result->type == kBlockInt64) {
    SetMemValue(result, 0, static_cast<double>(kInvalidInt64));
  }
}

MemBlock* LayEvents(void* env_arg, int current, MemBlock* result, const MemBlock* cycle, const char* name,
                    bool bars) {
  Environment* env = static_cast<Environment*>(env_arg);
  if (!env || !result || !cycle || current < -1) return result;
  if (cycle->count == -1 && !IsValidValue(cycle, 0)) return result;
  const int cycle_size = MemBlockSize(cycle);
  const int fv = FirstValidIndex(cycle);
  if (fv >= cycle_size) return result;
  const int size = MemBlockSize(result);
  // A whole-range call skips the slots before the first valid cycle. A per-bar call at or beyond
  // the result's size gets an empty range, because the end is clamped.
  const int from = current == -1 ? fv : current;
  const int to = current == -1 ? size : std::min(current + 1, size);
  MemBlock* values_raw = nullptr;
  MemBlock* times_raw = nullptr;
  if (!ReadEvents(env, name, values_raw, times_raw)) return result;
  OwnedBlock values(values_raw), times(times_raw), dates(DATE(env));
  if (!dates) return result;
  const int n_dates = MemBlockSize(dates.get());
  std::vector<int64_t> bar_days(static_cast<size_t>(n_dates));
  for (int i = 0; i < n_dates; ++i)
    bar_days[static_cast<size_t>(i)] =
        static_cast<int64_t>(DateToDays1970(TruncInt(GetMemValue(dates.get(), i))));
  const int events = MemBlockSize(values.get());
  std::vector<int64_t> event_days(static_cast<size_t>(events));
  // The default n_dates marks an event later than the last bar.
  std::vector<int> event_bars(static_cast<size_t>(events), n_dates);
  for (int e = 0; e < events; ++e) {
    // Whole days drop the time of day, so an event stamped during a day matches a bar dated that
    // day.
    const int64_t day = static_cast<int64_t>(GetMemValue(times.get(), e)) / 86400;
    event_days[static_cast<size_t>(e)] = day;
    for (int j = 0; j < n_dates; ++j) {
      if (bar_days[static_cast<size_t>(j)] >= day) {
        event_bars[static_cast<size_t>(e)] = j;
        break;
      }
    }
  }
  for (int i = from; i < to && i < n_dates; ++i) {
    // Bars past the end of a shorter cycle series count as -1 and so repeat the previous slot.
    const int c = cycle->count == -1 || i < cycle->count ? TruncInt(GetMemValue(cycle, i)) : -1;
    if (c < 0) {
      CopyPrevious(result, i);
      continue;
    }
    const int64_t day = bar_days[static_cast<size_t>(i)];
    // The count stops at the first later event, so events must come in ascending order of day.
    // With event days 100, 200 and 300 and a bar on day 250, passed is 2: cycle 0 picks index 1,
    // cycle 1 picks index 0, and cycle 2 gives -1 and leaves the slot alone.
    int passed = 0;
    while (passed < events && event_days[static_cast<size_t>(passed)] <= day) ++passed;
    const int q = passed - c - 1;
    if (q < 0) continue;
    // The distance is never negative: event q is on or before this bar's day, so its first bar is
    // at or before i.
    SetMemValue(result, i, bars ? i - event_bars[static_cast<size_t>(q)] : GetMemValue(values.get(), q));
  }
  return result;
}

}  // namespace

// The output pointers are assigned only on success; on false they keep what the caller put there.
bool ReadEvents(Environment* env, const char* name, MemBlock*& values_out, MemBlock*& times_out) {
  const bool sum = std::string(name) == "give + pei";
  // Only events inside the window; they come days apart.
  WindowRecords first, second;
  if (!ReadWindowRecords({env, sum ? "give" : name, "", 1024, -1, 0, ReadKind::kPlain}, first))
    return false;
  if (sum && !ReadWindowRecords({env, "pei", "", 1024, -1, 0, ReadKind::kPlain}, second)) return false;
  int n = MemBlockSize(first.values.get());
  // The two fields are paired by position up to the shorter one, and the times come from the
  // first.
  if (sum) n = std::min(n, MemBlockSize(second.values.get()));
  std::vector<double> values, times;
  for (int i = 0; i < n; ++i) {
    const double a = GetMemValue(first.values.get(), i);
    const double b = sum ? GetMemValue(second.values.get(), i) : 0;
    // In a sum a record is dropped only when both parts are 0; 0.3 and 0 still make an event of
    // 0.3.
    if (a == 0 && b == 0) continue;
    values.push_back(a + b);
    times.push_back(first.times[static_cast<size_t>(i)]);
  }
  if (values.empty()) return false;
  const int count = static_cast<int>(values.size());
  OwnedBlock v(NewMemBlock(count, 0)), t(NewMemBlock(count, 0));
  if (!v || !t) return false;
  // The type is set before the slots are filled, so that SetMemValue stores the times as int64.
  t->type = kBlockInt64;
  for (int i = 0; i < count; ++i) {
    SetMemValue(v.get(), i, values[static_cast<size_t>(i)]);
    SetMemValue(t.get(), i, times[static_cast<size_t>(i)]);
  }
  // Ownership passes to the caller only now that both blocks exist and are filled.
  values_out = v.release();
  times_out = t.release();
  return true;
}

}  // namespace qor_formula

extern "C" {
MemBlock* DIVIDEND(void* env, int current, MemBlock* result, const MemBlock* cycle) {
  return qor_formula::LayEvents(env, current, result, cycle, "profit", false);
}
MemBlock* DIVIDBARS(void* env, int current, MemBlock* result, const MemBlock* cycle) {
  return qor_formula::LayEvents(env, current, result, cycle, "profit", true);
}
MemBlock* SPLIT(void* env, int current, MemBlock* result, const MemBlock* cycle) {
  // ReadEvents compares this text as a whole; any other spelling would be read as the name of a
  // single field.
  return qor_formula::LayEvents(env, current, result, cycle, "give + pei", false);
}
MemBlock* SPLITBARS(void* env, int current, MemBlock* result, const MemBlock* cycle) {
  return qor_formula::LayEvents(env, current, result, cycle, "give + pei", true);
}
}

namespace qor_formula {

namespace {

constexpr uint32_t kFlags = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteCycle(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,void *");
}

// The description serves both the record and its one parameter.
bool Dividend(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock,
                      {{"cycle", exprfront::kParamBlock, description}},
                      {{1024, "profit"}, {1024, "time"}, {4001, "time"}});
}
bool Split(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock,
                      {{"cycle", exprfront::kParamBlock, description}},
                      {{1024, "time"}, {1024, "give"}, {1024, "pei"}, {4001, "time"}});
}
bool RegistDividend(FormulaAPIInfo& r) { return Dividend(r, "派息"); }
bool RegistDividBars(FormulaAPIInfo& r) { return Dividend(r, "派息到现在的周期数"); }
bool RegistSplit(FormulaAPIInfo& r) { return Split(r, "除权比例"); }
bool RegistSplitBars(FormulaAPIInfo& r) { return Split(r, "除权到现在的周期数"); }

// clang-format off
constexpr BuiltinEntry kDividendFunctions[] = {
    {"DIVIDEND", &WriteCycle, &RegistDividend}, {"DIVIDBARS", &WriteCycle, &RegistDividBars},
    {"SPLIT", &WriteCycle, &RegistSplit},       {"SPLITBARS", &WriteCycle, &RegistSplitBars},
};
// clang-format on

}  // namespace

// The table is constexpr, so it is ready whenever the catalogue's static initialiser asks for it.
const BuiltinEntry* DividendFunctions(size_t* count) {
  *count = std::size(kDividendFunctions);
  return kDividendFunctions;
}

}  // namespace qor_formula
