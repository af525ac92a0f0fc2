/*
 * Turns C strings into numbers with the C library's strto functions and compares floating-point
 * values within 1e-6. The readers return false on null and leave out untouched; otherwise they
 * store what was read and report whether reading stopped at the terminating zero. CompareF and
 * CheckRange rest on the shared templates CompareWithin and InRange.
 */
#include "base/time/numeral.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace qor_base {
namespace {

constexpr double kTolerance = 1e-6;
constexpr float kToleranceF = 1e-6f;

template <class T>
int CompareWithin(T difference, T tolerance) {
  if (-tolerance < difference && difference < tolerance) return 0;
  return difference > 0 ? 1 : -1;
}

// With the upper bound excluded, value must lie at least the tolerance below high: for a double
// and high 10, 9.9999995 fails. With it included, 10.0000005 still passes.
template <class T>
bool InRange(T value, T low, T high, IntervalTypes::EnumType type, T tolerance) {
  if (value - low < -tolerance) return false;
  const int upper = CompareWithin(T(value - high), tolerance);
  return type == IntervalTypes::kUpperExcluded ? upper == -1 : upper != 1;
}

}  // namespace

bool numeral::ToDouble(const char* text, double& out) {
  if (!text) return false;
  char* end = nullptr;
  out = std::strtod(text, &end);
  return *end == 0;
}

bool numeral::ToInt(const char* text, int& out) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  // A 32-bit long saturates where a 64-bit one would go on.
  out = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int(v));
  return *end == 0;
}

bool numeral::ToHex(const char* text, unsigned int& out) {
  if (!text) return false;
  if (*text == '0') ++text;
  if (*text == 'x') ++text;
  // strtoull skips leading white space and negates after a minus, so the sign is looked for the
  // same way to undo that: "-1" comes back as 2^64 - 1, has magnitude 1 and ends as 0xFFFFFFFF.
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool minus = *p == '-';
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 16);
  // As a 32-bit unsigned long: too large saturates, a negated value wraps in 32 bits.
  const unsigned long long magnitude = minus ? 0 - v : v;
  if (errno == ERANGE || magnitude > UINT32_MAX)
    out = UINT32_MAX;
  else
    out = minus ? 0u - unsigned(magnitude) : unsigned(magnitude);
  return *end == 0;
}

bool numeral::FloatEqul(double a, double b) {
  const double d = a - b;
  return -kTolerance <= d && d <= kTolerance;
}

int numeral::CompareF(float lhs, float rhs) { return CompareWithin(float(lhs - rhs), kToleranceF); }

int numeral::CompareF(double lhs, double rhs) { return CompareWithin(lhs - rhs, kTolerance); }

bool numeral::CheckRange(float value, float low, float high, IntervalTypes::EnumType type) {
  return InRange(value, low, high, type, kToleranceF);
}

bool numeral::CheckRange(double value, double low, double high, IntervalTypes::EnumType type) {
  return InRange(value, low, high, type, kTolerance);
}

}  // namespace qor_base
