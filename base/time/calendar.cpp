/*
 * Works out day, week, month and longer boundaries, and converts between 32-bit UTC seconds,
 * decimal date and time numbers and text. Days and weeks come from plain division by 86400; months
 * and longer go through calendar fields in PeriodStart. Mktime32 and Localtime64 work in local
 * time, so MkGmtime and UtcFields move the value by the zone to get UTC. Failure has no single
 * mark: depending on the method it is 0, -1, false or an empty string.
 */
#include "base/time/calendar.h"

#include <cstdio>
#include <cstring>

#include "base/time/crt_time.h"
#include "base/time/time_cus.h"

namespace qor_base {

namespace {

using time32 = TimeConvert::time32;

// Local seconds of t: t shifted by the zone in 32 bits, so a time within the
// zone's offset of either end of the 32-bit range wraps to the other end.
time32 Shift(time32 t) {
  return static_cast<time32>(static_cast<int64_t>(t) - crt::Timezone() - crt::Dstbias());
}

// The UTC calendar fields of t: the local breakdown of t moved by the zone.
bool UtcFields(int64_t t, struct tm* out) {
  return crt::Localtime64(t + crt::Timezone() + crt::Dstbias(), out);
}

// The calendar fields of tm read as UTC (mk_gmtime); -1 when the 32-bit
// conversion fails, rather than -1 moved by the zone.
time32 MkGmtime(struct tm* tm) {
  // 0 states standard time; the negative value of a zone with summer time leaves the choice to
  // mktime.
  tm->tm_isdst = crt::Dstbias();
  int32_t local = crt::Mktime32(tm);
  if (local == -1) return -1;
  // At UTC+8 the fields 1970-01-02 00:00 read locally give 57600, and 57600 + 28800 = 86400 is
  // that midnight in UTC.
  return static_cast<time32>(static_cast<int64_t>(local) - crt::Timezone() - crt::Dstbias());
}

// The first day of a month at or after t's month, by the rule of one period kind.
enum class Period { kMonth, kQuarter, kHalfYear, kYear };

// Cuts t to midnight on the first of its month, then moves the month by n periods. August is month
// 7, so the next quarter is (3 + 7) / 3 * 3 = 9, October. A t below 0 gives -1.
time32 PeriodStart(time32 t, int32_t n, Period kind) {
  struct tm tm;
  if (!crt::Gmtime32(t, &tm)) return -1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_mday = 1;
  switch (kind) {
    case Period::kMonth: tm.tm_mon += n; break;
    case Period::kQuarter: tm.tm_mon = ((n * 3 + tm.tm_mon) / 3) * 3; break;
    case Period::kHalfYear: tm.tm_mon = ((tm.tm_mon + n * 6) / 6) * 6; break;
    case Period::kYear:
      tm.tm_mon = 0;
      tm.tm_year += n;
      break;
  }
  // November's next quarter gives month 12, which becomes January of the next year. A negative
  // month, as from n = -1 in January, is left for mktime to normalise.
  if (tm.tm_mon > 11) {
    tm.tm_year += tm.tm_mon / 12;
    tm.tm_mon %= 12;
  }
  return MkGmtime(&tm);
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace

// Codes 1001 to 1300 count minutes and 2001 to 3000 days: 1005 gives 300, 2002 gives 172800. Code
// 11 gives 0 and so must not serve as a divisor; unknown codes give 1.
int32_t TimeConvert::TypeSecond(int32_t type) {
  static const int32_t kSeconds[] = {1,    60,    1,     60,    300,     900,     1800,
                                     3600, 86400, 604800, 2592000, 86400, 31536000, 15768000};
  if (type == 11) return 0;
  if (type >= 0 && type <= 13) return kSeconds[type];
  if (type >= 1001 && type <= 1300) return (type - 1000) * 60;
  if (type >= 2001 && type <= 3000) return (type - 2000) * 86400;
  return 1;
}

time32 TimeConvert::TodayTime(time32 t) { return t - t % TypeSecond(8); }

// The result stays on the shifted local scale and is not a UTC time: at UTC+8, 60000 becomes 88800
// and then 86400.
time32 TimeConvert::TodayLocalTime(time32 t) {
  time32 u = Shift(t);
  return u - u % TypeSecond(8);
}

// Both sides are cut to midnight first, so this counts midnights crossed: 86400 and 86399 are one
// day apart.
int32_t TimeConvert::DayDifference(time32 a, time32 b) {
  const int32_t day = TypeSecond(8);
  return ((a - a % day) - (b - b % day)) / day;
}

int32_t TimeConvert::DayDifferenceLocalTime(time32 a, time32 b) {
  return DayDifference(Shift(a), Shift(b));
}

time32 TimeConvert::NextDay(time32 t) {
  const int32_t day = TypeSecond(8);
  return static_cast<time32>(static_cast<int64_t>(day) * (t / day + 1));
}

// Day 0 was a Thursday, so (d + 3) % 7 is the number of days since Monday. Day 0 gives 0 - 3 + 7 =
// 4, Monday 1970-01-05; a Monday itself moves a full week on.
time32 TimeConvert::NextWeek(time32 t) {
  const int32_t day = TypeSecond(8);
  int32_t d = t / day;
  return static_cast<time32>(static_cast<int64_t>(day) * (d - (d + 3) % 7 + 7));
}

time32 TimeConvert::ThisWeek(time32 t) { return NextWeek(t) - TypeSecond(9); }

int32_t TimeConvert::WeekDay(time32 t) { return (t / TypeSecond(8) + 4) % 7; }

int32_t GetWeekDay(int32_t t) { return TimeConvert::WeekDay(t); }

time32 TimeConvert::ThisMonth(time32 t) { return PeriodStart(t, 0, Period::kMonth); }
time32 TimeConvert::NextMonth(time32 t, int32_t n) { return PeriodStart(t, n, Period::kMonth); }
time32 TimeConvert::ThisQuater(time32 t) { return PeriodStart(t, 0, Period::kQuarter); }
time32 TimeConvert::NextQuater(time32 t, int32_t n) { return PeriodStart(t, n, Period::kQuarter); }
time32 TimeConvert::ThisHalfYear(time32 t) { return PeriodStart(t, 0, Period::kHalfYear); }
time32 TimeConvert::NextHalfYear(time32 t, int32_t n) { return PeriodStart(t, n, Period::kHalfYear); }
time32 TimeConvert::ThisYear(time32 t) { return PeriodStart(t, 0, Period::kYear); }
time32 TimeConvert::NextYear(time32 t, int32_t n) { return PeriodStart(t, n, Period::kYear); }

int32_t TimeConvert::GmToYMD(time32 t) {
  struct tm tm;
  if (t <= 0 || !UtcFields(t, &tm)) return 0;
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int32_t TimeConvert::LocalToYMD(time32 t) {
  if (t <= 0) return 0;
  struct tm tm;
  if (!crt::Localtime64(t, &tm)) return 0;  // every part contributes 0
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

time32 TimeConvert::YMDToLocal(int32_t ymd) {
  if (ymd < 19700001 || ymd > 20999999) return 0;
  struct tm tm = {};
  tm.tm_year = ymd / 10000 - 1900;
  tm.tm_mon = ymd % 10000 / 100 - 1;
  tm.tm_mday = ymd % 100;
  tm.tm_isdst = -1;
  return static_cast<time32>(crt::Mktime64(&tm));
}

time32 TimeConvert::YMDToGm(int32_t ymd) {
  if (ymd <= 0) return 0;
  // Local midnight plus the shift is UTC midnight of the same date; the cut to whole days removes
  // the extra hour that Dstbias adds outside summer time.
  time32 u = Shift(YMDToLocal(ymd));
  return u - u % TypeSecond(8);
}

// Gives 0 for t of 0 or below, but -10101 when the breakdown fails.
int32_t TimeConvert::GmToHMS(time32 t) {
  if (t <= 0) return 0;
  struct tm tm;
  if (!UtcFields(t, &tm)) return -1 * 10000 + -1 * 100 - 1;
  return tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
}

int32_t TimeConvert::HMSToSecond(int32_t v) {
  return v / 10000 * TypeSecond(7) + v % 10000 / 100 * TypeSecond(3) + v % 100;
}

int32_t TimeConvert::HHMMSSToTime(int32_t v) { return HMSToSecond(v % 1000000); }

std::string TimeConvert::FormatHHMMSS(int32_t v) {
  v %= 1000000;
  char buf[32];
  snprintf(buf, sizeof buf, "%d:%02d:%02d", v / 10000, v % 10000 / 100, v % 100);
  return buf;
}

int32_t TimeConvert::StringToHHMMSS(const char* text) {
  if (!text) return 0;
  int h = 0, m = 0, s = 0;
  // Three fields are tried first, since "%d:%d" would also accept "9:30:05" and drop its seconds.
  if (sscanf(text, "%d:%d:%d", &h, &m, &s) == 3) return h * 10000 + m * 100 + s;
  if (sscanf(text, "%d:%d", &h, &m) == 2) return h * 10000 + m * 100;
  return 0;
}

// Below 19000102 the result is 0; a later date whose local midnight is before 1970 UTC gives the
// -1 of Mktime64. Month and day are clamped, so month 13 becomes December, where YMDToLocal moves
// on to the next January.
time32 TimeConvert::YYYYMMDDToTime(int32_t ymd) {
  if (ymd < 19000102) return 0;
  struct tm tm = {};
  tm.tm_mday = Clamp(ymd % 100, 1, 31);
  tm.tm_mon = Clamp(ymd % 10000 / 100, 1, 12) - 1;
  tm.tm_year = ymd / 10000 - 1900;
  tm.tm_isdst = -1;
  return static_cast<time32>(crt::Mktime64(&tm));
}

// Two digits are peeled off per field: 20240131093005 gives second 5, minute 30, hour 9, day 31,
// month 1 and year 2024.
time32 TimeConvert::YYYYMMDDHHMMSSToTime(uint64_t v) {
  if (v <= 19000101000000ull) return 0;
  struct tm tm = {};
  tm.tm_sec = Clamp(static_cast<int64_t>(v % 100), 0, 59);
  tm.tm_min = Clamp(static_cast<int64_t>(v % 10000 / 100), 0, 59);
  tm.tm_hour = Clamp(static_cast<int64_t>(v % 1000000 / 10000), 0, 23);
  tm.tm_mday = Clamp(static_cast<int64_t>(v % 100000000 / 1000000), 1, 31);
  tm.tm_mon = Clamp(static_cast<int64_t>(v % 10000000000ull / 100000000), 1, 12) - 1;
  tm.tm_year = static_cast<int>(v / 10000000000ull) - 1900;
  tm.tm_isdst = -1;
  return static_cast<time32>(crt::Mktime64(&tm));
}

std::string TimeConvert::TimeToYYYYMMDD(time32 t) { return FormatTime(t, "%Y%m%d"); }

bool TimeConvert::IsValidTm(const struct tm* tm) {
  return tm && tm->tm_year >= 0 && tm->tm_year <= 138 && tm->tm_mon >= 0 && tm->tm_mon <= 11 &&
         tm->tm_mday >= 1 && tm->tm_mday <= 31;
}

time32 TimeConvert::GetTimeFromString(const char* text) {
  if (!text) return -1;
  bool slash = strchr(text, '/') != nullptr;
  const char* colon = strchr(text, ':');
  int colons = colon ? (strchr(colon + 1, ':') ? 2 : 1) : 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  bool read;
  if (colons == 2)
    read = sscanf(text, slash ? "%d/%d/%d,%d:%d:%d" : "%d-%d-%d,%d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6;
  else if (colons == 1)
    read = sscanf(text, slash ? "%d/%d/%d,%d:%d" : "%d-%d-%d,%d:%d", &y, &mo, &d, &h, &mi) == 5;
  else
    read = sscanf(text, slash ? "%d/%d/%d" : "%d-%d-%d", &y, &mo, &d) == 3;
  if (!read) return -1;
  // 70 to 99 become 1970 to 1999 and 0 to 38 become 2000 to 2038; 39 to 69 stay as they are and
  // fail the range test below.
  if (y >= 70 && y <= 99)
    y += 1900;
  else if (y <= 38)
    y += 2000;
  if (y < 1970 || y > 2038 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 59)
    return -1;
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return MkGmtime(&tm);
}

std::string TimeConvert::GetOtherTimeString(const char* text, int32_t days) {
  // A text that cannot be read names no day, whatever the offset.
  if (GetTimeFromString(text) == -1) return {};
  int64_t t = static_cast<int64_t>(GetTimeFromString(text)) + static_cast<int64_t>(days) * TypeSecond(8);
  if (t <= 0) return {};
  return FormatGmt(t, "%Y/%m/%d");
}

std::string TimeConvert::FormatTime(int64_t t, const char* format) { return CTimeCus(t).Format(format); }

std::string TimeConvert::FormatGmt(int64_t t, const char* format) {
  return CTimeCus(t).FormatGmt(format);
}

// Units with a zero count are left out: 3605 gives "1小时5秒", and 0 gives an empty text. A negative
// s skips the larger units and is printed whole as seconds.
std::string TimeConvert::FormatSecond(int32_t s) {
  std::string out;
  char buf[32];
  if (s >= 86400) {
    snprintf(buf, sizeof buf, "%d天", s / 86400);
    out += buf;
    s %= 86400;
  }
  if (s != 0) {
    if (s >= 3600) {
      snprintf(buf, sizeof buf, "%d小时", s / 3600);
      out += buf;
      s %= 3600;
    }
    if (s != 0) {
      if (s >= 60) {
        snprintf(buf, sizeof buf, "%d分", s / 60);
        out += buf;
        s %= 60;
      }
      if (s != 0) {
        snprintf(buf, sizeof buf, "%d秒", s);
        out += buf;
      }
    }
  }
  return out;
}

bool TimeConvert::IsTradeDay(time32 t) {
  struct tm tm;
  if (!UtcFields(t, &tm)) return false;
  return tm.tm_wday >= 1 && tm.tm_wday <= 5;
}

}  // namespace qor_base
