// PFloat (price) and VFloat (volume): decimal fixed-point numbers in one 64-bit word.
//
// Bit 0 is the sign, the magnitude follows from bit 1 and the count of decimal
// places sits in the top bits:
//   PFloat  magnitude bits 1-55, precision bits 56-63 (0 to 255)
//   VFloat  magnitude bits 1-60, precision bits 61-63 (0 to 7)
// The number is (-1)^sign * magnitude / 10^precision. The precision is part of
// the value: 1.5 and 1.50 compare equal but print differently. The words cross
// module, table and buffer boundaries unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qor_base_export.h"

namespace qor_base {

// The text helpers of the inline parts of FixedPoint below.
namespace fixed_point_text {

constexpr size_t kReadLimit = 259;  // characters of a text that are read
// INT64_MAX / 10: a value below it takes any further digit without passing INT64_MAX.
constexpr uint64_t kTenthOfMax = uint64_t(INT64_MAX) / 10;
// "00" to "99", two characters each.
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394959697989"
    "9";
// 10^n for n up to 19.
inline constexpr uint64_t kPowers10[20] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull,
                                           100000000000000000ull,
                                           1000000000000000000ull,
                                           10000000000000000000ull};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A digit's value; 10 or more for any other character.
inline unsigned DigitOf(char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; }

// The count of decimal digits of v (1 for 0).
inline unsigned DigitCount(uint64_t v) {
  // log10(2) is about 1233 / 4096: from the bit length, a guess one too many at most.
  const unsigned guess = unsigned((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  return guess - ((v | 1) < kPowers10[guess]) + 1;
}

// The last `count` digits of v, zeros in front where it has fewer, ending at end.
inline void WriteDigits(uint64_t v, char* end, unsigned count) {
  char* first = end - count;
  while (end - first >= 2) {
    const uint64_t pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (end != first) *first = static_cast<char>('0' + v % 10);
}

// Writes the last `count` digits of v (zeros in front where it has fewer),
// ending at end, and returns what is left of v in front of them.
inline uint64_t WriteLowDigits(uint64_t v, char* end, unsigned count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (count != 0) {
    end[-1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return v;
}

// Writes the digits of v, ending at end: count of them, v's DigitCount.
// Most numbers fit 32 bits, whose steps are cheaper.
inline void WriteWhole(uint64_t v, char* end, unsigned count) {
  if (v > 0xFFFFFFFFu) {
    WriteDigits(v, end, count);
    return;
  }
  uint32_t u = static_cast<uint32_t>(v);
  for (; u >= 100; u /= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (u % 100), 2);
  }
  if (u >= 10) {
    std::memcpy(end - 2, kDigitPairs + 2 * u, 2);
  } else {
    end[-1] = static_cast<char>('0' + u);
  }
}

// The text of a magnitude of 32 bits with P decimal places (1 to 4), "0" in
// front of one below 1, and its zero, from out. The divisions by a constant
// cost less than the digit loop of any count of places.
template <unsigned P>
inline void WriteShortFixed(uint32_t magnitude, char* out) {
  constexpr uint32_t kScale = uint32_t(kPowers10[P]);
  const uint32_t whole = magnitude / kScale;
  uint32_t decimals = magnitude % kScale;
  const unsigned count = DigitCount(whole);
  WriteWhole(whole, out + count, count);
  out += count;
  *out = '.';
  char* end = out + 1 + P;
  *end = 0;
  for (unsigned left = P; left >= 2; left -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (decimals % 100), 2);
    decimals /= 100;
  }
  if (P % 2 != 0) end[-1] = static_cast<char>('0' + decimals);
}

}  // namespace fixed_point_text

// The layouts are exported too: an instantiation is no more visible than its arguments.
struct QOR_BASE_API PFloatLayout {
  static constexpr unsigned kMagnitudeBits = 55;
  static constexpr unsigned kPrecisionShift = 56;
  static constexpr unsigned kPrecisionLimit = 255;
  static constexpr bool kPowerByEights = true;  // 10^p formed by 1e8 steps, then by 10
};

struct QOR_BASE_API VFloatLayout {
  static constexpr unsigned kMagnitudeBits = 60;
  static constexpr unsigned kPrecisionShift = 61;
  static constexpr unsigned kPrecisionLimit = 7;
  static constexpr bool kPowerByEights = false;
};

// The code both classes share; Derived is PFloat or VFloat.
template <class Derived, class Layout>
class QOR_BASE_API FixedPoint {
 public:
  FixedPoint() = default;
  FixedPoint(const FixedPoint& other) : word_(ClearZeroSign(other.word_)) {}
  FixedPoint(uint64_t packed) : word_(ClearZeroSign(packed)) {}
  FixedPoint(const char* text) : word_(FromText(text)) {}
  FixedPoint(int64_t base, uint16_t precision);

  Derived& operator=(const FixedPoint& other) {
    word_ = other.word_;
    return self();
  }
  Derived& operator=(uint64_t packed) {
    word_ = ClearZeroSign(packed);
    return self();
  }
  Derived& operator=(const char* text) {
    word_ = FromText(text);
    return self();
  }

  double GetValue() const { return IsMinus() ? -GetABSValue() : GetABSValue(); }
  operator double() const { return GetValue(); }
  double GetABSValue() const;
  // The buffer must hold the sign, "0.", max(digits, precision) and the zero
  // (at most 259 bytes for PFloat, 24 for VFloat).
  char* GetStrValue(char* buffer) const {
    return GetStrValue(buffer, 1 + 2 + Layout::kPrecisionLimit + 1 + 20);
  }
  // As above, cut to size - 1 characters; a size of 0 writes nothing.
  // Inline, as the peers callers would use instead are.
  char* GetStrValue(char* buffer, size_t size) const {
    using namespace fixed_point_text;
    if (!buffer || size == 0) return buffer;
    const uint64_t magnitude = Magnitude();
    const unsigned precision = Precision();
    const bool minus = IsMinus();
    // Most prices: a magnitude of 32 bits with one to four places, at most
    // 15 characters.
    if (precision - 1 < 4 && magnitude <= 0xFFFFFFFFu && size >= 16) {
      char* out = buffer;
      if (minus) *out++ = '-';
      const uint32_t short_magnitude = static_cast<uint32_t>(magnitude);
      switch (precision) {
        case 1: WriteShortFixed<1>(short_magnitude, out); break;
        case 2: WriteShortFixed<2>(short_magnitude, out); break;
        case 3: WriteShortFixed<3>(short_magnitude, out); break;
        default: WriteShortFixed<4>(short_magnitude, out); break;
      }
      return buffer;
    }
    const unsigned count = DigitCount(magnitude);
    const size_t whole = size_t(minus) + (precision == 0      ? count
                                          : precision < count ? count + 1
                                                              : precision + 2);
    if (__builtin_expect(whole >= size, 0)) return PutCut(buffer, size);
    // It fits: the digits go straight to their places.
    char* out = buffer;
    if (minus) *out++ = '-';
    if (precision == 0) {
      WriteWhole(magnitude, out + count, count);
    } else if (precision < count) {
      // From the right: the decimals, the point, the whole part.
      char* point = out + count - precision;
      const uint64_t whole = WriteLowDigits(magnitude, out + count + 1, precision);
      *point = '.';
      WriteWhole(whole, point, count - precision);
      ++out;
    } else {
      *out++ = '0';
      *out++ = '.';
      std::memset(out, '0', precision - count);
      out += precision - count;
      WriteDigits(magnitude, out + count, count);
    }
    out[count] = 0;
    return buffer;
  }

  bool IsZero() const { return Magnitude() == 0; }
  bool IsMinus() const { return (word_ & 1) != 0; }
  int16_t GetPrec() const { return int16_t(word_ >> Layout::kPrecisionShift); }
  void SetPrec(int16_t precision);
  int64_t GetBase() const { return IsMinus() ? -int64_t(Magnitude()) : int64_t(Magnitude()); }
  void SetBase(int64_t base);
  uint64_t ToInt64() const { return word_; }
  void ChangePrec(int16_t precision);

  Derived operator+(const Derived& other) const { return Add(other, false); }
  Derived operator-(const Derived& other) const { return Add(other, true); }
  Derived operator*(const Derived& other) const;
  Derived operator/(const Derived& other) const;
  Derived operator+(const char* text) const { return *this + Derived(text); }
  Derived operator-(const char* text) const { return *this - Derived(text); }
  Derived operator*(const char* text) const { return *this * Derived(text); }
  Derived operator/(const char* text) const { return *this / Derived(text); }
  Derived operator+(uint64_t packed) const { return *this + Derived(packed); }
  Derived operator-(uint64_t packed) const { return *this - Derived(packed); }
  Derived operator*(uint64_t packed) const { return *this * Derived(packed); }
  Derived operator/(uint64_t packed) const { return *this / Derived(packed); }
  template <class Operand>
  Derived& operator+=(const Operand& other) { return self() = *this + other; }
  template <class Operand>
  Derived& operator-=(const Operand& other) { return self() = *this - other; }
  template <class Operand>
  Derived& operator*=(const Operand& other) { return self() = *this * other; }
  template <class Operand>
  Derived& operator/=(const Operand& other) { return self() = *this / other; }

  bool operator==(const Derived& other) const;
  bool operator!=(const Derived& other) const { return !(*this == other); }
  bool operator>(const Derived& other) const { return Compare(other) > 0; }
  bool operator<(const Derived& other) const { return Compare(other) < 0; }
  bool operator==(const char* text) const { return *this == Derived(text); }
  bool operator!=(const char* text) const { return *this != Derived(text); }
  bool operator>(const char* text) const { return *this > Derived(text); }
  bool operator<(const char* text) const { return *this < Derived(text); }
  bool operator==(uint64_t packed) const { return *this == Derived(packed); }
  bool operator!=(uint64_t packed) const { return *this != Derived(packed); }
  bool operator>(uint64_t packed) const { return *this > Derived(packed); }
  bool operator<(uint64_t packed) const { return *this < Derived(packed); }

 private:
  static constexpr uint64_t kMagnitudeMask = (uint64_t(1) << Layout::kMagnitudeBits) - 1;

  Derived& self() { return static_cast<Derived&>(*this); }
  uint64_t Magnitude() const { return (word_ >> 1) & kMagnitudeMask; }
  unsigned Precision() const { return unsigned(word_ >> Layout::kPrecisionShift); }
  static uint64_t ClearZeroSign(uint64_t word) {
    return ((word >> 1) & kMagnitudeMask) == 0 ? word & ~uint64_t(1) : word;
  }
  static uint64_t Pack(bool minus, uint64_t magnitude, unsigned precision) {
    return uint64_t(precision) << Layout::kPrecisionShift | (magnitude & kMagnitudeMask) << 1 |
           (minus && (magnitude & kMagnitudeMask) ? 1 : 0);
  }
  // Text reading: checked and read at once; a checked text of more than 18
  // digits, or longer than the part that is read, is read again (from its cut tail).
  static uint64_t FromText(const char* text) {
    using namespace fixed_point_text;
    // The digits with the point removed and the decimals beyond the limit
    // dropped, read as one signed 64-bit number, saturating as strtoll does.
    // Up to 18 digits cannot pass INT64_MAX.
    if (!text) return 0;
    // A sign, then digits and at most one point; anything else, and the empty
    // text, reads as 0.
    const char* p = text;
    const bool minus = *p == '-';
    if (minus || *p == '+') ++p;
    const char* whole = p;
    uint64_t value = 0;
    for (unsigned d; (d = DigitOf(*p)) < 10; ++p) value = value * 10 + d;
    size_t digits = size_t(p - whole);
    unsigned precision = 0;
    if (*p == '.') {
      const char* decimals = ++p;
      while (DigitOf(*p) < 10) ++p;
      const size_t all = size_t(p - decimals);
      precision = all < Layout::kPrecisionLimit ? unsigned(all) : Layout::kPrecisionLimit;
      for (unsigned i = 0; i < precision && digits + i < 19; ++i)
        value = value * 10 + unsigned(decimals[i] - '0');
      digits += precision;
    }
    if (*p) return 0;  // anything but digits and one point after the first character
    if ((digits > 18) | (size_t(p - text) > kReadLimit)) return FromLongText(text, size_t(p - text));
    return Pack(minus, value, precision);
  }
  static uint64_t FromLongText(const char* text, size_t length);
  static uint64_t FromCutText(const char* tail);
  // GetStrValue for a text that does not fit.
  __attribute__((noinline)) char* PutCut(char* buffer, size_t size) const;
  // The magnitude scaled up to `precision` (not below its own).
  uint64_t ScaledMagnitude(unsigned precision) const;
  Derived Add(const Derived& other, bool subtract) const;
  int Compare(const Derived& other) const;

  uint64_t word_ = 0;
};

}  // namespace qor_base

class QOR_BASE_API PFloat : public qor_base::FixedPoint<PFloat, qor_base::PFloatLayout> {
 public:
  using FixedPoint::FixedPoint;
  using FixedPoint::operator=;
  PFloat() = default;
  PFloat(const PFloat& other) = default;
  PFloat& operator=(const PFloat& other) = default;
};

class QOR_BASE_API VFloat : public qor_base::FixedPoint<VFloat, qor_base::VFloatLayout> {
 public:
  using FixedPoint::FixedPoint;
  using FixedPoint::operator=;
  VFloat() = default;
  VFloat(const VFloat& other) = default;
  VFloat& operator=(const VFloat& other) = default;
};

static_assert(sizeof(PFloat) == 8 && sizeof(VFloat) == 8, "one 64-bit word each");

extern template class qor_base::FixedPoint<PFloat, qor_base::PFloatLayout>;
extern template class qor_base::FixedPoint<VFloat, qor_base::VFloatLayout>;
