// The calendar routines the time built-ins share, for other built-ins that
// work on bar times and dates. Plain functions without state; any thread.
#pragma once

#include <cstdint>

#include "exprfront/runtime_records.h"

namespace qor_formula {

class Environment;

// The bar times of the run's window: false when the data group holds no bar
// times for the current object; true with a new block (freed with FreeMem),
// or null for an empty range.
bool ReadBarTimes(Environment* env, MemBlock*& times);
// Days since 1970-01-01 of a date (year - 1900) * 10000 + month * 100 + day;
// -1 outside 1970 to 2038 or for a month outside 1 to 12.
double DateToDays1970(int32_t date);
// Adds year * 10000 + month * 100 + day of the lunar date of a Gregorian
// date (month 1 to 12) to packed and answers true; false, packed untouched,
// outside 6 February 1970 to 31 December 2099.
bool LunarDate(int year, int month, int day, int& packed);
// The length bit (1: 30 days) of a month position 1 to 13 of a year entry
// (three bytes, high first); 0 outside 1 to 13.
int LunarMonthIsLong(const int* entry, int position);
// The entry of a Gregorian year 1970 to 2099 in the lunar year table.
const int* LunarYearEntry(int year);

}  // namespace qor_formula
