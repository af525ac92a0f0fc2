// Bar periods and the string key of the data center: the one period code the
// runtime, the calculation centre and the charts exchange, its length in
// seconds, its short text in data requests, and the text hash StrtoKey.
// Plain functions without state; any thread.
#pragma once

#include <cstdint>

#include "qor_formula_export.h"

// 1001 to 1300: N minutes (N = value - 1000); 2001 to 3000: N days (N =
// value - 2000). Every value not listed or in those ranges is invalid.
enum DataPeriod : int32_t {
  kPeriodInvalid = 0,
  kPeriodTick = 1,
  kPeriodIntraday = 2,  // the intraday line
  kPeriod1Min = 3,
  kPeriod5Min = 4,
  kPeriod15Min = 5,
  kPeriod30Min = 6,
  kPeriod60Min = 7,
  kPeriodDay = 8,
  kPeriodWeek = 9,
  kPeriodMonth = 10,
  kPeriodQuarter = 11,
  kPeriodHalfYear = 12,
  kPeriodYear = 13,
  kPeriod50Day = 14,
};

// The period's seconds, 0 when invalid. Period 14 has no settled length and
// answers 14.
QOR_FORMULA_API int32_t SecondsOfPeriod(DataPeriod period);
// The period's text, zero-terminated, into text ("无效" when invalid).
QOR_FORMULA_API void StringOfPeriod(DataPeriod period, char (&text)[10]);
// A 32-bit hash of the zero-terminated text; reads nothing past its zero.
QOR_FORMULA_API int32_t StrtoKey(const char* text);
