// The built-ins as generated code calls them: MA, EMA, HHV and LLV over
// 100,000 bars through LuaJIT's FFI (a result block per call, freed by the
// collector), against plain C loops of the same computation. And a formula
// written per bar (IF inside a FOR, with an MA and a COUNT of computed values
// the loop does not change) against its whole-series twin over 100,000 bars:
// the loop-invariant calls are computed once before the bar loop, so the
// per-bar form stays a small constant factor from the twin. And MA(X, 0),
// the mean from the first bar, over 40,000 bars against the running mean:
// one pass, not a window per bar. (The indicator
// formulas against their floors and TA-Lib: formula_indicators_bench.cpp.)
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/formula_ffi_call.h"
#include "bench/loaded_formula.h"
#include "formula/tests/formula_test_driver.h"
#include "formula/tests/test_series.h"

namespace {

constexpr int kWindowBars = 100000;
constexpr int kPerBarBars = 100000;
constexpr int kWindow = 20;
constexpr double kNone = DBL_MAX;

// The bars of the formula tests.
struct Bars {
  explicit Bars(int n) : open(n), high(n), low(n), close(n) {
    for (int i = 0; i < n; ++i) {
      close[i] = 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0;
      high[i] = close[i] + 1 + (i % 5) / 10.0;
      low[i] = close[i] - 1 - (i % 3) / 10.0;
      open[i] = close[i] + ((i % 7) - 3) / 10.0;
    }
  }
  std::vector<double> open, high, low, close;
};

const Bars& WindowBars() {
  static const Bars bars(kWindowBars);
  return bars;
}

void RunFfi(benchmark::State& state, const char* name) {
  // The series of the plain loops, filled in by the script.
  qor_bench::FfiCall call(name, 1, kWindowBars, kWindow,
                          "for i = 0, MAX_CYCLE - 1 do X.data[i] = 10 + ((i * 37) % 101) / 10.0 + (i % "
                          "1000) / 20.0 end");
  for (auto _ : state) benchmark::DoNotOptimize(call.Run());
  state.SetItemsProcessed(state.iterations() * kWindowBars);
}

// The plain loops: a fresh result per call, the same windows.
template <typename Fill>
void RunLoop(benchmark::State& state, Fill fill) {
  const std::vector<double>& x = WindowBars().close;
  const int n = static_cast<int>(x.size());
  for (auto _ : state) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * n));
    fill(x.data(), n, r);
    benchmark::DoNotOptimize(r[n - 1]);
    std::free(r);
  }
  state.SetItemsProcessed(state.iterations() * kWindowBars);
  state.SetLabel("floor");
}

void MaLoop(const double* x, int n, double* r) {
  for (int i = 0; i < n; ++i) {
    if (i + 1 < kWindow) {
      r[i] = kNone;
      continue;
    }
    double sum = 0;
    for (int j = i - kWindow + 1; j <= i; ++j) sum += x[j];
    r[i] = sum / kWindow;
  }
}
void EmaLoop(const double* x, int n, double* r) {
  double y = x[0];
  r[0] = y;
  for (int i = 1; i < n; ++i) r[i] = y = (2 * x[i] + (kWindow - 1) * y) / (kWindow + 1);
}
template <bool kHigh>
void ExtremeLoop(const double* x, int n, double* r) {
  for (int i = 0; i < n; ++i) {
    double v = x[i > kWindow - 1 ? i - kWindow + 1 : 0];
    for (int j = i > kWindow - 1 ? i - kWindow + 1 : 0; j <= i; ++j)
      v = kHigh ? (x[j] < v ? v : x[j]) : (x[j] > v ? v : x[j]);
    r[i] = v;
  }
}

// A translated formula run as the engine's runner runs it (the JIT compiler
// on, no hook: its loops look at the cancel cell): the calculation pass over the first `count` bars of
// the test reader, then Lua's collector.
class FormulaRun {
 public:
  FormulaRun(const std::string& formula, int count) {
    static const Bars bars(kPerBarBars);
    TestSeriesSet("600000", "open", bars.open.data(), count);
    TestSeriesSet("600000", "high", bars.high.data(), count);
    TestSeriesSet("600000", "low", bars.low.data(), count);
    TestSeriesSet("600000", "close", bars.close.data(), count);
    qor_formula_test::Translation t = qor_formula_test::Translate(formula);
    if (!t.ok) std::abort();
    driver_.Configure({"600000"}, "BENCH", t.script);
    std::vector<int32_t> times(count);
    for (int i = 0; i < count; ++i) times[i] = 1000000000 + i * 60;
    if (!driver_.Register(&t, times).empty()) std::abort();
    if (!loaded_.Load(driver_, t.script, count)) std::abort();
  }
  void Run() {
    if (!loaded_.Run()) std::abort();
  }

 private:
  qor_formula_test::FormulaTestDriver driver_;
  qor_bench::LoadedFormula loaded_;
};

const char kPerBar[] =
    "VARIABLE: I=0;\nX:=0;\n"
    "FOR I=1 TO 1 DO IF TCLOSE>TOPEN THEN X:=MA(TCLOSE-TOPEN,5)+COUNT(TCLOSE>TOPEN,10);\n"
    "A:X;";
const char kWholeSeries[] = "A: IF(TCLOSE>TOPEN, MA(TCLOSE-TOPEN,5)+COUNT(TCLOSE>TOPEN,10), 0);";

void PerBarFormula(benchmark::State& state, const char* formula) {
  FormulaRun run(formula, kPerBarBars);
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kPerBarBars);
  if (formula == kWholeSeries) state.SetLabel("complexity check");
}

constexpr int kFromFirstBars = 40000;

void MeanFromFirstFormula(benchmark::State& state) {
  FormulaRun run("A:MA(TCLOSE,0);", kFromFirstBars);
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kFromFirstBars);
}

void MeanFromFirstLoop(benchmark::State& state) {
  const std::vector<double>& x = WindowBars().close;
  for (auto _ : state) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * kFromFirstBars));
    double sum = 0;
    for (int i = 0; i < kFromFirstBars; ++i) r[i] = (sum += x[i]) / (i + 1);
    benchmark::DoNotOptimize(r[kFromFirstBars - 1]);
    std::free(r);
  }
  state.SetItemsProcessed(state.iterations() * kFromFirstBars);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK_CAPTURE(RunFfi, ma, "MA")->Name("ma/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, ma, &MaLoop)->Name("ma/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, ema, "EMA")->Name("ema/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, ema, &EmaLoop)->Name("ema/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, hhv, "HHV")->Name("hhv/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, hhv, &ExtremeLoop<true>)->Name("hhv/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, llv, "LLV")->Name("llv/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, llv, &ExtremeLoop<false>)->Name("llv/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PerBarFormula, per_bar, kPerBar)
    ->Name("per_bar_formula/qor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PerBarFormula, whole_series, kWholeSeries)
    ->Name("per_bar_formula/whole_series_twin")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MeanFromFirstFormula)->Name("ma_from_first/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(MeanFromFirstLoop)->Name("ma_from_first/floor")->Unit(benchmark::kMillisecond);
