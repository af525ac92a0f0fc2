// STD, COVAR and SLOPE over 100,000 bars through LuaJIT's FFI (a result block
// per call, freed by the collector), against plain C loops of the same window
// sums into a fresh result. (The BOLL formula against its floor and TA-Lib:
// formula_indicators_bench.cpp.)
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/formula_ffi_call.h"

namespace {

// Times three rolling-window statistics two ways and reports both in bars per second. RunFfi
// builds a Lua state once, outside the timed loop, and then calls one built-in per iteration.
// RunLoop slides a window over cached inputs and hands each window's start to a fill function.
// Both sides use the same two generated series, so the rates are comparable.
constexpr int kWindowBars = 100000;
constexpr int kWindow = 20;
constexpr double kNone = DBL_MAX;

double CloseAt(int i) { return 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0; }
double OtherAt(int i) { return 20 + ((i * 53) % 89) / 10.0 - (i % 700) / 30.0; }

// Supports just two generators: any function other than CloseAt shares the second vector, which
// keeps the values of whichever call filled it first.
const std::vector<double>& Series(double (*at)(int)) {
  static std::vector<double> close, other;
  std::vector<double>& s = at == &CloseAt ? close : other;
  if (s.empty())
    for (int i = 0; i < kWindowBars; ++i) s.push_back(at(i));
  return s;
}

void RunFfi(benchmark::State& state, const char* name, bool two) {
  // The Lua text repeats the formulas of CloseAt and OtherAt; change them together or the two
  // sides measure different data.
  qor_bench::FfiCall call(name, two ? 2 : 1, kWindowBars, kWindow,
                          "for i = 0, MAX_CYCLE - 1 do\n"
                          "  X.data[i] = 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0\n"
                          "  Y.data[i] = 20 + ((i * 53) % 89) / 10.0 - (i % 700) / 30.0\n"
                          "end");
  // Run ends with a full Lua collection, so the timing includes freeing the result block.
  for (auto _ : state) benchmark::DoNotOptimize(call.Run());
  state.SetItemsProcessed(state.iterations() * kWindowBars);
}

// The plain loops: a fresh result per call, the same windows and sums.
template <typename Fill>
void RunLoop(benchmark::State& state, Fill fill) {
  const std::vector<double>& x = Series(&CloseAt);
  const std::vector<double>& y = Series(&OtherAt);
  const int n = kWindowBars;
  for (auto _ : state) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * n));
    // The first 19 bars lack a full window; bar 19 is the first, reading inputs 0 to 19.
    for (int i = 0; i < kWindow - 1; ++i) r[i] = kNone;
    for (int i = kWindow - 1; i < n; ++i)
      r[i] = fill(x.data() + i - kWindow + 1, y.data() + i - kWindow + 1);
    benchmark::DoNotOptimize(r[n - 1]);
    std::free(r);
  }
  state.SetItemsProcessed(state.iterations() * kWindowBars);
  state.SetLabel("floor");
}

double StdWindow(const double* x, const double*) {
  double sum = 0, sum_sq = 0;
  for (int k = 0; k < kWindow; ++k) {
    sum += x[k];
    sum_sq += x[k] * x[k];
  }
  const double n = kWindow;
  // Sample deviation: inputs 1 to 20 give sqrt((20 * 2870 - 210 * 210) / 380), about 5.92. On a
  // flat window rounding can push the difference below zero, and fabs keeps sqrt from returning
  // NaN.
  return std::sqrt(std::fabs(n * sum_sq - sum * sum) / (n * (n - 1)));
}

double CovarWindow(const double* x, const double* y) {
  double sum_x = 0, sum_y = 0;
  for (int k = 0; k < kWindow; ++k) {
    sum_x += x[k];
    sum_y += y[k];
  }
  const double mean_x = sum_x / kWindow, mean_y = sum_y / kWindow;
  double sxy = 0;
  for (int k = 0; k < kWindow; ++k) sxy += (x[k] - mean_x) * (y[k] - mean_y);
  // Divides by 20, the population form, unlike the n - 1 in StdWindow.
  return sxy / kWindow;
}

double SlopeWindow(const double* x, const double*) {
  double sum = 0;
  for (int k = 0; k < kWindow; ++k) sum += x[k];
  const double mean = sum / kWindow, t_mean = (kWindow - 1) / 2.0;
  double s_tx = 0, s_tt = 0;
  for (int k = 0; k < kWindow; ++k) {
    s_tx += (k - t_mean) * (x[k] - mean);
    s_tt += (k - t_mean) * (k - t_mean);
  }
  // Least-squares slope per bar; positions 0 to 19 centre on 9.5, so s_tt is 665, never zero.
  return s_tx / s_tt;
}

}  // namespace

BENCHMARK_CAPTURE(RunFfi, std, "STD", false)->Name("std/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, std, &StdWindow)->Name("std/c_loop")->Unit(benchmark::kMicrosecond);
// The flag must be true here, since it declares and passes Y as well as X.
BENCHMARK_CAPTURE(RunFfi, covar, "COVAR", true)->Name("covar/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, covar, &CovarWindow)->Name("covar/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, slope, "SLOPE", false)->Name("slope/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, slope, &SlopeWindow)->Name("slope/c_loop")->Unit(benchmark::kMicrosecond);
