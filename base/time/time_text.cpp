// The text forms of qor_time_t: the 20-digit form, formatting and reading by a format.
#include <cstring>

#include "base/time/civil_time_internal.h"
#include "base/time/qor_time.h"

namespace {

using qor_base::time_detail::CivilFromSeconds;
using qor_base::time_detail::CivilTime;

// 14 digits of date and time and 6 of sub-seconds make the 20 digits that StringToTime without a
// format reads back.
const char kDefaultFormat[] = "%Y%m%d%H%M%S%06u";
// Room for 39 characters and the terminator.
constexpr int kSharedBufferSize = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!IsDigit(p[i])) return false;
  return true;
}

// Does not check its input: callers pass digits only. They pass at most six, so the value cannot
// overflow; n of 0 gives 0.
unsigned ReadNumber(const char* p, size_t n) {
  unsigned v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + unsigned(p[i] - '0');
  return v;
}

// Entry 6 - n scales an n-digit fraction of a second to microseconds.
const unsigned kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// WriteFormat rejects these letters unless they directly follow a '%', so they cannot appear as
// literal text in an output format. 'u' is handled apart because digits may stand before it.
bool IsConversionLetter(char c) {
  switch (c) {
    case 'Y': case 'y': case 'm': case 'd': case 'H': case 'h': case 'M': case 'S':
      return true;
    default:
      return false;
  }
}

// The output of one formatting call: the text so far and the room that is left.
class Output {
 public:
  // `room` leaves out the terminator. used_ never exceeds room_, which keeps the unsigned room_ -
  // used_ from wrapping in the checks below.
  Output(char* buffer, size_t room) : buffer_(buffer), room_(room) {}
  bool Put(const char* text, size_t n) {
    // All or nothing: text that does not fit leaves the output as it was.
    if (n > room_ - used_) return false;
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
    return true;
  }
  // A non-negative number in at least `width` digits, with leading zeros.
  bool PutNumber(int64_t value, int width) {
    char digits[24];
    int n = 0;
    // Fills the array from its end, so the digits need no reversing: 7 with width 2 stores '7',
    // then '0' before it, giving "07". The width test also makes 0 come out as zeros and not as
    // empty text.
    for (uint64_t v = uint64_t(value); v || n < width; v /= 10) digits[sizeof digits - 1 - n++] = char('0' + v % 10);
    return Put(digits + sizeof digits - n, size_t(n));
  }
  // Lowers the limit without writing, so that later Put calls leave these characters free until
  // Release gives them back.
  bool Reserve(size_t n) {
    if (n > room_ - used_) return false;
    room_ -= n;
    return true;
  }
  void Release(size_t n) { room_ += n; }
  void StepBack(size_t n) {
    used_ -= n;
    // Clearing the characters keeps the text terminated when fewer are written back than were
    // removed, as %01u does.
    std::memset(buffer_ + used_, 0, n);
  }
  char* Text() { return buffer_; }

 private:
  char* buffer_;
  size_t room_;
  size_t used_ = 0;
};

// Walks the format over the broken-down value; false when the format fails.
// The suffix of the last %h is left in `suffix`.
bool WriteFormat(const char* format, const CivilTime& c, const char sub_seconds[6], Output& out,
                 const char*& suffix) {
  // `open` means a '%' still waits for its letter, and `percent` is its position; the distance
  // from it tells %u from the form with two digits, %06u.
  bool open = false;
  const char* percent = nullptr;
  for (const char* f = format; *f; ++f) {
    const char ch = *f;
    if (ch == '%') {
      if (open) return false;
      open = true;
      percent = f;
      continue;
    }
    if (IsConversionLetter(ch)) {
      // The letter must directly follow its '%'; nothing may stand between them.
      if (!open || f != percent + 1) return false;
      bool ok = true;
      switch (ch) {
        case 'Y': ok = out.PutNumber(c.year, 4); break;
        case 'y': ok = out.PutNumber(c.year % 100, 2); break;
        case 'm': ok = out.PutNumber(c.month, 2); break;
        case 'd': ok = out.PutNumber(c.day, 2); break;
        case 'H': ok = out.PutNumber(c.hour, 2); break;
        case 'M': ok = out.PutNumber(c.minute, 2); break;
        case 'S': ok = out.PutNumber(c.second, 2); break;
        case 'h':
          // The suffix's two characters are held back once, so appending it never overruns.
          if (!suffix) {
            if (!out.Reserve(2)) return false;
            if (!out.PutNumber(c.hour % 12, 2)) {
              out.Release(2);
              return false;
            }
          } else {
            // A second %h reserves nothing more, as the suffix is written once. hour % 12 writes
            // noon as 00 with PM and midnight as 00 with AM, the same range of 0 to 11 that
            // StringToTime accepts.
            ok = out.PutNumber(c.hour % 12, 2);
          }
          if (ok) suffix = c.hour < 12 ? "AM" : "PM";
          break;
      }
      if (!ok) return false;
      open = false;
      continue;
    }
    if (ch == 'u') {
      if (!open) return false;
      if (f == percent + 1) {
        if (!out.Put(sub_seconds, 6)) return false;
      } else if (f == percent + 3) {
        if (!IsDigit(percent[1]) || !IsDigit(percent[2])) return false;
        // By now the general case at the end of the loop has copied both digits into the output as
        // if they were literal text.
        const unsigned n = unsigned(percent[1] - '0') * 10 + unsigned(percent[2] - '0');
        if (n < 1 || n > 6) return false;
        // N digits take the place of the two copied ones; the room is checked before.
        if (!out.Reserve(n)) return false;
        // The reservation is only a test and is undone at once. It comes on top of the two copied
        // digits, so the default format needs 14 + 2 + 6 = 22 characters of room, a buffer of 23
        // bytes, for its 20-digit text.
        out.Release(n);
        out.StepBack(2);
        out.Put(sub_seconds, n);
      } else {
        return false;
      }
      open = false;
      continue;
    }
    // A character right after '%' that is no conversion letter is accepted only as the first of
    // two before a 'u'; whether both are digits is checked when the 'u' is reached.
    if (open && f == percent + 1 && !(f[1] && f[2] == 'u')) return false;
    if (!out.Put(f, 1)) return false;
  }
  return true;
}

}  // namespace

