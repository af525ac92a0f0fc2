#include "base/time/fixed_point.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace qor_base {
namespace {

constexpr size_t kReadLimit = 259;  // characters of a text that are read

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^n for the scaling of magnitudes: exact up to 10^19, saturated beyond.
uint64_t Power10(unsigned n) {
  uint64_t p = 1;
  for (unsigned i = 0; i < n; ++i) {
    if (p > UINT64_MAX / 10) return UINT64_MAX;
    p *= 10;
  }
  return p;
}

// 10^n in double by repeated multiplication, exact up to 10^22.
double DoublePower10(unsigned n) {
  double p = 1;
  for (unsigned i = 0; i < n; ++i) p *= 10;
  return p;
}

// "00" to "99", two characters each.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// 10^n for n up to 19.
constexpr uint64_t kPowers10[20] = {1ull,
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
    std::memcpy(end, kDigitPairs.text + 2 * pair, 2);
  }
  if (end != first) *first = static_cast<char>('0' + v % 10);
}

// INT64_MAX / 10: a value below it takes any further digit without passing INT64_MAX.
constexpr uint64_t kTenthOfMax = uint64_t(INT64_MAX) / 10;

// A double truncated toward zero into a magnitude; out-of-range results saturate.
uint64_t TruncateMagnitude(double v) {
  if (v < 0) v = -v;
  if (!(v < 18446744073709551616.0)) return v != v ? 0 : UINT64_MAX;
  return uint64_t(v);
}

}  // namespace

template <class D, class L>
FixedPoint<D, L>::FixedPoint(int64_t base, uint16_t precision) {
  const bool minus = base < 0;
  uint64_t magnitude = minus ? 0 - uint64_t(base) : uint64_t(base);
  unsigned p = precision;
  for (; p > L::kPrecisionLimit; --p) magnitude /= 10;
  word_ = Pack(minus, magnitude, p);
}

template <class D, class L>
uint64_t FixedPoint<D, L>::FromText(const char* text) {
  // The digits with the point removed and the decimals beyond the limit
  // dropped, read as one signed 64-bit number, saturating as strtoll does.
  // A text of up to 18 digits cannot pass INT64_MAX: it is read as it is
  // checked, in one pass; a longer one is read again, with saturation.
  if (!text) return 0;
  const char* p = text;
  bool minus = false;
  if (*p == '+' || *p == '-') {
    minus = *p == '-';
    ++p;
  } else if (*p != '.' && !IsDigit(*p)) {
    return 0;  // the empty text too
  }
  const char* whole = p;
  uint64_t value = 0;
  for (; IsDigit(*p); ++p) value = value * 10 + unsigned(*p - '0');
  size_t digits = size_t(p - whole);
  unsigned precision = 0;
  if (*p == '.') {
    const char* decimals = ++p;
    while (IsDigit(*p)) ++p;
    const size_t all = size_t(p - decimals);
    precision = all < L::kPrecisionLimit ? unsigned(all) : L::kPrecisionLimit;
    for (unsigned i = 0; i < precision && digits + i < 19; ++i)
      value = value * 10 + unsigned(decimals[i] - '0');
    digits += precision;
  }
  if (*p) return 0;  // anything but digits and one point after the first character
  if (digits > 18 || size_t(p - text) > kReadLimit) return FromLongText(text, size_t(p - text));
  return Pack(minus, value, precision);
}

template <class D, class L>
uint64_t FixedPoint<D, L>::FromLongText(const char* text, size_t length) {
  if (length > kReadLimit) return FromCutText(text + length - kReadLimit);
  const char* p = text;
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  uint64_t value = 0;
  unsigned precision = 0;
  bool point = false;
  for (; *p; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (point) {
      if (precision == L::kPrecisionLimit) break;
      ++precision;
    }
    const unsigned digit = unsigned(*p - '0');
    if (value < kTenthOfMax || (value == kTenthOfMax && digit <= unsigned(INT64_MAX % 10))) {
      value = value * 10 + digit;
    } else {
      value = uint64_t(INT64_MAX);
    }
  }
  return Pack(minus, value, precision);
}

