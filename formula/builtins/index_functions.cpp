/*
 * Gives a formula the market object's quotes, one value per bar of the security being calculated.
 * Each built-in passes its field name to ReadIndexField, which copies the values and both time
 * columns from the cache, has AlignToObjectBars match them by time bucket and frees the copies.
 * ForGeneratedCode then makes the result fit for generated code. The registration part names the
 * same fields as the reads, so the two must be changed together.
 */
#include "formula/builtins/index_functions.h"

#include <cmath>
#include <ctime>
#include <iterator>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/memory_functions.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

// A time slot as a double; the invalid value for an invalid slot or a block
// that is neither double nor int64.
double TimeAt(const MemBlock* block, int i) {
  if (!IsNumeric(block) || !IsValidValue(block, i)) return kInvalidValue;
  return ValueAt(block, i);
}

// The bucket of time t: year * 12 + month of the UTC calendar for the
// monthly period, else t / seconds truncated.
double Bucket(double t, DataPeriod period, int32_t seconds) {
  if (period == kPeriodMonth) {
    // tm_mon counts from 0, hence the 1 added below. December 2023 gives 24288 and January 2024
    // gives 24289, so buckets keep rising across a year's end.
    const time_t when = TruncInt(t);
    struct tm parts;
    if (!gmtime_r(&when, &parts)) return kInvalidValue;
    return (parts.tm_year + 1900.0) * 12 + parts.tm_mon + 1;
  }
  return std::trunc(t / seconds);
}

MemBlock* CopyField(Environment* env, int group, const char* field) {
  const _FieldRange range = env->GetDataGroup()->GetData(*env, group, field, 0);
  if (!range.data || !range.data->values) return nullptr;
  return CopyMemBlock(range.data->values, range.count, range.start);
}

}  // namespace

MemBlock* AlignToObjectBars(const MemBlock* S, const MemBlock* I, DataPeriod period, const MemBlock* V) {
  const int n_s = MemBlockSize(S), n_i = MemBlockSize(I);
  if (n_i != MemBlockSize(V)) return nullptr;
  if (TimeAt(I, n_i - 1) == kInvalidValue || TimeAt(S, n_s - 1) == kInvalidValue) return nullptr;
  const int32_t seconds = SecondsOfPeriod(period);
  // Keeps Bucket from dividing by zero. The monthly period is exempt because it goes by the
  // calendar and does not use seconds.
  if (period != kPeriodMonth && seconds <= 0) return nullptr;
  // Every slot starts invalid, which is how the last loop recognises bars that found no partner.
  MemBlock* r = NewMemBlock(n_s, kInvalidValue);
  if (!r) return nullptr;
  const int first_s = FirstValidIndex(S);
  int i = FirstValidIndex(I), j = first_s;
  // A merge with two cursors, so both time columns must be in ascending order. With 60-second
  // bars, index times 60 and 180 with values 5 and 7, and security times 60, 120, 180 and 240, the
  // buckets are 1, 3 and 1, 2, 3, 4: the slots become 5, invalid, 7, invalid.
  while (i < n_i && j < n_s) {
    const double bucket_i = Bucket(TimeAt(I, i), period, seconds);
    const double bucket_s = Bucket(TimeAt(S, j), period, seconds);
    if (bucket_i == bucket_s) {
      r->data[j] = IsNumeric(V) ? ValueAt(V, i) : kInvalidValue;
      // Both cursors move on, so an index bar is used once. A second index bar in the same bucket
      // is passed over, and a second security bar there gets its value from the fill below.
      ++i;
      ++j;
    } else if (bucket_i < bucket_s) {
      ++i;
    } else {
      ++j;
    }
  }
  // Starts at 1 at the earliest because it reads the slot before. Going left to right carries a
  // value over several gaps, so the example ends as 5, 5, 7, 7. A matched bar whose own value was
  // invalid is filled as well.
  for (int p = first_s > 0 ? first_s : 1; p < n_s; ++p)
    if (r->data[p] == kInvalidValue) r->data[p] = r->data[p - 1];
  return r;
}