// Converts the value to broken-down time shifted by the offset, then lets WriteFormat fill the
// buffer. A null result means an invalid value, a null format, a format that fails or too little
// room; after the last two the buffer may hold part of the text.
char* qor_time_t::FormatTimeToString(const qor_time_t& value, const char* format, char* buffer,
                                     int length, int16_t offset) {
  if (!value.CheckValid() || !format) {
    if (buffer && length > 0) std::memset(buffer, 0, size_t(length));
    return nullptr;
  }
  // The offset is in minutes: 480 adds 28800 seconds. A negative one becomes a huge unsigned
  // number whose addition wraps round to a subtraction, and the mask cuts the sum to the bits of
  // the seconds field.
  const uint64_t local = (value.Second() + uint64_t(int64_t(offset) * 60)) & kSecondMask;
  const CivilTime c = CivilFromSeconds(local);
  char sub_seconds[6];
  const unsigned ms = value.MilliSecond(), us = value.MicroSecond();
  // 6 milliseconds and 7 microseconds give the digits 0, 0, 6, 0, 0, 7. The array has no
  // terminator, so it is copied by count.
  const unsigned parts[6] = {ms / 100, ms / 10 % 10, ms % 10, us / 100, us / 10 % 10, us % 10};
  for (int i = 0; i < 6; ++i) sub_seconds[i] = char('0' + parts[i]);

  // Without a buffer of its own the caller gets one per thread.
  thread_local char shared[kSharedBufferSize];
  char* target = buffer;
  // For a length of 0 this wraps, but the branch below replaces room before it is used.
  size_t room = size_t(length) - 1;
  if (!buffer || length <= 0) {
    // The returned pointer then refers to the thread's buffer: the next such call on the same
    // thread overwrites the text, and it must not be used after the thread ends.
    target = shared;
    room = kSharedBufferSize - 1;
  }
  // Zeroing the whole buffer supplies the terminator: Output never writes past room, so the last
  // byte stays 0.
  std::memset(target, 0, room + 1);
  Output out(target, room);
  const char* suffix = nullptr;
  const bool ok = WriteFormat(format, c, sub_seconds, out, suffix);
  if (suffix) {
    // The two characters held back by the first %h are freed just before the suffix takes them,
    // which puts AM or PM at the end of the text wherever %h stood in the format.
    out.Release(2);
    out.Put(suffix, 2);
  }
  return ok ? out.Text() : nullptr;
}

char* qor_time_t::FormatTimeToString(const char* format, char* buffer, int length,
                                     int16_t offset) const {
  return FormatTimeToString(*this, format, buffer, length, offset);
}

char* qor_time_t::TimeToString(const qor_time_t& value, char* buffer, int length, int16_t offset) {
  return FormatTimeToString(value, kDefaultFormat, buffer, length, offset);
}

// Splits the text at fixed positions 4, 2, 2, 2, 2, 2, 3, 3: "20240102030405006007" is 2024-01-02
// 03:04:05, 6 ms, 7 us. Only length and digits are checked here; the ranges of the parts are left
// to the constructor.
qor_time_t qor_time_t::StringToTime(const char* text, int16_t offset) {
  if (!text || std::strlen(text) != 20 || !AllDigits(text, 20)) return qor_time_t(kInvalid);
  return qor_time_t(int(ReadNumber(text, 4)), int(ReadNumber(text + 4, 2)),
                    int(ReadNumber(text + 6, 2)), int(ReadNumber(text + 8, 2)),
                    int(ReadNumber(text + 10, 2)), int(ReadNumber(text + 12, 2)),
                    int(ReadNumber(text + 14, 3)), int(ReadNumber(text + 17, 3)), offset);
}