template <class D, class L>
uint64_t FixedPoint<D, L>::FromCutText(const char* tail) {
  const char* p = tail;
  const char* end = tail + kReadLimit;
  bool minus = false;
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    minus = true;
    ++p;
  }
  uint64_t value = 0;
  bool saturated = false;
  unsigned precision = 0;
  bool after_point = false;
  for (; p < end; ++p) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    if (after_point) {
      if (precision == L::kPrecisionLimit) break;
      ++precision;
    }
    if (!IsDigit(*p)) break;  // a second sign in a cut tail
    const unsigned digit = unsigned(*p - '0');
    if (saturated || value > (uint64_t(INT64_MAX) - digit) / 10) {
      saturated = true;
      value = uint64_t(INT64_MAX);
    } else {
      value = value * 10 + digit;
    }
  }
  return Pack(minus, value, precision);
}

template <class D, class L>
double FixedPoint<D, L>::GetABSValue() const {
  const unsigned precision = Precision();
  if (precision == 0) return double(Magnitude());
  double power = 1;
  if (L::kPowerByEights) {
    for (unsigned i = 0; i < precision / 8; ++i) power *= 1e8;
    for (unsigned i = 0; i < precision % 8; ++i) power *= 10;
  } else {
    power = DoublePower10(precision);
  }
  return double(Magnitude()) / power;
}

