/*
 * Turns a calendar date into a lunar date with a table of three packed numbers a year. LunarDate
 * counts days from 1 January and compares them with the lunar new year: later dates walk forward
 * through this year's months, earlier ones walk back from the end of the year before.
 */
#include "formula/builtins/time_functions_internal.h"

namespace qor_formula {

namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;

// 1970 to 2099, three bytes a year; made at build time.
constexpr int kLunarYears[3 * (kLastYear - kFirstYear + 1)] = {
#include "lunar_years.inc"
};

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int LeapMonth(const int* entry) { return (entry[0] >> 4) & 0x0F; }

}  // namespace

const int* LunarYearEntry(int year) {
  if (year < kFirstYear || year > kLastYear) return nullptr;
  return kLunarYears + 3 * (year - kFirstYear);
}

// Position counts months in sequence, a leap month included, so it runs to 13 and can be ahead of
// the month number.
int LunarMonthIsLong(const int* entry, int position) {
  if (position >= 1 && position <= 4) return (entry[0] >> (4 - position)) & 1;
  if (position >= 5 && position <= 12) return (entry[1] >> (12 - position)) & 1;
  if (position == 13) return (entry[2] >> 7) & 1;
  return 0;
}

bool LunarDate(int year, int month, int day, int& packed) {
  const int* entry = LunarYearEntry(year);
  if (!entry || month < 1 || month > 12) return false;
  const int spring_month = (entry[2] >> 5) & 3;
  const int spring_day = entry[2] & 0x1F;
  // Day of the year counted from 0: 6 February gives 36, the same scale as n.
  const int spring = spring_month == 1 ? spring_day - 1 : spring_day + 30;
  int n = kDaysBeforeMonth[month - 1] + day - 1;
  // Division by 4 is enough between 1970 and 2099, since 2000 is a leap year.
  if (month > 2 && year % 4 == 0) ++n;
  int lunar_year, lunar_month, lunar_day;
  if (n >= spring) {
    lunar_year = year;
    n -= spring;
    lunar_month = 1;
    int position = 1;
    bool flag = false;
    int length = 29 + LunarMonthIsLong(entry, 1);
    while (n >= length) {
      n -= length;
      ++position;
      // The leap month repeats its number: with leap month 4, positions 4, 5 and 6 are months 4, 4
      // and 5.
      if (lunar_month == LeapMonth(entry)) {
        flag = !flag;
        if (!flag) ++lunar_month;
      } else {
        ++lunar_month;
      }
      length = 29 + LunarMonthIsLong(entry, position);
    }
    lunar_day = n + 1;
  } else {
    // Before 6 February 1970 the year before is not in the table.
    const int* before = LunarYearEntry(year - 1);
    if (!before) return false;
    lunar_year = year - 1;
    // Days left until the new year, at least 1; a value of 1 gives the last day of month 12.
    int r = spring - n;
    lunar_month = 12;
    int position = LeapMonth(before) ? 13 : 12;
    bool flag = false;
    int length = 29 + LunarMonthIsLong(before, position);
    while (r > length) {
      r -= length;
      --position;
      if (!flag) --lunar_month;
      if (lunar_month == LeapMonth(before)) flag = !flag;
      length = 29 + LunarMonthIsLong(before, position);
    }
    lunar_day = length - r + 1;
  }
  // Added to what packed holds, so the caller sets the starting value; a false return leaves it
  // alone.
  packed += lunar_year * 10000 + lunar_month * 100 + lunar_day;
  return true;
}

}  // namespace qor_formula
