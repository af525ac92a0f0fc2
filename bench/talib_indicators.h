// TA-Lib's MACD, stochastic, Bollinger bands and parabolic SAR over the bars
// a formula benchmark hands in: the peers of the MACD, KDJ, BOLL and SAR
// formulas. Only with QOR_BENCH_TALIB.
#pragma once

#ifdef QOR_BENCH_TALIB
#include <vector>

extern "C" {
#include <ta_libc.h>
}

namespace qor_bench {

// The output arrays of one indicator, kept between calls.
struct TalibOut {
  explicit TalibOut(size_t n) : a(n), b(n), c(n) {}
  std::vector<double> a, b, c;
};

inline void TalibMacd(const std::vector<double>& close, TalibOut& out) {
  int begin = 0, count = 0;
  TA_MACD(0, static_cast<int>(close.size()) - 1, close.data(), 12, 26, 9, &begin, &count, out.a.data(),
          out.b.data(), out.c.data());
}

// Exponential smoothing of period 5 weighs each value by 1/3, as SMA(X,3,1).
inline void TalibKdj(const std::vector<double>& high, const std::vector<double>& low,
                     const std::vector<double>& close, TalibOut& out) {
  int begin = 0, count = 0;
  TA_STOCH(0, static_cast<int>(close.size()) - 1, high.data(), low.data(), close.data(), 9, 5,
           TA_MAType_EMA, 5, TA_MAType_EMA, &begin, &count, out.a.data(), out.b.data());
}

// A 20-bar average and two bands of two deviations (TA-Lib's deviation
// divides by n, STD by n - 1: the same work).
inline void TalibBoll(const std::vector<double>& close, TalibOut& out) {
  int begin = 0, count = 0;
  TA_BBANDS(0, static_cast<int>(close.size()) - 1, close.data(), 20, 2, 2, TA_MAType_SMA, &begin, &count,
            out.a.data(), out.b.data(), out.c.data());
}

// Step 0.02 and limit 0.2: a different rule over the same highs and lows.
inline void TalibSar(const std::vector<double>& high, const std::vector<double>& low, TalibOut& out) {
  int begin = 0, count = 0;
  TA_SAR(0, static_cast<int>(high.size()) - 1, high.data(), low.data(), 0.02, 0.2, &begin, &count,
         out.a.data());
}

}  // namespace qor_bench

#endif  // QOR_BENCH_TALIB
