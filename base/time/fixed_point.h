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

#include "qor_base_export.h"

namespace qor_base {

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
  char* GetStrValue(char* buffer, size_t size) const;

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
  static uint64_t FromText(const char* text);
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
