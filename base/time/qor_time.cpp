/*
 * Implements a time stamp packed in one 64-bit word: seconds since 1900-01-01 in the low 44 bits,
 * then ten bits of milliseconds and ten of microseconds. Calendar input is checked and turned into
 * a day count by DaysFromCivil, and CivilFromSeconds does the reverse for output. Changes pass
 * through a chain of setters in which microseconds carry into milliseconds and those into seconds,
 * while results out of range become kInvalid. Offsets are minutes, subtracted when a time is built
 * and added in ToLocalTime. Additions treat an invalid time as zero or as absent, and subtractions
 * leave an invalid left side as it is.
 */
#include "base/time/qor_time.h"

#include <cstring>
#include <ctime>

#include "base/time/civil_time_internal.h"

namespace qor_base {
namespace time_detail {

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked.
unsigned MonthLength(int64_t year, unsigned month) {
  static const unsigned char kLengths[2][12] = {
      {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  return kLengths[IsLeapYear(year) ? 1 : 0][month - 1];
}

namespace {

// 1900-01-01 counted from 0000-03-01 of the proleptic Gregorian calendar.
constexpr int64_t kDays1900FromEra = 693901;

// Rounds towards minus infinity where C++ division rounds towards zero: FloorDiv(-1, 400) is -1,
// not 0, which keeps the year within its 400-year era from 0 to 399.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Counts days from 1900-01-01, negative before it. That day itself gives y 1899, era 4, yoe 299,
// mp 10, doy 306 and doe 109513; 4 * 146097 + 109513 is 693901, so the result is 0.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years counted from March, so that the leap day ends the year.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = month > 2 ? month - 3 : month + 9;
  // (153 * mp + 2) / 5 is the number of days before month mp, counted from March: 0, 31, 61, 92
  // and so on. It needs no leap-year case because February comes last.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - kDays1900FromEra;
}

CivilTime CivilFromSeconds(uint64_t seconds) {
  CivilTime t;
  const uint64_t days = seconds / 86400;
  const unsigned of_day = unsigned(seconds % 86400);
  t.hour = of_day / 3600;
  t.minute = of_day / 60 % 60;
  t.second = of_day % 60;
  t.weekday = unsigned((days + 1) % 7);  // 1900-01-01 was a Monday
  // Never negative here, so plain division finds the era without FloorDiv.
  const int64_t z = int64_t(days) + kDays1900FromEra;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365, or the end of a long cycle would spill into
  // the next year. On the last day of an era, doe 146096, the sum is 146096 - 100 + 4 - 1 =
  // 145999, which gives year 399; without the last term it would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = unsigned(doy - (153 * mp + 2) / 5 + 1);
  t.month = unsigned(mp < 10 ? mp + 3 : mp - 9);
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  return t;
}

}  // namespace time_detail
}  // namespace qor_base

using namespace qor_base::time_detail;

// An invalid source word of whatever bit pattern is copied as kInvalid.
qor_time_t::qor_time_t(const qor_time_t& other) : word_(other.CheckValid() ? other.word_ : kInvalid) {}

// The fields go through the setters instead of being copied, so sub-second fields above 999, which
// ten bits can hold, carry upwards: 1023 milliseconds become one second and 23 milliseconds.
qor_time_t::qor_time_t(uint64_t packed) {
  SetSecond(packed & kSecondMask);
  SetMilliSecond(uint16_t((packed >> 44) & 0x3FF));
  SetMicroSecond(uint32_t(packed >> 54));
}

qor_time_t::qor_time_t(uint64_t seconds, uint16_t milliseconds, uint16_t microseconds) {
  if (seconds > kMaxSeconds) {
    word_ = kInvalid;
    return;
  }
  // Storing the bare seconds clears both sub-second fields before the setters run. Arguments of
  // 1000 or more carry: 1500 milliseconds add one second and leave 500.
  word_ = seconds;
  SetMilliSecond(milliseconds);
  SetMicroSecond(microseconds);
}

// Both numbers are read by their decimal digits: date 20240229 is 29 February 2024 and time 93005
// is 09:30:05.
qor_time_t::qor_time_t(uint32_t date, uint32_t time, int16_t offset)
    : qor_time_t(int(date / 10000), int(date % 10000 / 100), int(date % 100), int(time / 10000),
                 int(time % 10000 / 100), int(time % 100), 0, 0, offset) {}

// A null text means the current time, and offset is then not applied.
qor_time_t::qor_time_t(const char* text, int16_t offset) {
  *this = text ? StringToTime(text, offset) : GetTickCount();
}

qor_time_t::qor_time_t(const int32_t& unix_time) {
  word_ = unix_time < 0 ? kInvalid : uint64_t(int64_t(unix_time)) + kUnixEpochSeconds;
}

// tm_yday counts from 0, so tm_year 124 with tm_yday 59 is 29 February 2024. Records filled by
// ToGMTime or ToLocalTime do not suit this constructor, because they carry the sub-second part in
// tm_yday.
qor_time_t::qor_time_t(const tm* record, int16_t offset) {
  if (!record) {
    word_ = kInvalid;
    return;
  }
  // tm_mon and tm_mday are not read: the day comes from tm_yday.
  const int64_t year_start = DaysFromCivil(int64_t(record->tm_year) + 1900, 1, 1);
  int64_t seconds = (year_start + record->tm_yday) * 86400 + int64_t(record->tm_hour) * 3600 +
                    int64_t(record->tm_min) * 60 + record->tm_sec;
  // A record in daylight saving time is one hour ahead, so the hour is taken off before the range
  // check.
  if (record->tm_isdst > 0) seconds -= 3600;
  if (seconds < 0 || uint64_t(seconds) > kMaxSeconds) {
    word_ = kInvalid;
    return;
  }
  word_ = uint64_t(seconds);
  SubtractOffset(offset);
}

namespace {

// A part given as text: null is 0, digits are read as a 32-bit number; any
// other character makes the whole value invalid.
bool ReadDigitsPart(const char* text, int& out) {
  // Unsigned, so that a text with too many digits wraps instead of overflowing a signed int. An
  // empty text gives 0, like null.
  uint32_t value = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      value = value * 10u + uint32_t(*p - '0');
    }
  }
  out = int(value);
  return true;
}

}  // namespace