// Walks format and text side by side until either runs out: conversions after the end of the text
// leave their slots at 0, and text after the end of the format is ignored. A null text gives a
// default-constructed value, a null format the invalid one.
qor_time_t qor_time_t::StringToTime(const char* text, const char* format, int16_t offset) {
  if (!text) return qor_time_t();
  if (!format) return qor_time_t(kInvalid);
  enum { kYear, kMonth, kDay, kHour, kMinute, kSecond, kMilli, kMicro, kSlots };
  int slot[kSlots] = {0};
  bool filled[kSlots] = {false};
  const qor_time_t invalid(kInvalid);

  size_t remaining = std::strlen(text);
  const char* end = text + remaining;
  const char* t = text;
  bool open = false;
  const char* percent = nullptr;

  // Takes n digits for a slot that must still be empty.
  auto take = [&](int which, size_t n) {
    // Y and y share the year slot, H and h the hour slot, so a format that uses both of a pair is
    // refused once it reaches the second.
    if (!open || remaining < n || filled[which] || !AllDigits(t, n)) return false;
    slot[which] = int(ReadNumber(t, n));
    filled[which] = true;
    t += n;
    remaining -= n;
    open = false;
    return true;
  };
  auto set_sub_seconds = [&](unsigned number, size_t n) {
    if (filled[kMilli] || filled[kMicro]) return false;
    // The digits are a fraction: "25" with n = 2 becomes 25 * 10000 = 250000 microseconds, stored
    // as 250 ms and 0 us. n has to be 1 to 6 to stay inside the table.
    const unsigned us = number * kPow10[6 - n];
    slot[kMilli] = int(us / 1000);
    slot[kMicro] = int(us % 1000);
    filled[kMilli] = filled[kMicro] = true;
    open = false;
    return true;
  };

  for (const char* f = format; *f && remaining > 0; ++f) {
    bool ok = true;
    switch (*f) {
      case '%':
        if (open) return invalid;
        open = true;
        percent = f;
        break;
      case 'Y': ok = take(kYear, 4); break;
      case 'y':
        ok = take(kYear, 2);
        // Two-digit years are read as 2000 to 2099, so 1999 written with %y comes back as 2099.
        if (ok) slot[kYear] += 2000;
        break;
      case 'm': ok = take(kMonth, 2); break;
      case 'd': ok = take(kDay, 2); break;
      case 'H': ok = take(kHour, 2); break;
      case 'M': ok = take(kMinute, 2); break;
      case 'S': ok = take(kSecond, 2); break;
      case 'h': {
        // Two digits here and the suffix AM or PM at the very end of the text.
        if (remaining < 4 || end - text < 2) return invalid;
        const char* mark = end - 2;
        const bool pm = std::strncmp(mark, "PM", 2) == 0;
        if (!pm && std::strncmp(mark, "AM", 2) != 0) return invalid;
        // The range test comes before 12 is added for PM, so 00PM reads as 12 and 11PM as 23.
        if (!take(kHour, 2) || slot[kHour] > 11) return invalid;
        if (pm) slot[kHour] += 12;
        // Takes the suffix out of the count so that the loop stops before it. With "%h%M" and
        // "0330PM", 6 characters drop to 2 here, %M takes "30", and the result is 15:30.
        remaining -= 2;
        break;
      }
      case 'u': {
        if (!open) return invalid;
        if (f == percent + 1) {
          // Fewer than six characters may be left: "125" gives n = 3 and 125 * 1000 = 125000
          // microseconds, which is 125 ms.
          const size_t n = remaining < 6 ? remaining : 6;
          size_t digits = 0;
          while (digits < n && IsDigit(t[digits])) ++digits;
          ok = set_sub_seconds(ReadNumber(t, digits), n);
          t += n;
          remaining -= n;
        } else if (f == percent + 3) {
          if (!IsDigit(percent[1]) || !IsDigit(percent[2])) return invalid;
          const size_t n = size_t(percent[1] - '0') * 10 + size_t(percent[2] - '0');
          if (n < 1 || n > 6) return invalid;
          // The two format characters skipped a text character each: undo that.
          t -= 2;
          // For "%06u" and six remaining digits, the 0 and the 6 brought the count down to 4; it
          // returns to 6 before n is compared with it.
          remaining += 2;
          if (remaining < n || !AllDigits(t, n)) return invalid;
          ok = set_sub_seconds(ReadNumber(t, n), n);
          t += n;
          remaining -= n;
        } else {
          return invalid;
        }
        break;
      }
      default:
        // The two format digits use up two text characters on the way to the 'u'. With fewer than
        // three left, the loop would end before reaching it and the conversion would be lost
        // without an error.
        if (open && f == percent + 1 && !(f[1] && f[2] == 'u' && remaining >= 3)) return invalid;
        // A literal format character steps over one text character without comparing them.
        ++t;
        --remaining;
        break;
    }
    if (!ok) return invalid;
  }
  // Month and day also stay 0 when the format does not fill them; CheckValid has the last word on
  // the combination.
  qor_time_t value(slot[kYear], slot[kMonth], slot[kDay], slot[kHour], slot[kMinute],
                   slot[kSecond], slot[kMilli], slot[kMicro], offset);
  return value.CheckValid() ? value : invalid;
}
