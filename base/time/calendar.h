// Calendar boundaries and conversions over run-time time values (seconds
// since 1970-01-01 00:00:00 UTC), held as signed 32-bit numbers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API TimeConvert {
 public:
  using time32 = int32_t;

  // Boundaries in UTC (the local forms shift by the zone first).
  static time32 TodayTime(time32 t);
  static time32 TodayLocalTime(time32 t);
  static int32_t DayDifference(time32 a, time32 b);
  static int32_t DayDifferenceLocalTime(time32 a, time32 b);
  static time32 NextDay(time32 t);
  static time32 NextWeek(time32 t);
  static time32 ThisWeek(time32 t);
  static int32_t WeekDay(time32 t);  // 0 Sunday
  static time32 ThisMonth(time32 t);
  static time32 NextMonth(time32 t, int32_t n);
  static time32 ThisQuater(time32 t);
  static time32 NextQuater(time32 t, int32_t n);
  static time32 ThisHalfYear(time32 t);
  static time32 NextHalfYear(time32 t, int32_t n);
  static time32 ThisYear(time32 t);
  static time32 NextYear(time32 t, int32_t n);

  // Decimal date and time numbers YYYYMMDD, HHMMSS and YYYYMMDDHHMMSS.
  static int32_t GmToYMD(time32 t);
  static int32_t LocalToYMD(time32 t);
  static time32 YMDToLocal(int32_t ymd);
  static time32 YMDToGm(int32_t ymd);
  static int32_t GmToHMS(time32 t);
  static int32_t HMSToSecond(int32_t v);
  static int32_t HHMMSSToTime(int32_t v);
  static std::string FormatHHMMSS(int32_t v);
  static int32_t StringToHHMMSS(const char* text);
  static time32 YYYYMMDDToTime(int32_t ymd);
  static time32 YYYYMMDDHHMMSSToTime(uint64_t v);
  static std::string TimeToYYYYMMDD(time32 t);
  static bool IsValidTm(const struct tm* tm);

  // Texts.
  // "y/m/d[,h:m[:s]]" or with "-", read as UTC; -1 when anything fails.
  static time32 GetTimeFromString(const char* text);
  static std::string GetOtherTimeString(const char* text, int32_t days);
  static std::string FormatTime(int64_t t, const char* format);
  static std::string FormatGmt(int64_t t, const char* format);
  // A duration in Chinese words: 90061 gives "1天1小时1分1秒".
  static std::string FormatSecond(int32_t seconds);
  // Monday to Friday in UTC; there is no holiday calendar.
  static bool IsTradeDay(time32 t);

 private:
  friend struct TimeConvertAccess;
  // Seconds of one period of a period type.
  static int32_t TypeSecond(int32_t type);
};

// The weekday of t in UTC, 0 for Sunday.
QOR_BASE_API int32_t GetWeekDay(int32_t t);

}  // namespace qor_base
