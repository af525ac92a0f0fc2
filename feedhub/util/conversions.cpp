/*
 * Converts UTF-8 text to a GBK array the caller owns, and seconds to and from a decimal number
 * that shows the local date and time. Both time functions depend on the process's time zone, so a
 * number written under one zone reads back as other seconds under another.
 */
#include "feedhub/util/conversions_internal.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/text/code_page.h"

namespace datamodule_util {

char* Utf8ToAnsi(const char* text) {
  std::string ansi;
  if (text && *text) ansi = qor_platform::Utf16ToGbk(qor_platform::Utf8ToUtf16(text));
  char* out = new char[ansi.size() + 1];
  std::memcpy(out, ansi.c_str(), ansi.size() + 1);
  return out;
}

int64_t TimeToNumber(int32_t seconds) {
  time_t when = seconds;
  struct tm t {};
  if (!localtime_r(&when, &t)) return 0;
  // 5 March 2024, 14:07:09 gives 20240305140709; the 64-bit factors keep the products from
  // overflowing int.
  return (t.tm_year + 1900) * int64_t{10000000000} + (t.tm_mon + 1) * int64_t{100000000} +
         t.tm_mday * int64_t{1000000} + t.tm_hour * int64_t{10000} + t.tm_min * int64_t{100} + t.tm_sec;
}

int32_t NumberToTime(int64_t number) {
  if (number <= 19700101080000) return 0;
  struct tm t {};
  // For 20240230257500 the hour 25 becomes 23, the minute 75 becomes 59, and mktime turns 30
  // February into 1 March.
  t.tm_sec = static_cast<int>(std::min<int64_t>(number % 100, 59));
  t.tm_min = static_cast<int>(std::min<int64_t>(number / 100 % 100, 59));
  t.tm_hour = static_cast<int>(std::min<int64_t>(number / 10000 % 100, 23));
  t.tm_mday = static_cast<int>(std::clamp<int64_t>(number / 1000000 % 100, 1, 31));
  t.tm_mon = static_cast<int>(std::clamp<int64_t>(number / 100000000 % 100, 1, 12)) - 1;
  int64_t year = number / 10000000000;
  // Far beyond the C library's range; clamped so the year fits tm's int.
  t.tm_year = static_cast<int>(std::min<int64_t>(year, 100000) - 1900);
  // A negative flag lets mktime work out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mktime(&t))));
}

}  // namespace datamodule_util
