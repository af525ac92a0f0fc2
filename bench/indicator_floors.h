// The plain-C floors of the indicator benchmarks: MACD(12,26,9), KDJ(9,3,3),
// BOLL(20,2) and SAR(4,2,20) each in one pass over the bars, writing the
// outputs the formulas write (DBL_MAX where a formula leaves a bar invalid).
// They are the loops a C programmer writes, with no code of ours in them:
// precomputed smoothing factors, the highest and lowest of a window found by
// scanning it, the Bollinger sums slid along the bars, and the
// stop-and-reverse recursion in single precision as its rule states.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace qor_bench {

constexpr double kFloorNone = DBL_MAX;

struct MacdLines {
  std::vector<double> dif, dea, macd;
};

inline void MacdFloor(const double* c, int n, MacdLines& out) {
  out.dif.resize(n), out.dea.resize(n), out.macd.resize(n);
  double* dif = out.dif.data();
  double* dea = out.dea.data();
  double* macd = out.macd.data();
  const double a12 = 2.0 / 13, a26 = 2.0 / 27, a9 = 2.0 / 10;
  double e12 = c[0], e26 = c[0], d = 0;
  for (int i = 0; i < n; ++i) {
    e12 += a12 * (c[i] - e12);
    e26 += a26 * (c[i] - e26);
    const double f = e12 - e26;
    d = i == 0 ? f : d + a9 * (f - d);
    dif[i] = f;
    dea[i] = d;
    macd[i] = (f - d) * 2;
  }
}

struct KdjLines {
  std::vector<double> k, d, j;
};

// RSV over the 9 bars up to each bar (fewer at the start), a divisor within
// 6e-08 of zero giving 0; K and D smoothed by 1/3 from a single-precision
// seed, their first bar 0.
inline void KdjFloor(const double* h, const double* l, const double* c, int n, KdjLines& out) {
  out.k.resize(n), out.d.resize(n), out.j.resize(n);
  double* k = out.k.data();
  double* d = out.d.data();
  double* j = out.j.data();
  const double third = 1.0 / 3;
  double yk = 0, yd = 0;
  for (int i = 0; i < n; ++i) {
    double hh = h[i], ll = l[i];
    for (int b = std::max(0, i - 8); b < i; ++b) {
      hh = std::max(hh, h[b]);
      ll = std::min(ll, l[b]);
    }
    const double range = hh - ll;
    const double rsv = (std::fabs(range) < 6e-08 ? 0.0 : (c[i] - ll) / range) * 100;
    if (i == 0) {
      yk = static_cast<float>(rsv);
      k[0] = d[0] = j[0] = 0;
      continue;
    }
    yk += (rsv - yk) * third;
    yd += (yk - yd) * third;
    k[i] = yk;
    d[i] = yd;
    j[i] = 3 * yk - 2 * yd;
  }
}

struct BollLines {
  std::vector<double> mid, upper, lower;
};

inline void BollFloor(const double* c, int n, BollLines& out) {
  out.mid.assign(n, kFloorNone), out.upper.assign(n, kFloorNone), out.lower.assign(n, kFloorNone);
  double* mid = out.mid.data();
  double* upper = out.upper.data();
  double* lower = out.lower.data();
  constexpr int kN = 20;
  double sum = 0, sum_sq = 0;
  for (int i = 0; i < n; ++i) {
    sum += c[i];
    sum_sq += c[i] * c[i];
    if (i >= kN) {
      sum -= c[i - kN];
      sum_sq -= c[i - kN] * c[i - kN];
    }
    if (i < kN - 1) continue;
    const double m = sum / kN;
    const double sd = std::sqrt(std::fabs(kN * sum_sq - sum * sum) / (kN * (kN - 1)));
    mid[i] = m;
    upper[i] = m + 2 * sd;
    lower[i] = m - 2 * sd;
  }
}

// SAR(n, s, m): from bar n on, the extremes of the n bars before each bar, a
// reversal at a bar taking effect at the next.
inline void SarFloor(const double* h, const double* l, int count, int n, float s, float m,
                     std::vector<double>& out) {
  out.assign(count, kFloorNone);
  if (count < 2) return;
  bool up = !(h[1] + l[1] < h[0] + l[0]);
  float sar = 0, af = s;
  bool pending = true;
  for (int j = n; j < count; ++j) {
    float hh = 0, ll = 1e11f;
    for (int k = j - n; k < j; ++k) {
      if (h[k] > hh) hh = static_cast<float>(h[k]);
      if (l[k] < ll) ll = static_cast<float>(l[k]);
    }
    if (pending) {
      af = s;
      up = !up;
      sar = up ? ll : hh;
      pending = false;
    } else if (up) {
      if (h[j] > hh && !((af += s) < m)) af = m;
      sar = sar + af * (hh - sar) / 100.0f;
      pending = l[j] < sar;
    } else {
      if (l[j] < ll && !((af += s) < m)) af = m;
      sar = sar + af * (ll - sar) / 100.0f;
      pending = h[j] > sar;
    }
    out[j] = sar;
  }
}

}  // namespace qor_bench
