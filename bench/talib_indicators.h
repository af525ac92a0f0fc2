// TA-Lib's MACD and KDJ over the bars a formula benchmark hands in: the
// peers of the MACD and KDJ formulas. Only with QOR_BENCH_TALIB.
#pragma once

#ifdef QOR_BENCH_TALIB
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <ta_libc.h>
}

namespace qor_bench {

inline void TalibMacd(benchmark::State& state, const std::vector<double>& close) {
  TA_Initialize();
  const int n = static_cast<int>(close.size());
  std::vector<double> macd(close.size()), signal(close.size()), hist(close.size());
  for (auto _ : state) {
    int begin = 0, count = 0;
    TA_MACD(0, n - 1, close.data(), 12, 26, 9, &begin, &count, macd.data(), signal.data(), hist.data());
    benchmark::DoNotOptimize(hist[0]);
  }
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations() * n);
}

// Exponential smoothing of period 5 weighs each value by 1/3, as SMA(X,3,1).
inline void TalibKdj(benchmark::State& state, const std::vector<double>& high,
                     const std::vector<double>& low, const std::vector<double>& close) {
  TA_Initialize();
  const int n = static_cast<int>(close.size());
  std::vector<double> k(close.size()), d(close.size());
  for (auto _ : state) {
    int begin = 0, count = 0;
    TA_STOCH(0, n - 1, high.data(), low.data(), close.data(), 9, 5, TA_MAType_EMA, 5, TA_MAType_EMA,
             &begin, &count, k.data(), d.data());
    benchmark::DoNotOptimize(d[0]);
  }
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace qor_bench

#endif  // QOR_BENCH_TALIB
