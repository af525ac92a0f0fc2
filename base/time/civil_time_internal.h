// Calendar arithmetic on the proleptic Gregorian calendar, shared by the time
// value and its text forms.
#pragma once

#include <cstdint>

namespace qor_base {
namespace time_detail {

// Days since 1900-01-01 of a calendar date; no range checks.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
// The broken-down form of any count of seconds since 1900 (years beyond 9999 included).
struct CivilTime {
  int64_t year;
  unsigned month, day, hour, minute, second, weekday;
};
CivilTime CivilFromSeconds(uint64_t seconds);
bool IsLeapYear(int64_t year);
unsigned MonthLength(int64_t year, unsigned month);

}  // namespace time_detail
}  // namespace qor_base