MemBlock* ReadIndexField(Environment* env, const char* field) {
  if (!env || env->GetPeriod() == kPeriodTick || env->GetObj() == env->GetMarket()) return nullptr;
  MemBlock* values = CopyField(env, 5001, field);
  MemBlock* index_times = CopyField(env, 5001, "time");
  if (!values) {
    // The times may have been copied although the values were not, and nobody else would free
    // them.
    FreeMem(index_times);
    return nullptr;
  }
  // Hands the copy straight to the caller, with the index's own number of bars and not the
  // security's.
  if (!index_times) return values;
  MemBlock* times = CopyField(env, 4001, "time");
  // The aligned result is a separate block, so all three copies can be freed whether or not the
  // alignment worked.
  MemBlock* result = times ? AlignToObjectBars(times, index_times, env->GetPeriod(), values) : nullptr;
  FreeMem(values);
  FreeMem(index_times);
  FreeMem(times);
  return result;
}

}  // namespace qor_formula

namespace {

// ReadIndexField may answer null or a block of another length, so its result must not reach
// generated code without ForGeneratedCode.
MemBlock* Index(void* env, const char* field) {
  auto* e = static_cast<qor_formula::Environment*>(env);
  return qor_formula::ForGeneratedCode(e, qor_formula::ReadIndexField(e, field));
}

}  // namespace

extern "C" {

MemBlock* INDEXO(void* env) { return Index(env, "open"); }
MemBlock* INDEXC(void* env) { return Index(env, "close"); }
MemBlock* INDEXH(void* env) { return Index(env, "high"); }
MemBlock* INDEXL(void* env) { return Index(env, "low"); }
MemBlock* INDEXV(void* env) { return Index(env, "volume"); }
MemBlock* INDEXA(void* env) { return Index(env, "amount"); }
MemBlock* INDEXADV(void* env) { return Index(env, "advance"); }
MemBlock* INDEXDEC(void* env) { return Index(env, "decline"); }

}  // extern "C"

namespace qor_formula {

namespace {

constexpr uint32_t kFlags = exprfront::kCallEnv | exprfront::kCallNewBlock | exprfront::kCallKeepTemp;

void WriteIndex(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *");
}

// Lists the three columns that ReadIndexField reads: the field itself and the times of both
// groups. The parameter list is empty because a formula passes no arguments.
bool Index(FormulaAPIInfo& r, const char* description, const char* field) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock, {},
                      {{5001, field}, {4001, "time"}, {5001, "time"}});
}

// The field name here must equal the one its built-in passes to Index above.
bool RegistINDEXO(FormulaAPIInfo& r) { return Index(r, "获取大盘开盘价", "open"); }
bool RegistINDEXC(FormulaAPIInfo& r) { return Index(r, "获取大盘收盘价", "close"); }
bool RegistINDEXH(FormulaAPIInfo& r) { return Index(r, "获取大盘最高价", "high"); }
bool RegistINDEXL(FormulaAPIInfo& r) { return Index(r, "获取大盘最低价", "low"); }
bool RegistINDEXV(FormulaAPIInfo& r) { return Index(r, "获取大盘成交量", "volume"); }
bool RegistINDEXA(FormulaAPIInfo& r) { return Index(r, "获取大盘成交额", "amount"); }
bool RegistINDEXADV(FormulaAPIInfo& r) { return Index(r, "获取大盘上涨家数", "advance"); }
bool RegistINDEXDEC(FormulaAPIInfo& r) { return Index(r, "获取大盘下跌家数", "decline"); }

// clang-format off
constexpr BuiltinEntry kIndexFunctions[] = {
    {"INDEXO", &WriteIndex, &RegistINDEXO},
    {"INDEXC", &WriteIndex, &RegistINDEXC},
    {"INDEXH", &WriteIndex, &RegistINDEXH},
    {"INDEXL", &WriteIndex, &RegistINDEXL},
    {"INDEXV", &WriteIndex, &RegistINDEXV},
    {"INDEXA", &WriteIndex, &RegistINDEXA},
    {"INDEXADV", &WriteIndex, &RegistINDEXADV},
    {"INDEXDEC", &WriteIndex, &RegistINDEXDEC},
};
// clang-format on

}  // namespace

// Returns the static table, which the caller must not free; count must not be null.
const BuiltinEntry* IndexFunctions(size_t* count) {
  *count = std::size(kIndexFunctions);
  return kIndexFunctions;
}

}  // namespace qor_formula
