/*
 * Turns calendar parts, MS-DOS words and SYSTEMTIME values into 64-bit seconds, and seconds back
 * into calendar parts or text. Construction from parts goes through LocalTime, which reads them as
 * local time. Reading goes through GetGmtTm or GetLocalTm, which break the seconds down afresh on
 * each call, so nothing is cached. The single-part getters and Format use local time, FormatGmt
 * uses UTC.
 */
#include "base/time/time_cus.h"

#include "base/time/crt_time.h"

namespace qor_base {

namespace {

// struct tm counts years from 1900 and months from 0, so year 2024, month 1 is stored as 124 and
// 0. An isdst of -1 leaves it to the runtime to decide whether daylight saving applies.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second, int isdst) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isdst;
  return crt::Mktime64(&tm);
}

std::string Strftime(const struct tm& tm, const char* format) {
  char buf[128];
  size_t n = strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

CTimeCus::CTimeCus(int year, int month, int day, int hour, int minute, int second, int isdst)
    : time_(LocalTime(year, month, day, hour, minute, second, isdst)) {}

// The date word holds the year since 1980 in 7 bits, the month in 4 and the day in 5: 0x5821 gives
// 44, 1, 1, which is 2024-01-01. The time word holds hour, minute and halved seconds: 0x1882 gives
// 3, 4, 2, which is 03:04:04.
CTimeCus::CTimeCus(uint16_t dos_date, uint16_t dos_time, int isdst)
    : time_(LocalTime(1980 + (dos_date >> 9), (dos_date >> 5) & 0x0F, dos_date & 0x1F,
                      dos_time >> 11, (dos_time >> 5) & 0x3F, (dos_time & 0x1F) * 2, isdst)) {}

// The year check keeps tm_year, which counts from 1900, from going negative.
CTimeCus::CTimeCus(const win::SYSTEMTIME& st, int isdst)
    : time_(st.wYear < 1900 ? 0
                            : LocalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                                        st.wSecond, isdst)) {}

// Success returns out itself, so callers test the pointer; a null out is refused before the
// runtime sees it.
struct tm* CTimeCus::GetGmtTm(struct tm* out) const {
  return out && crt::Gmtime64(time_, out) ? out : nullptr;
}

struct tm* CTimeCus::GetLocalTm(struct tm* out) const {
  return out && crt::Localtime64(time_, out) ? out : nullptr;
}

int CTimeCus::GetYear() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_year + 1900 : 0;
}
int CTimeCus::GetMonth() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_mon + 1 : 0;
}
int CTimeCus::GetDay() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_mday : 0;
}
// Hour 0 is midnight, so failure needs -1 here, unlike year, month and day, which report it as 0.
int CTimeCus::GetHour() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_hour : -1;
}
int CTimeCus::GetMinute() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_min : -1;
}
int CTimeCus::GetSecond() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_sec : -1;
}
int CTimeCus::GetDayOfWeek() const {
  struct tm tm;
  return GetLocalTm(&tm) ? tm.tm_wday + 1 : 0;
}

std::string CTimeCus::Format(const char* format) const {
  struct tm tm;
  if (!format || !GetLocalTm(&tm)) return {};
  return Strftime(tm, format);
}

std::string CTimeCus::FormatGmt(const char* format) const {
  struct tm tm;
  if (!format || !GetGmtTm(&tm)) return {};
  return Strftime(tm, format);
}

}  // namespace qor_base
