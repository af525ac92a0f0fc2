/*
 * Implements decimal numbers held in one 64-bit word: the sign in bit 0, the magnitude from bit 1
 * and the precision, a count of decimals, from kPrecisionShift up. The value is the magnitude
 * divided by 10 to the precision. Sums and comparisons bring both sides to the larger precision in
 * integers, while products and quotients go through double and are cut toward zero. PFloat and
 * VFloat share this code and differ in their layout type.
 */
#include "base/time/fixed_point.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace qor_base {
namespace {

using fixed_point_text::IsDigit;
using fixed_point_text::kReadLimit;
using fixed_point_text::kTenthOfMax;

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

// A double truncated toward zero into a magnitude; out-of-range results saturate.
uint64_t TruncateMagnitude(double v) {
  if (v < 0) v = -v;
  // The negated test also catches NaN, which gives 0; casting a value of 2^64 or more would be
  // undefined.
  if (!(v < 18446744073709551616.0)) return v != v ? 0 : UINT64_MAX;
  return uint64_t(v);
}

}  // namespace

template <class D, class L>
FixedPoint<D, L>::FixedPoint(int64_t base, uint16_t precision) {
  const bool minus = base < 0;
  uint64_t magnitude = minus ? 0 - uint64_t(base) : uint64_t(base);
  unsigned p = precision;
  // Decimals over the limit are cut off, not rounded: 12345 at one above the limit is kept as 1234
  // at the limit.
  for (; p > L::kPrecisionLimit; --p) magnitude /= 10;
  word_ = Pack(minus, magnitude, p);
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
    // INT64_MAX ends in 7, so at a tenth of it a digit up to 7 still fits; beyond that the value
    // sticks at INT64_MAX.
    if (value < kTenthOfMax || (value == kTenthOfMax && digit <= unsigned(INT64_MAX % 10))) {
      value = value * 10 + digit;
    } else {
      value = uint64_t(INT64_MAX);
    }
  }
  return Pack(minus, value, precision);
}

// Reads at most a fixed count of characters, not up to a zero. A sign or point ahead of the tail
// has been cut away and has no effect.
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
  // Both ways are exact up to 10^22; above that their rounding can differ, so the two branches are
  // not interchangeable.
  if (L::kPowerByEights) {
    for (unsigned i = 0; i < precision / 8; ++i) power *= 1e8;
    for (unsigned i = 0; i < precision % 8; ++i) power *= 10;
  } else {
    power = DoublePower10(precision);
  }
  return double(Magnitude()) / power;
}

// size must be at least 1, since last reserves a byte for the zero; characters that do not fit are
// dropped.
template <class D, class L>
char* FixedPoint<D, L>::PutCut(char* buffer, size_t size) const {
  const uint64_t magnitude = Magnitude();
  const unsigned count = fixed_point_text::DigitCount(magnitude);
  const unsigned precision = Precision();
  const bool minus = IsMinus();
  char digits[20];
  fixed_point_text::WriteDigits(magnitude, digits + count, count);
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
      // 12345 with precision 2 gets its point at i = 3: "123.45".
      if (count - i == precision) put('.');
      put(first[i]);
    }
  } else {
    // 45 with precision 4 needs two zeros after the point: "0.0045".
    put('0');
    put('.');
    for (unsigned i = count; i < precision; ++i) put('0');
    for (unsigned i = 0; i < count; ++i) put(first[i]);
  }
  *out = 0;
  return buffer;
}

// Rewrites the precision bits alone, so the value changes: 123.45 set to precision 3 reads 12.345.
// ChangePrec rescales the magnitude instead.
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

// Can only lower the precision; other requests change nothing. Halves round away from zero: 12345
// taken from precision 2 to 1 gives (12345 + 5) / 10 = 1235, or 123.5.
template <class D, class L>
void FixedPoint<D, L>::ChangePrec(int16_t precision) {
  if (precision < 0 || unsigned(precision) >= Precision()) return;
  const double power = DoublePower10(Precision() - unsigned(precision));
  const uint64_t magnitude = TruncateMagnitude((double(Magnitude()) + power * 0.5) / power);
  // The sign stays, even on a magnitude rounded to 0.
  word_ = uint64_t(unsigned(precision)) << L::kPrecisionShift | (magnitude & kMagnitudeMask) << 1 |
          (word_ & 1);
}

// precision must not be below the number's own, as the unsigned difference would wrap. The product
// itself wraps modulo 2^64.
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
  // The raw product has lp + rp decimals; dividing by 10^smaller leaves the larger count. 1.5 *
  // 2.25 gives 15 / 10 * 225 = 337.5, cut to 3.37.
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
  // A zero divisor returns the dividend, brought to the larger precision.
  if (other.Magnitude() == 0) {
    result.word_ = Pack(IsMinus(), ScaledMagnitude(larger), larger);
    return result;
  }
  // The exponent is never negative because larger >= lp. 1.00 / 3 gives 100 / 3 * 10^0 = 33.3,
  // stored as 0.33.
  const double base = double(Magnitude()) / double(other.Magnitude()) * DoublePower10(rp + larger - lp);
  result.word_ = Pack(IsMinus() != other.IsMinus(), TruncateMagnitude(base), larger);
  return result;
}

template <class D, class L>
bool FixedPoint<D, L>::operator==(const D& other) const {
  // Signs come first, so a minus 0, which ChangePrec can leave, differs from a plain 0.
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
  // Among negative numbers the larger magnitude is the smaller value.
  return IsMinus() ? -by_magnitude : by_magnitude;
}

}  // namespace qor_base

// The member templates are defined in a source file, so a further number type needs its own line
// here to link.
template class qor_base::FixedPoint<PFloat, qor_base::PFloatLayout>;
template class qor_base::FixedPoint<VFloat, qor_base::VFloatLayout>;