qor_time_t::qor_time_t(const char* year, const char* month, const char* day, const char* hour,
                       const char* minute, const char* second, const char* milliseconds,
                       const char* microseconds, int16_t offset) {
  int v[8];
  // The order must match the parameters of the numeric constructor that receives v.
  const char* texts[8] = {year, month, day, hour, minute, second, milliseconds, microseconds};
  for (int i = 0; i < 8; ++i) {
    if (!ReadDigitsPart(texts[i], v[i])) {
      word_ = kInvalid;
      return;
    }
  }
  *this = qor_time_t(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], offset);
}

// The parts are checked as local time first; the offset is taken off afterwards and leaves an
// invalid result alone.
qor_time_t::qor_time_t(int year, int month, int day, int hour, int minute, int second,
                       int milliseconds, int microseconds, int16_t offset) {
  TQorTimeNumStruct parts{};
  parts.year = uint16_t(year);
  parts.month = uint8_t(month);
  parts.day = uint8_t(day);
  parts.hour = uint8_t(hour);
  parts.minute = uint8_t(minute);
  parts.second = uint8_t(second);
  parts.millisecond = uint16_t(milliseconds);
  parts.microsecond = uint16_t(microseconds);
  *this = QorTimeNumStruct2QorTime(parts);
  SubtractOffset(offset);
}

// The clock is read to the millisecond; the microsecond field stays 0.
qor_time_t qor_time_t::GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return qor_time_t(uint64_t(now.tv_sec) + kUnixEpochSeconds, uint16_t(now.tv_nsec / 1000000), 0);
}

qor_time_t qor_time_t::QorTimeNumStruct2QorTime(const TQorTimeNumStruct& p) {
  // The month is tested before MonthLength uses it as an index, so the order of these conditions
  // matters. A second of 60, a leap second, is rejected.
  if (p.year < 1900 || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > MonthLength(p.year, p.month) || p.hour >= 24 || p.minute >= 60 || p.second >= 60 ||
      p.millisecond >= 1000 || p.microsecond >= 1000)
    return qor_time_t(kInvalid);
  const int64_t days = DaysFromCivil(p.year, p.month, p.day);
  const uint64_t seconds = uint64_t(days) * 86400 + p.hour * 3600u + p.minute * 60u + p.second;
  if (seconds > kMaxSeconds) return qor_time_t(kInvalid);
  qor_time_t t;
  t.word_ = seconds;
  t.SetMilliSecond(p.millisecond);
  t.SetMicroSecond(p.microsecond);
  return t;
}

