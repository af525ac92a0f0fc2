/*
 * Turns bar times into calendar and clock fields, converts such values between forms, and
 * registers the functions that do so. A reader goes through ForCode to ReadField, which has
 * ReadBarTimes copy the series and then overwrites each valid time in the copy with one
 * FieldValue. The conversions share the loop in Convert and differ in the integer function they
 * hand to it. DAYS1970 joins the two paths by feeding a date series through DATETOD1970. The table
 * at the end ties each exported name to the writer of its C prototype and the function that fills
 * in its record, and these must agree with the signatures.
 */
#include "formula/builtins/time_functions.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/time_functions_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

// Days from 1 March to the first of each month, indexed from January. Starting the year in March
// puts the leap day at its very end, so no entry depends on the year: January is 306, February
// 337, March 0.
constexpr int32_t kMonthTable[12] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};

// Stored times run 28800 s ahead of universal time; 32-bit arithmetic wraps.
int32_t Shifted(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 28800u); }

// localtime_r fills the caller's struct, so concurrent runs do not share the static buffer that
// localtime uses.
bool LocalFields(int32_t t, struct tm& fields) {
  const time_t when = t;
  return localtime_r(&when, &fields) != nullptr;
}

// Selects what FieldValue computes. The lunar fields have no case in its switch and are handled
// after it, so a new field without a case of its own would come out as the lunar year.
enum Field {
  kTime,
  kDate,
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kWeekday,
  kTime0,
  kLunarDay,
  kLunarMonth,
  kLunarYear
};

// Dates are packed with the year counted from 1900: 5 March 2024 gives 124 * 10000 + 3 * 100 + 5 =
// 1240305, the form DateToDays1970 reads. kYear is the full 2024, and kWeekday runs from 0 for
// Sunday to 6.
double FieldValue(int32_t v, Field field) {
  if (field == kTime0) return Shifted(v) % 86400;
  struct tm t {};
  LocalFields(Shifted(v), t);
  switch (field) {
    case kTime: return t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec;
    case kDate: return (t.tm_year) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
    case kYear: return t.tm_year + 1900;
    case kMonth: return t.tm_mon + 1;
    case kDay: return t.tm_mday;
    case kHour: return t.tm_hour;
    case kMinute: return t.tm_min;
    case kWeekday: return t.tm_wday;
    default: break;
  }
  // LunarDate packs its answer in decimal as year, month, day, so 20231229 splits into day 29,
  // month 12 and year 2023.
  int packed = 0;
  LunarDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, packed);
  if (field == kLunarDay) return packed % 100;
  if (field == kLunarMonth) return (packed % 10000) / 100;
  return packed / 10000;
}

// The reader's values in place of the copied bar times; null without them.
MemBlock* ReadField(Environment* env, Field field) {
  if (!env) return nullptr;
  MemBlock* times = nullptr;
  // ReadBarTimes returns true once the data exists, even if the copy itself came back null, so
  // both are tested.
  if (!ReadBarTimes(env, times) || !times) return nullptr;
  const int size = MemBlockSize(times);
  for (int i = 0; i < size; ++i) {
    // An invalid slot holds no time; it stays invalid.
    if (!IsValidValue(times, i)) continue;
    SetMemValue(times, i, FieldValue(TruncInt(GetMemValue(times, i)), field));
  }
  return times;
}

// A null from ReadField is passed on as it is; ForGeneratedCode is the step that turns it into a
// block generated code can index.
MemBlock* ForCode(void* env, Field field) {
  Environment* e = static_cast<Environment*>(env);
  return ForGeneratedCode(e, ReadField(e, field));
}

