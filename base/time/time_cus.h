// A run-time time value (64-bit seconds since 1970) with calendar parts and
// strftime formatting in local time or UTC.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/win/clock.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CTimeCus {
 public:
  CTimeCus() = default;
  CTimeCus(int64_t t) : time_(t) {}
  // Local time; month 1 to 12.
  CTimeCus(int year, int month, int day, int hour, int minute, int second, int isdst = -1);
  // An MS-DOS date and time word.
  CTimeCus(uint16_t dos_date, uint16_t dos_time, int isdst = -1);
  // 0 for years before 1900; milliseconds are dropped.
  CTimeCus(const win::SYSTEMTIME& st, int isdst = -1);

  CTimeCus& operator=(int64_t t) {
    time_ = t;
    return *this;
  }
  int64_t GetTime() const { return time_; }

  bool operator==(CTimeCus other) const { return time_ == other.time_; }
  bool operator!=(CTimeCus other) const { return time_ != other.time_; }
  bool operator<(CTimeCus other) const { return time_ < other.time_; }
  bool operator>(CTimeCus other) const { return time_ > other.time_; }
  bool operator<=(CTimeCus other) const { return time_ <= other.time_; }
  bool operator>=(CTimeCus other) const { return time_ >= other.time_; }

  struct tm* GetGmtTm(struct tm* out) const;
  struct tm* GetLocalTm(struct tm* out) const;

  int GetYear() const;       // 0 on failure
  int GetMonth() const;      // 1 to 12; 0 on failure
  int GetDay() const;        // 0 on failure
  int GetHour() const;       // -1 on failure
  int GetMinute() const;     // -1 on failure
  int GetSecond() const;     // -1 on failure
  int GetDayOfWeek() const;  // 1 Sunday to 7 Saturday; 0 on failure

  // strftime into 128 bytes; empty for a null format, a failed breakdown or a longer text.
  std::string Format(const char* format) const;
  std::string FormatGmt(const char* format) const;

 private:
  int64_t time_ = 0;
};

}  // namespace qor_base