TQorTimeNumStruct qor_time_t::QorTM(const qor_time_t& value) { return value.QorTM(); }

bool qor_time_t::CheckValid() const {
  const uint64_t s = Second();
  const unsigned ms = MilliSecond(), us = MicroSecond();
  if (s > kMaxSeconds || ms > 999 || us > 999) return false;
  // The last second counts only with empty sub-second fields, so the largest valid time is exactly
  // kMaxSeconds.
  return s < kMaxSeconds || (ms == 0 && us == 0);
}

TQorTimeNumStruct qor_time_t::QorTM() const {
  TQorTimeNumStruct parts{};
  // An invalid time yields all zeros; their month 0 makes QorTimeNumStruct2QorTime give an invalid
  // time again.
  if (IsInvalidWord()) return parts;
  const CivilTime c = CivilFromSeconds(Second());
  parts.year = uint16_t(c.year);
  parts.month = uint8_t(c.month);
  parts.day = uint8_t(c.day);
  parts.hour = uint8_t(c.hour);
  parts.minute = uint8_t(c.minute);
  parts.second = uint8_t(c.second);
  parts.weekday = uint8_t(c.weekday);
  parts.millisecond = MilliSecond();
  parts.microsecond = MicroSecond();
  return parts;
}

// Invalid gives -1, which is also the result for the last second before 1970.
int32_t qor_time_t::ToTime() const {
  if (IsInvalidWord()) return -1;
  // A 32-bit time_t: instants after 2038-01-19 03:14:07 wrap.
  return int32_t(uint32_t(Second() - kUnixEpochSeconds));
}

namespace {

void FillTm(tm& record, uint64_t seconds, unsigned sub_seconds) {
  const CivilTime c = CivilFromSeconds(seconds);
  record.tm_year = int(c.year - 1900);
  record.tm_mon = int(c.month) - 1;
  record.tm_mday = int(c.day);
  record.tm_hour = int(c.hour);
  record.tm_min = int(c.minute);
  record.tm_sec = int(c.second);
  record.tm_wday = int(c.weekday);
  record.tm_isdst = 0;
  record.tm_yday = int(sub_seconds);  // the sub-second part, not the day of the year
}

}  // namespace

tm* qor_time_t::ToGMTime(tm& record) const {
  std::memset(&record, 0, sizeof record);
  if (!IsInvalidWord()) FillTm(record, Second(), MilliSecond() * 1000u + MicroSecond());
  return &record;
}

tm* qor_time_t::ToLocalTime(tm& record, int16_t offset) const {
  std::memset(&record, 0, sizeof record);
  if (!IsInvalidWord()) {
    // A negative offset becomes a huge unsigned number, but the sum wraps modulo 2^64 to the
    // intended smaller count: -60 takes off 3600 seconds.
    const uint64_t local = (Second() + uint64_t(int64_t(offset) * 60)) & kSecondMask;
    FillTm(record, local, MilliSecond() * 1000u + MicroSecond());
  }
  return &record;
}

// Cuts each part to its field and checks nothing; callers reduce the parts beforehand and leave
// the word to a later check or a range test.
void qor_time_t::SetFields(uint64_t seconds, uint64_t milliseconds, uint64_t microseconds) {
  word_ = (seconds & kSecondMask) | (milliseconds & 0x3FF) << 44 | (microseconds & 0x3FF) << 54;
}

qor_time_t& qor_time_t::SetSecond(uint64_t seconds) {
  // Tested before SetFields, whose mask would cut a too large count down to one that looks valid.
  if (seconds > kMaxSeconds) return SetValue(kInvalid);
  SetFields(seconds, MilliSecond(), MicroSecond());
  if (!CheckValid()) word_ = kInvalid;
  return *this;
}

// Replaces the millisecond field and adds the whole seconds to the present ones: 2500 sets 500 and
// adds two seconds.
qor_time_t& qor_time_t::SetMilliSecondWide(uint64_t milliseconds) {
  const uint64_t seconds = Second() + milliseconds / 1000;
  if (seconds > kMaxSeconds) return SetValue(kInvalid);
  SetFields(seconds, milliseconds % 1000, MicroSecond());
  if (!CheckValid()) word_ = kInvalid;
  return *this;
}