// The upper bound is the last day whose seconds fit in 32 bits: 24855 * 86400 = 2147472000, while
// one more day would exceed 2147483647. Days outside the range give -1.
double DaysToDate(int64_t n) {
  if (n < 0 || n > 24855) return -1;
  struct tm t {};
  LocalFields(static_cast<int32_t>(n * 86400), t);
  return t.tm_year * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// Whole days are dropped first, so 90061 becomes 3661 and gives 10101, that is 01:01:01. A
// negative count is read back from the end of the day and keeps its sign: -1 becomes 23, 59, 60 -
// 1 and gives -235959.
double SecondsToTime(int64_t n) {
  const int64_t r = n % 86400;
  const int64_t a = r < 0 ? -r : r;
  int64_t h = a / 3600, mi = (a % 3600) / 60, s = a % 60;
  if (r >= 0) return static_cast<double>(h * 10000 + mi * 100 + s);
  h = 23 - h;
  mi = 59 - mi;
  s = 60 - s;
  return -static_cast<double>(h * 10000 + mi * 100 + s);
}

// The counterpart of SecondsToTime: 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215, and -235959 gives
// -1. The 64-bit parameter lets the lowest 32-bit value be negated without overflow.
double TimeToSeconds(int64_t n) {
  const int64_t a = n < 0 ? -n : n;
  int64_t h = a / 10000, mi = (a % 10000) / 100, s = a % 100;
  if (n >= 0) return static_cast<double>(h * 3600 + mi * 60 + s);
  h = 23 - h;
  mi = 59 - mi;
  s = 60 - s;
  return -static_cast<double>(h * 3600 + mi * 60 + s);
}

// Applies convert to the truncated values of x and stores them in result. A count of -1 marks a
// scalar. A current of -1 asks for the whole series and a value from 0 up for that position alone;
// a call that cannot be carried out returns result untouched.
template <typename F>
MemBlock* Convert(void* env, int current, MemBlock* result, const MemBlock* x, F convert) {
  if (!env || current < -1 || !result || !x) return result;
  if (x->count == -1 && !IsValidValue(x, 0)) return result;
  const int fv = FirstValidIndex(x);
  if (x->count != -1 && x->count != 1 && fv >= x->count) return result;
  int from, to;
  if (current == -1) {
    // A scalar result has just slot 0, so writing starts there. A series starts at x's first valid
    // value, and the slots before it keep what they held.
    from = result->count == -1 ? 0 : fv;
    to = MemBlockSize(result);
  } else {
    if (result->count != -1 && current >= result->count) return result;
    // A bar before x's first value stays as the whole-series call leaves it.
    if (x->count != -1 && current < fv) return result;
    from = result->count == -1 ? 0 : current;
    to = from + 1;
  }
  for (int i = from; i < to; ++i) {
    // A series shorter than result ends the loop early: two values into three slots leave the last
    // slot alone. A scalar x has no such end and serves every position.
    if (x->count != -1 && i >= x->count) break;
    const int32_t n = TruncInt(GetMemValue(x, i));
    SetMemValue(result, i, convert(n));
  }
  return result;
}

}  // namespace

// On success the caller owns the copy in times and must free it. Copying the run's range is what
// lets ReadField overwrite the values without touching the data group. On failure times is null.
bool ReadBarTimes(Environment* env, MemBlock*& times) {
  times = nullptr;
  if (!env) return false;
  const _FieldRange range = env->GetDataGroup()->GetData(*env, 4001, "time", 0);
  if (!range.data || !range.data->values) return false;
  times = CopyMemBlock(range.data->values, range.count, range.start);
  return true;
}

// Takes a date with the year counted from 1900 and gives its day number, or -1 outside the years
// 70 to 138 or months 1 to 12. January and February belong to the March-based year before. For
// 700101, y becomes 69 and the sum is 306 + 25185 + 17 + 1 - 25509 = 0, the first day of 1970. The
// two terms in c cancel for the years accepted here, so 2000 keeps its leap day.
double DateToDays1970(int32_t date) {
  int32_t y = date / 10000;
  const int32_t m = (date % 10000) / 100;
  const int32_t d = date % 100;
  if (y < 70 || y > 138 || m < 1 || m > 12) return -1;
  if (m <= 2) --y;
  const int32_t c = y / 100;
  return kMonthTable[m - 1] + y * 365 + y / 4 - c + (c + 3) / 4 + d - 25509;
}

}  // namespace qor_formula

using qor_formula::Environment;

