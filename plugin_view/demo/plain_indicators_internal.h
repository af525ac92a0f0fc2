// MA, EMA, SMA and the window extremes computed plainly, with the formula
// runtime's conventions (NAN where a value is not yet defined; SMA seeded
// with its first valid input), to set beside what the formulas computed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace formula_demo {

using Values = std::vector<double>;

inline Values Ma(const Values& x, size_t n) {
  Values out(x.size(), NAN);
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += x[i];
    if (i >= n) sum -= x[i - n];
    if (i + 1 >= n) out[i] = sum / static_cast<double>(n);
  }
  return out;
}

inline Values Ema(const Values& x, double n) {
  Values out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * out[i - 1]) / (n + 1);
  return out;
}

inline Values Sma(const Values& x, double n, double m) {
  Values out(x.size(), NAN);
  size_t first = 0;
  while (first < x.size() && std::isnan(x[first])) ++first;
  if (first == x.size()) return out;
  double y = static_cast<float>(x[first]);
  out[first] = 0;
  for (size_t i = first + 1; i < x.size(); ++i) out[i] = y = (m * x[i] + (n - m) * y) / n;
  return out;
}

// The highest (or lowest) of the last n values, fewer at the start.
inline Values Extreme(const Values& x, size_t n, bool highest) {
  Values out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    for (size_t j = i + 1 > n ? i + 1 - n : 0; j <= i; ++j)
      v = highest ? std::max(v, x[j]) : std::min(v, x[j]);
    out[i] = v;
  }
  return out;
}

inline Values Combine(const Values& a, double ka, const Values& b, double kb) {
  Values out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = ka * a[i] + kb * b[i];
  return out;
}

struct Bars {
  std::vector<int> time;
  Values high, low, close;
};

// DIF, DEA, MACD.
inline std::vector<Values> Macd(const Bars& b, int s, int l, int m) {
  const Values dif = Combine(Ema(b.close, s), 1, Ema(b.close, l), -1);
  const Values dea = Ema(dif, m);
  return {dif, dea, Combine(dif, 2, dea, -2)};
}

// K, D, J.
inline std::vector<Values> Kdj(const Bars& b, size_t n, double m1, double m2) {
  const Values hh = Extreme(b.high, n, true), ll = Extreme(b.low, n, false);
  Values rsv(b.close.size());
  for (size_t i = 0; i < rsv.size(); ++i) {
    const double range = hh[i] - ll[i];
    rsv[i] = std::fabs(range) < 6e-08 ? 0.0 : (b.close[i] - ll[i]) / range * 100;
  }
  const Values k = Sma(rsv, m1, 1), d = Sma(k, m2, 1);
  return {k, d, Combine(k, 3, d, -2)};
}

}  // namespace formula_demo