qor_time_t& qor_time_t::SetMilliSecond(uint16_t milliseconds) { return SetMilliSecondWide(milliseconds); }

qor_time_t& qor_time_t::SetMicroSecond(uint32_t microseconds) { return SetMicroSecondWide(microseconds); }

qor_time_t& qor_time_t::SetMicroSecondWide(uint64_t microseconds) {
  const uint64_t milliseconds = MilliSecond();
  // The microseconds are stored first because SetMilliSecondWide keeps that field and checks the
  // finished word. With 999 milliseconds, setting 2500 microseconds stores 500 and passes on 1001,
  // which adds one second and leaves 1 millisecond.
  SetFields(Second(), milliseconds, microseconds % 1000);
  // The carry is kept whole instead of being cut to 16 bits.
  return SetMilliSecondWide(milliseconds + microseconds / 1000);
}

// An invalid time restarts from zero, so adding 5 seconds to it gives 1900-01-01 00:00:05.
qor_time_t& qor_time_t::AddSecond(uint64_t seconds) {
  if (IsInvalidWord()) {
    word_ = 0;
    return SetSecond(seconds);
  }
  if (seconds > kMaxSeconds) return SetValue(kInvalid);
  return SetSecond(Second() + seconds);
}

qor_time_t& qor_time_t::AddMilliSecond(uint16_t milliseconds) {
  if (IsInvalidWord()) {
    word_ = 0;
    return SetMilliSecond(milliseconds);
  }
  // The setter replaces the field, so the sum of old and added milliseconds is passed; the wide
  // form takes it without a 16-bit cut.
  return SetMilliSecondWide(uint64_t(MilliSecond()) + milliseconds);
}

qor_time_t& qor_time_t::AddMicroSecond(uint32_t microseconds) {
  if (IsInvalidWord()) {
    word_ = 0;
    return SetMicroSecond(microseconds);
  }
  return SetMicroSecondWide(uint64_t(MicroSecond()) + microseconds);
}

qor_time_t& qor_time_t::SubSecond(uint64_t seconds) {
  if (IsInvalidWord()) return *this;
  // Times before 1900 cannot be held and become invalid.
  if (seconds > Second()) return SetValue(kInvalid);
  return SetSecond(Second() - seconds);
}

// Subtracts the part below a second with a borrow, then the whole seconds. Taking 1500 ms from
// 10.200 s: 200 is less than 500, so 1200 - 500 leaves 700, and 1 + 1 seconds come off, giving
// 8.700 s.
qor_time_t& qor_time_t::SubMilliSecond(uint16_t milliseconds) {
  if (IsInvalidWord()) return *this;
  const unsigned part = milliseconds % 1000;
  unsigned field = MilliSecond();
  uint64_t borrow = 0;
  if (field < part) {
    field += 1000;
    borrow = 1;
  }
  SetFields(Second(), field - part, MicroSecond());
  return SubSecond(milliseconds / 1000 + borrow);
}

qor_time_t& qor_time_t::SubMicroSecond(uint32_t microseconds) {
  if (IsInvalidWord()) return *this;
  const unsigned part = microseconds % 1000;
  unsigned field = MicroSecond();
  uint64_t borrow = 0;
  if (field < part) {
    field += 1000;
    borrow = 1;
  }
  SetFields(Second(), MilliSecond(), field - part);
  // The remaining milliseconds, as whole seconds and a 16-bit rest.
  const uint64_t ms = microseconds / 1000 + borrow;
  SubMilliSecond(uint16_t(ms % 1000));
  return SubSecond(ms / 1000);
}

// The products are formed in 32 bits: a count whose seconds do not fit
// (49711 days and more) wraps.
qor_time_t& qor_time_t::AddDay(uint32_t days) { return AddSecond(uint32_t(days * 86400u)); }
qor_time_t& qor_time_t::AddHour(uint32_t hours) { return AddSecond(uint32_t(hours * 3600u)); }
qor_time_t& qor_time_t::AddMinute(uint32_t minutes) { return AddSecond(uint32_t(minutes * 60u)); }
qor_time_t& qor_time_t::SubDay(uint32_t days) { return SubSecond(uint32_t(days * 86400u)); }
qor_time_t& qor_time_t::SubHour(uint32_t hours) { return SubSecond(uint32_t(hours * 3600u)); }
qor_time_t& qor_time_t::SubMinute(uint32_t minutes) { return SubSecond(uint32_t(minutes * 60u)); }

