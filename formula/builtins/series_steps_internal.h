// The arithmetic of one bar of the recursive averages and the moving
// windows, shared by the series graph and the built-ins' other paths (series
// periods, single-bar calls), so that every path gives the same numbers.
//
// Each form is at least as accurate as the plain one the built-ins state:
// - EMA and SMA compute their stated quotient as stated, each product, the
//   numerator and the quotient rounded in turn, with the stated integer
//   coefficients (a rounded factor such as 2/13 would carry its own error
//   into every value after a large one).
// - Window sums are kept with their rounding errors (a compensated sum), so
//   a window's sum is its exact sum to well below a unit in the last place,
//   whatever came and went before it; MA and SUM round that sum once, the
//   dispersion uses the two sums in the stated formula.
// - Values that are not finite or near the largest double (the invalid value
//   among them) stay out of the compensated sums; a window holding one is
//   summed as stated, in order.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qor_formula::series {

constexpr double kInv = DBL_MAX;

// The exact sum of a and b is s + e.
inline void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

inline bool IsFinite(double v) { return v - v == 0; }

// A value a compensated sum keeps exactly: finite and far from overflowing
// (the invalid value is not).
inline bool IsSummable(double v) { return std::fabs(v) < 0x1p1000; }

// x rounded to a float and widened back; beyond the float range, the
// infinity of its sign, as the rounding gives.
inline double SinglePrecision(double x) {
  if (x > FLT_MAX) return std::numeric_limits<double>::infinity();
  if (x < -FLT_MAX) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(static_cast<float>(x));
}

// One step of EMA with period n (truncated), or of SMA with n and m: the
// stated y' = (c1 x + c2 y) / d, with c1 = 2, c2 = n - 1, d = n + 1 for EMA
// and c1 = m, c2 = n - m, d = n for SMA.
struct Recursion {
  enum Mode : uint8_t { kHold, kStep };
  Mode mode = kHold;
  double c1 = 0, c2 = 0, d = 1;

  static Recursion Ema(int32_t n) {
    Recursion r;
    if (n >= 1) r.Set(2.0, n - 1.0, n + 1.0);
    return r;
  }
  static Recursion Sma(double n, double m) {
    Recursion r;
    if (0 < m && m <= n) r.Set(m, n - m, n);
    return r;
  }

  double Stated(double y, double x) const { return (c1 * x + c2 * y) / d; }

  double Step(double y, double x) const { return mode == kHold ? y : Stated(y, x); }

 private:
  void Set(double a, double b, double c) {
    mode = kStep;
    c1 = a;
    c2 = b;
    d = c;
  }
};

// The dispersion of a window of n values from their sums.
enum class Spread : uint8_t { kStd, kStdp, kVar, kVarp };

inline double SpreadOf(double sum, double sum_sq, double n, Spread mode) {
  const double divisor = (mode == Spread::kStd || mode == Spread::kVar) ? n * (n - 1) : n * n;
  const double value = std::fabs(n * sum_sq - sum * sum) / divisor;
  return (mode == Spread::kStd || mode == Spread::kStdp) ? std::sqrt(value) : value;
}

// A compensated sum of the summable values added and removed, with a count
// of the others.
struct WindowSum {
  double hi = 0, lo = 0;
  int32_t others = 0;

  void Add(double v) {
    if (!IsSummable(v)) {
      ++others;
      return;
    }
    double e;
    TwoSum(hi, v, hi, e);
    lo += e;
  }
  void Remove(double v) {
    if (!IsSummable(v)) {
      --others;
      return;
    }
    double e;
    TwoSum(hi, -v, hi, e);
    lo += e;
  }
  double Value() const { return hi + lo; }
};

// The sum of the window x[from .. to] (of its squares when `squares`) as the
// sliding WindowSum gives it: exact before its one rounding, so a function
// of the window's values alone. `others` counts the values it cannot keep
// exactly (IsSummable), which it leaves out.
inline double WindowSumOf(const double* x, int64_t from, int64_t to, bool squares, int32_t& others) {
  WindowSum sum;
  for (int64_t j = from; j <= to; ++j) sum.Add(squares && IsSummable(x[j]) ? x[j] * x[j] : x[j]);
  others = sum.others;
  return sum.Value();
}

// The sum of x[from .. to] in order, as stated.
inline double PlainSum(const double* x, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t j = from; j <= to; ++j) sum += x[j];
  return sum;
}

// The stated dispersion of x[from .. to]: the invalid value when the window
// holds one, else from the plain sums.
inline double PlainSpread(const double* x, int64_t from, int64_t to, Spread mode) {
  double sum = 0, sum_sq = 0;
  for (int64_t j = from; j <= to; ++j) {
    if (x[j] == kInv) return kInv;
    sum += x[j];
    sum_sq += x[j] * x[j];
  }
  return SpreadOf(sum, sum_sq, static_cast<double>(to - from + 1), mode);
}

}  // namespace qor_formula::series
