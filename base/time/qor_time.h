// qor_time_t: the system's time stamp, one packed 64-bit word.
//
// Bits 0-43 hold whole seconds since 1900-01-01 00:00:00, bits 44-53 the
// milliseconds and bits 54-63 the microseconds. The word crosses module, table
// and buffer boundaries unchanged, so the layout is fixed. All bits set is the
// invalid value, which every failing operation yields.
#pragma once

#include <cstdint>
#include <ctime>

#include "qor_base_export.h"

// A broken-down instant (12 bytes, in this order).
struct TQorTimeNumStruct {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t weekday;  // 0 Sunday to 6 Saturday; ignored on input
  uint16_t millisecond;
  uint16_t microsecond;
};
static_assert(sizeof(TQorTimeNumStruct) == 12, "TQorTimeNumStruct is 12 bytes");

// The trailing int16_t of the text and part operations is a zone offset in
// minutes east of UTC: readers subtract it, writers add it.
class QOR_BASE_API qor_time_t {
 public:
  static constexpr uint64_t kInvalid = ~uint64_t(0);
  static constexpr uint64_t kMaxSeconds = 6311433600ull;  // 2100-01-01 00:00:00
  static constexpr uint64_t kUnixEpochSeconds = 2208988800ull;

  qor_time_t() = default;
  qor_time_t(const qor_time_t& other);
  qor_time_t(uint64_t packed);
  qor_time_t(uint64_t seconds, uint16_t milliseconds, uint16_t microseconds);
  qor_time_t(uint32_t date, uint32_t time, int16_t offset);
  qor_time_t(const char* text, int16_t offset);
  qor_time_t(const int32_t& unix_time);
  qor_time_t(const tm* record, int16_t offset);
  qor_time_t(const char* year, const char* month, const char* day, const char* hour,
             const char* minute, const char* second, const char* milliseconds,
             const char* microseconds, int16_t offset);
  qor_time_t(int year, int month, int day, int hour, int minute, int second, int milliseconds,
             int microseconds, int16_t offset);

  // Text forms: the 20-digit form and reading by a format.
  static qor_time_t StringToTime(const char* text, int16_t offset);
  static qor_time_t StringToTime(const char* text, const char* format, int16_t offset);
  static qor_time_t GetTickCount();
  static qor_time_t QorTimeNumStruct2QorTime(const TQorTimeNumStruct& parts);
  static TQorTimeNumStruct QorTM(const qor_time_t& value);
  // Without a buffer (null, or length 0 or below) the text goes to a buffer of
  // the calling thread, good until that thread formats without a buffer again.
  static char* TimeToString(const qor_time_t& value, char* buffer, int length, int16_t offset);
  static char* FormatTimeToString(const qor_time_t& value, const char* format, char* buffer,
                                  int length, int16_t offset);

  uint64_t Second() const { return word_ & kSecondMask; }
  uint16_t MilliSecond() const { return uint16_t((word_ >> 44) & 0x3FF); }
  uint16_t MicroSecond() const { return uint16_t(word_ >> 54); }
  qor_time_t& SetValue(uint64_t word) {
    word_ = word;
    return *this;
  }
  uint64_t To64() const { return word_; }
  bool CheckValid() const;

  char* FormatTimeToString(const char* format, char* buffer, int length, int16_t offset) const;
  TQorTimeNumStruct QorTM() const;
  int32_t ToTime() const;
  tm* ToGMTime(tm& record) const;
  tm* ToLocalTime(tm& record, int16_t offset) const;

  qor_time_t& SetSecond(uint64_t seconds);
  qor_time_t& SetMilliSecond(uint16_t milliseconds);
  qor_time_t& SetMicroSecond(uint32_t microseconds);
  qor_time_t& AddSecond(uint64_t seconds);
  qor_time_t& AddMilliSecond(uint16_t milliseconds);
  qor_time_t& AddMicroSecond(uint32_t microseconds);
  qor_time_t& SubSecond(uint64_t seconds);
  qor_time_t& SubMilliSecond(uint16_t milliseconds);
  qor_time_t& SubMicroSecond(uint32_t microseconds);
  qor_time_t& AddDay(uint32_t days);
  qor_time_t& AddHour(uint32_t hours);
  qor_time_t& AddMinute(uint32_t minutes);
  qor_time_t& SubDay(uint32_t days);
  qor_time_t& SubHour(uint32_t hours);
  qor_time_t& SubMinute(uint32_t minutes);

  // The other operand is a duration.
  qor_time_t operator+(const qor_time_t& other) const;
  qor_time_t operator-(const qor_time_t& other) const;
  qor_time_t& operator+=(const qor_time_t& other);
  qor_time_t& operator-=(const qor_time_t& other);
  qor_time_t operator+(const uint64_t& packed) const;
  qor_time_t operator-(const uint64_t& packed) const;
  qor_time_t& operator+=(const uint64_t& packed);
  qor_time_t& operator-=(const uint64_t& packed);
  qor_time_t& operator=(const qor_time_t& other) = default;
  qor_time_t& operator=(const uint64_t& packed);

  bool operator==(const qor_time_t& other) const { return word_ == other.word_; }
  bool operator!=(const qor_time_t& other) const { return word_ != other.word_; }
  bool operator<(const qor_time_t& other) const;
  bool operator>(const qor_time_t& other) const { return other < *this; }
  bool operator<=(const qor_time_t& other) const { return !(other < *this); }
  bool operator>=(const qor_time_t& other) const { return !(*this < other); }
  bool operator==(const uint64_t& packed) const;
  bool operator!=(const uint64_t& packed) const;
  bool operator<(const uint64_t& packed) const;
  bool operator>(const uint64_t& packed) const;
  bool operator<=(const uint64_t& packed) const;
  bool operator>=(const uint64_t& packed) const;

 private:
  static constexpr uint64_t kSecondMask = (uint64_t(1) << 44) - 1;

  // A time value is no factor: multiplying or dividing one yields the invalid value.
  qor_time_t operator*(const qor_time_t&) const { return qor_time_t(kInvalid); }
  qor_time_t operator/(const qor_time_t&) const { return qor_time_t(kInvalid); }
  qor_time_t operator*(const uint64_t&) const { return qor_time_t(kInvalid); }
  qor_time_t operator/(const uint64_t&) const { return qor_time_t(kInvalid); }
  qor_time_t& operator*=(const qor_time_t&) { return SetValue(kInvalid); }
  qor_time_t& operator/=(const qor_time_t&) { return SetValue(kInvalid); }
  qor_time_t& operator*=(const uint64_t&) { return SetValue(kInvalid); }
  qor_time_t& operator/=(const uint64_t&) { return SetValue(kInvalid); }

  bool IsInvalidWord() const { return word_ == kInvalid; }
  void SetFields(uint64_t seconds, uint64_t milliseconds, uint64_t microseconds);
  // Carries milliseconds of any size into the seconds; the range rule applies.
  qor_time_t& SetMilliSecondWide(uint64_t milliseconds);
  qor_time_t& SetMicroSecondWide(uint64_t microseconds);
  qor_time_t& SubtractOffset(int16_t offset);
  uint64_t TotalMicroseconds() const;
  static qor_time_t FromMicroseconds(int64_t microseconds);

  uint64_t word_ = 0;
};
static_assert(sizeof(qor_time_t) == 8, "qor_time_t is one 64-bit word");