extern "C" {

// Each reader call copies the bar times anew, so a formula using several of them gets separate
// blocks to free.
MemBlock* TIME(void* env) { return qor_formula::ForCode(env, qor_formula::kTime); }
MemBlock* DATE(void* env) { return qor_formula::ForCode(env, qor_formula::kDate); }
MemBlock* YEAR(void* env) { return qor_formula::ForCode(env, qor_formula::kYear); }
MemBlock* MONTH(void* env) { return qor_formula::ForCode(env, qor_formula::kMonth); }
MemBlock* DAY(void* env) { return qor_formula::ForCode(env, qor_formula::kDay); }
MemBlock* HOUR(void* env) { return qor_formula::ForCode(env, qor_formula::kHour); }
MemBlock* MINUTE(void* env) { return qor_formula::ForCode(env, qor_formula::kMinute); }
MemBlock* WEEKDAY(void* env) { return qor_formula::ForCode(env, qor_formula::kWeekday); }
MemBlock* TIME0(void* env) { return qor_formula::ForCode(env, qor_formula::kTime0); }
MemBlock* LDAY(void* env) { return qor_formula::ForCode(env, qor_formula::kLunarDay); }
MemBlock* LMONTH(void* env) { return qor_formula::ForCode(env, qor_formula::kLunarMonth); }
MemBlock* LYEAR(void* env) { return qor_formula::ForCode(env, qor_formula::kLunarYear); }

// Builds a date series and converts it into a second block, then frees the first. The new block
// starts out invalid because DATETOD1970 writes nothing before the first valid date. Without bar
// times, days stays null and ForGeneratedCode receives that.
MemBlock* DAYS1970(void* env) {
  Environment* e = static_cast<Environment*>(env);
  MemBlock* days = nullptr;
  if (MemBlock* date = qor_formula::ReadField(e, qor_formula::kDate)) {
    days = qor_formula::NewMemBlock(date->count, qor_formula::kInvalidValue);
    if (days) DATETOD1970(env, -1, days, date);
    qor_formula::DeleteMemBlock(date);
  }
  return qor_formula::ForGeneratedCode(e, days);
}

MemBlock* DATETOD1970(void* env, int current, MemBlock* result, const MemBlock* date) {
  return qor_formula::Convert(env, current, result, date,
                              [](int32_t n) { return qor_formula::DateToDays1970(n); });
}

MemBlock* D1970TODATE(void* env, int current, MemBlock* result, const MemBlock* days) {
  return qor_formula::Convert(env, current, result, days,
                              [](int32_t n) { return qor_formula::DaysToDate(n); });
}

MemBlock* T0TOTIME(void* env, int current, MemBlock* result, const MemBlock* seconds) {
  return qor_formula::Convert(env, current, result, seconds,
                              [](int32_t n) { return qor_formula::SecondsToTime(n); });
}

MemBlock* TIMETOT0(void* env, int current, MemBlock* result, const MemBlock* time) {
  return qor_formula::Convert(env, current, result, time,
                              [](int32_t n) { return qor_formula::TimeToSeconds(n); });
}

// A run of 6 slots still gets 10, and one of 250 gets 250. A null environment counts as 0 slots
// and also gets 10.
MemBlock* BARPOS(void* env, int) {
  const int slots = env ? static_cast<Environment*>(env)->GetCycleSize() : 0;
  return qor_formula::NewMemBlock(std::max(10, slots), qor_formula::kInvalidValue);
}
}