qor_time_t& qor_time_t::SubtractOffset(int16_t offset) {
  if (IsInvalidWord() || offset == 0) return *this;
  // Signed, so that a result before 1900 shows as negative and is caught before the cast back.
  const int64_t seconds = int64_t(Second()) - int64_t(offset) * 60;
  if (seconds < 0 || uint64_t(seconds) > kMaxSeconds) return SetValue(kInvalid);
  return SetSecond(uint64_t(seconds));
}

// Does not test for an invalid word; the operators below do so before calling it.
uint64_t qor_time_t::TotalMicroseconds() const {
  return Second() * 1000000 + MilliSecond() * 1000u + MicroSecond();
}

// Splits a plain count back into fields: 1234567 gives 1 second, 234 milliseconds and 567
// microseconds.
qor_time_t qor_time_t::FromMicroseconds(int64_t us) {
  if (us < 0 || uint64_t(us) > kMaxSeconds * 1000000) return qor_time_t(kInvalid);
  qor_time_t t;
  t.SetFields(uint64_t(us) / 1000000, uint64_t(us) / 1000 % 1000, uint64_t(us) % 1000);
  return t;
}

qor_time_t qor_time_t::operator+(const qor_time_t& other) const {
  if (other.IsInvalidWord()) return *this;
  if (IsInvalidWord()) return other;
  return FromMicroseconds(int64_t(TotalMicroseconds() + other.TotalMicroseconds()));
}

// The difference is itself a time counted from 1900: instants one minute apart give 1900-01-01
// 00:01:00. A negative difference becomes invalid.
qor_time_t qor_time_t::operator-(const qor_time_t& other) const {
  if (IsInvalidWord() || other.IsInvalidWord()) return *this;
  return FromMicroseconds(int64_t(TotalMicroseconds()) - int64_t(other.TotalMicroseconds()));
}

qor_time_t& qor_time_t::operator+=(const qor_time_t& other) { return *this = *this + other; }
qor_time_t& qor_time_t::operator-=(const qor_time_t& other) { return *this = *this - other; }
qor_time_t qor_time_t::operator+(const uint64_t& packed) const { return *this + qor_time_t(packed); }
qor_time_t qor_time_t::operator-(const uint64_t& packed) const { return *this - qor_time_t(packed); }
qor_time_t& qor_time_t::operator+=(const uint64_t& packed) { return *this += qor_time_t(packed); }
qor_time_t& qor_time_t::operator-=(const uint64_t& packed) { return *this -= qor_time_t(packed); }

// Goes through the packed constructor, so that oversized sub-second fields carry here too.
qor_time_t& qor_time_t::operator=(const uint64_t& packed) {
  word_ = qor_time_t(packed).word_;
  return *this;
}

// Invalid sorts before valid times, and two invalid ones are not less than each other. The fields
// are compared one by one because microseconds sit in the top bits, where they would outweigh the
// seconds in a comparison of whole words.
bool qor_time_t::operator<(const qor_time_t& other) const {
  if (other.IsInvalidWord()) return false;
  if (IsInvalidWord()) return true;
  if (Second() != other.Second()) return Second() < other.Second();
  if (MilliSecond() != other.MilliSecond()) return MilliSecond() < other.MilliSecond();
  return MicroSecond() < other.MicroSecond();
}

// The packed operand is first normalised by its constructor, so these six compare it by the rules
// for two times.
bool qor_time_t::operator==(const uint64_t& packed) const { return *this == qor_time_t(packed); }
bool qor_time_t::operator!=(const uint64_t& packed) const { return *this != qor_time_t(packed); }
bool qor_time_t::operator<(const uint64_t& packed) const { return *this < qor_time_t(packed); }
bool qor_time_t::operator>(const uint64_t& packed) const { return *this > qor_time_t(packed); }
bool qor_time_t::operator<=(const uint64_t& packed) const { return *this <= qor_time_t(packed); }
bool qor_time_t::operator>=(const uint64_t& packed) const { return *this >= qor_time_t(packed); }