template <class D, class L>
char* FixedPoint<D, L>::GetStrValue(char* buffer, size_t size) const {
  if (!buffer || size == 0) return buffer;
  const uint64_t magnitude = Magnitude();
  const unsigned count = DigitCount(magnitude);
  const unsigned precision = Precision();
  const bool minus = IsMinus();
  const size_t whole = size_t(minus) + (precision == 0      ? count
                                        : precision < count ? count + 1
                                                            : precision + 2);
  char* out = buffer;
  if (__builtin_expect(whole < size, 1)) {
    // It fits: the digits go straight to their places.
    if (minus) *out++ = '-';
    if (precision == 0) {
      WriteDigits(magnitude, out + count, count);
    } else if (precision < count) {
      const uint64_t scale = kPowers10[precision];
      WriteDigits(magnitude / scale, out + count - precision, count - precision);
      out[count - precision] = '.';
      WriteDigits(magnitude % scale, out + count + 1, precision);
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
  return PutCut(buffer, size);
}

template <class D, class L>
char* FixedPoint<D, L>::PutCut(char* buffer, size_t size) const {
  const uint64_t magnitude = Magnitude();
  const unsigned count = DigitCount(magnitude);
  const unsigned precision = Precision();
  const bool minus = IsMinus();
  char digits[20];
  WriteDigits(magnitude, digits + count, count);
  const char* first = digits;
  char* out = buffer;
  char* last = buffer + size - 1;
  auto put = [&](char c) {
    if (out < last) *out++ = c;
  };
  if (minus) put('-');
  if (precision == 0) {
    for (unsigned i = 0; i < count; ++i) put(first[i]);
  } else if (precision < count) {
    for (unsigned i = 0; i < count; ++i) {
      if (count - i == precision) put('.');
      put(first[i]);
    }
  } else {
    put('0');
    put('.');
    for (unsigned i = count; i < precision; ++i) put('0');
    for (unsigned i = 0; i < count; ++i) put(first[i]);
  }
  *out = 0;
  return buffer;
}

template <class D, class L>
void FixedPoint<D, L>::SetPrec(int16_t precision) {
  const uint64_t field = uint64_t(uint16_t(precision)) & ((uint64_t(1) << (64 - L::kPrecisionShift)) - 1);
  word_ = (word_ & ((uint64_t(1) << L::kPrecisionShift) - 1)) | field << L::kPrecisionShift;
}

template <class D, class L>
void FixedPoint<D, L>::SetBase(int64_t base) {
  const bool minus = base < 0;
  const uint64_t magnitude = minus ? 0 - uint64_t(base) : uint64_t(base);
  word_ = Pack(minus, magnitude, Precision());
}

template <class D, class L>
void FixedPoint<D, L>::ChangePrec(int16_t precision) {
  if (precision < 0 || unsigned(precision) >= Precision()) return;
  const double power = DoublePower10(Precision() - unsigned(precision));
  const uint64_t magnitude = TruncateMagnitude((double(Magnitude()) + power * 0.5) / power);
  // The sign stays, even on a magnitude rounded to 0.
  word_ = uint64_t(unsigned(precision)) << L::kPrecisionShift | (magnitude & kMagnitudeMask) << 1 |
          (word_ & 1);
}

template <class D, class L>
uint64_t FixedPoint<D, L>::ScaledMagnitude(unsigned precision) const {
  return Magnitude() * Power10(precision - Precision());
}

template <class D, class L>
D FixedPoint<D, L>::Add(const D& other, bool subtract) const {
  const unsigned precision = Precision() > other.Precision() ? Precision() : other.Precision();
  // Signed 64-bit arithmetic, wrapping as the machine does.
  const uint64_t a = ScaledMagnitude(precision), b = other.ScaledMagnitude(precision);
  const uint64_t left = IsMinus() ? 0 - a : a;
  const uint64_t right = (other.IsMinus() != subtract) ? 0 - b : b;
  return D(int64_t(left + right), uint16_t(precision));
}

template <class D, class L>
D FixedPoint<D, L>::operator*(const D& other) const {
  const unsigned lp = Precision(), rp = other.Precision();
  const unsigned larger = lp > rp ? lp : rp, smaller = lp > rp ? rp : lp;
  const double base = double(Magnitude()) / DoublePower10(smaller) * double(other.Magnitude());
  D result;
  result.word_ = Pack(IsMinus() != other.IsMinus(), TruncateMagnitude(base), larger);
  return result;
}

template <class D, class L>
D FixedPoint<D, L>::operator/(const D& other) const {
  const unsigned lp = Precision(), rp = other.Precision();
  const unsigned larger = lp > rp ? lp : rp;
  D result;
  if (other.Magnitude() == 0) {
    result.word_ = Pack(IsMinus(), ScaledMagnitude(larger), larger);
    return result;
  }
  const double base = double(Magnitude()) / double(other.Magnitude()) * DoublePower10(rp + larger - lp);
  result.word_ = Pack(IsMinus() != other.IsMinus(), TruncateMagnitude(base), larger);
  return result;
}

template <class D, class L>
bool FixedPoint<D, L>::operator==(const D& other) const {
  if (IsMinus() != other.IsMinus()) return false;
  if (Precision() == other.Precision()) return Magnitude() == other.Magnitude();
  const unsigned precision = Precision() > other.Precision() ? Precision() : other.Precision();
  return ScaledMagnitude(precision) == other.ScaledMagnitude(precision);
}

template <class D, class L>
int FixedPoint<D, L>::Compare(const D& other) const {
  if (IsMinus() != other.IsMinus()) return IsMinus() ? -1 : 1;
  const unsigned precision = Precision() > other.Precision() ? Precision() : other.Precision();
  const uint64_t a = ScaledMagnitude(precision), b = other.ScaledMagnitude(precision);
  const int by_magnitude = a < b ? -1 : (a > b ? 1 : 0);
  return IsMinus() ? -by_magnitude : by_magnitude;
}

}  // namespace qor_base

template class qor_base::FixedPoint<PFloat, qor_base::PFloatLayout>;
template class qor_base::FixedPoint<VFloat, qor_base::VFloatLayout>;