namespace qor_formula {

namespace {

// These flags describe how generated code calls the function, so they have to match the prototypes
// written below: readers take the environment and return a new block, conversions take
// environment, position and result.
constexpr uint32_t kReaderFlags =
    exprfront::kCallKeepTemp | exprfront::kCallEnv | exprfront::kCallNewBlock;
constexpr uint32_t kConversionFlags =
    exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteReader(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *");
}
// Blocks appear as void pointers here, in the same order as in the exported signature:
// environment, position, result, operand. A change to one side needs the same change on the other.
void WriteConversion(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *");
}
void WriteBarPos(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int");
}

// Declares the dependency on field 4001, "time", the same pair ReadBarTimes asks the data group
// for; the two must stay equal.
bool Reader(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kReaderFlags, exprfront::kResultBlock, {}, {{4001, "time"}});
}
bool Conversion(FormulaAPIInfo& r, const char* description, const char* param,
                const char* param_description) {
  return FinishRecord(r, description, kConversionFlags, exprfront::kResultBlock,
                      {{param, exprfront::kParamBlock, param_description}});
}

bool RegistTime(FormulaAPIInfo& r) { return Reader(r, "周期时分秒"); }
bool RegistDate(FormulaAPIInfo& r) { return Reader(r, "周期年月日"); }
bool RegistDateToD1970(FormulaAPIInfo& r) { return Conversion(r, "日期转换为1970日", "date", "日期"); }
bool RegistD1970ToDate(FormulaAPIInfo& r) { return Conversion(r, "距1970日转换为日期", "days", "天数"); }
bool RegistT0ToTime(FormulaAPIInfo& r) { return Conversion(r, "秒数转换为时间", "seconds", "秒数"); }
bool RegistTimeToT0(FormulaAPIInfo& r) { return Conversion(r, "时间转换为秒数", "time", "时间"); }
bool RegistDay(FormulaAPIInfo& r) { return Reader(r, "取得该周期的日期日"); }
bool RegistDays1970(FormulaAPIInfo& r) { return Reader(r, "取得该周期从1970以来的天数"); }
bool RegistHour(FormulaAPIInfo& r) { return Reader(r, "取得该周期的小时数"); }
bool RegistMinute(FormulaAPIInfo& r) { return Reader(r, "取得该周期的分钟数"); }
bool RegistMonth(FormulaAPIInfo& r) { return Reader(r, "取得该周期的月份"); }
bool RegistWeekday(FormulaAPIInfo& r) { return Reader(r, "取得该周期的星期数"); }
bool RegistYear(FormulaAPIInfo& r) { return Reader(r, "取得该周期的年份"); }
bool RegistTime0(FormulaAPIInfo& r) { return Reader(r, "取得该周期从当日0点以来的秒数"); }
bool RegistLDay(FormulaAPIInfo& r) { return Reader(r, "取得该周期的农历日期"); }
bool RegistLMonth(FormulaAPIInfo& r) { return Reader(r, "取得该周期的农历月份"); }
bool RegistLYear(FormulaAPIInfo& r) { return Reader(r, "取得该周期的农历年份"); }
// Has its own flags because it fits neither group: it takes a position like a conversion but
// returns a new block like a reader, and it declares no data field.
bool RegistBarPos(FormulaAPIInfo& r) {
  return FinishRecord(r, "计算K线位置",
                      exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallNewBlock,
                      exprfront::kResultBlock, {});
}

// clang-format off
constexpr BuiltinEntry kTimeFunctions[] = {
    {"TIME", &WriteReader, &RegistTime},                 {"DATE", &WriteReader, &RegistDate},
    {"DATETOD1970", &WriteConversion, &RegistDateToD1970}, {"D1970TODATE", &WriteConversion, &RegistD1970ToDate},
    {"T0TOTIME", &WriteConversion, &RegistT0ToTime},     {"TIMETOT0", &WriteConversion, &RegistTimeToT0},
    {"DAY", &WriteReader, &RegistDay},                   {"DAYS1970", &WriteReader, &RegistDays1970},
    {"HOUR", &WriteReader, &RegistHour},                 {"MINUTE", &WriteReader, &RegistMinute},
    {"MONTH", &WriteReader, &RegistMonth},               {"WEEKDAY", &WriteReader, &RegistWeekday},
    {"YEAR", &WriteReader, &RegistYear},                 {"TIME0", &WriteReader, &RegistTime0},
    {"LDAY", &WriteReader, &RegistLDay},                 {"LMONTH", &WriteReader, &RegistLMonth},
    {"LYEAR", &WriteReader, &RegistLYear},               {"BARPOS", &WriteBarPos, &RegistBarPos},
};
// clang-format on

}  // namespace

// The table has static storage, so the caller must not free it. count is written without a check
// and must not be null.
const BuiltinEntry* TimeFunctions(size_t* count) {
  *count = std::size(kTimeFunctions);
  return kTimeFunctions;
}

}  // namespace qor_formula
