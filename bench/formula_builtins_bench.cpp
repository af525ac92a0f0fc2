// The built-ins as generated code calls them: MA, EMA, HHV and LLV over
// 100,000 bars through LuaJIT's FFI (a result block per call, freed by the
// collector), against plain C loops of the same computation; and the MACD and
// KDJ formulas translated and run over 1,000,000 bars from the test reader,
// against TA-Lib's TA_MACD and TA_STOCH and, for MACD, the floor: one C pass
// over the three EMAs with precomputed smoothing factors. And a formula
// written per bar (IF inside a FOR, with an MA and a COUNT of computed values
// the loop does not change) against its whole-series twin over 100,000 bars:
// the loop-invariant calls are computed once before the bar loop, so the
// per-bar form stays a small constant factor from the twin.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/formula_ffi_call.h"
#include "bench/loaded_formula.h"
#include "bench/talib_indicators.h"
#include "formula/tests/formula_test_driver.h"
#include "formula/tests/test_series.h"

namespace {

constexpr int kWindowBars = 100000;
constexpr int kFormulaBars = 1000000;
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

void SameAllocatorPolicy();

void RunFfi(benchmark::State& state, const char* name) {
  SameAllocatorPolicy();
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
  SameAllocatorPolicy();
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

// A translated formula run as the runner runs it: the calculation pass over
// the first `count` bars of the test reader, then Lua's collector.
class FormulaRun {
 public:
  FormulaRun(const std::string& formula, int count) {
    static const Bars bars(kFormulaBars);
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

const char kMacd[] = "DIF:EMA(TCLOSE,12)-EMA(TCLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n";
const char kKdj[] =
    "RSV:=(TCLOSE-LLV(TLOW,9))/(HHV(THIGH,9)-LLV(TLOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\n"
    "J:3*K-2*D;\n";

// The allocator as a running product has it: glibc raises its mapping and
// trim thresholds the first time a large block is freed, so the first case of
// a fresh process would pay a fresh mapping for every large block that later
// cases take from the heap. One such block freed first puts every case in
// that state; no allocator setting changes.
void SameAllocatorPolicy() {
  static const bool warmed = [] {
    void* block = std::malloc(16 << 20);
    benchmark::DoNotOptimize(block);
    std::free(block);
    return true;
  }();
  (void)warmed;
}

void FormulaQor(benchmark::State& state, const char* formula) {
  SameAllocatorPolicy();
  FormulaRun run(formula, kFormulaBars);
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}

const char kPerBar[] =
    "VARIABLE: I=0;\nX:=0;\n"
    "FOR I=1 TO 1 DO IF TCLOSE>TOPEN THEN X:=MA(TCLOSE-TOPEN,5)+COUNT(TCLOSE>TOPEN,10);\n"
    "A:X;";
const char kWholeSeries[] = "A: IF(TCLOSE>TOPEN, MA(TCLOSE-TOPEN,5)+COUNT(TCLOSE>TOPEN,10), 0);";

void PerBarFormula(benchmark::State& state, const char* formula) {
  SameAllocatorPolicy();
  FormulaRun run(formula, kPerBarBars);
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kPerBarBars);
  if (formula == kWholeSeries) state.SetLabel("complexity check");
}

const Bars& FormulaBars() {
  static const Bars bars(kFormulaBars);
  return bars;
}

void MacdFloor(benchmark::State& state) {
  SameAllocatorPolicy();
  const std::vector<double>& c = FormulaBars().close;
  const int n = kFormulaBars;
  std::vector<double> dif(n), dea(n), macd(n);
  const double a12 = 2.0 / 13, a26 = 2.0 / 27, a9 = 2.0 / 10;
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(macd[n - 1]);
  }
  state.SetLabel("floor");
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}

// The floor again with EMA's division as the built-in computes it, for
// results equal to the last bit: where the time between floor and ours goes.
void MacdFloorDivision(benchmark::State& state) {
  SameAllocatorPolicy();
  const std::vector<double>& c = FormulaBars().close;
  const int n = kFormulaBars;
  std::vector<double> dif(n), dea(n), macd(n);
  for (auto _ : state) {
    double e12 = c[0], e26 = c[0], d = 0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        e12 = (2 * c[i] + 11 * e12) / 13;
        e26 = (2 * c[i] + 25 * e26) / 27;
      }
      const double f = e12 - e26;
      d = i == 0 ? f : (2 * f + 8 * d) / 10;
      dif[i] = f;
      dea[i] = d;
      macd[i] = (f - d) * 2;
    }
    benchmark::DoNotOptimize(macd[n - 1]);
  }
  state.SetLabel("floor");
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}

#ifdef QOR_BENCH_TALIB
void MacdTalib(benchmark::State& state) {
  SameAllocatorPolicy();
  qor_bench::TalibMacd(state, FormulaBars().close);
}

void KdjTalib(benchmark::State& state) {
  SameAllocatorPolicy();
  const Bars& b = FormulaBars();
  qor_bench::TalibKdj(state, b.high, b.low, b.close);
}
#endif

}  // namespace

BENCHMARK_CAPTURE(RunFfi, ma, "MA")->Name("ma/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, ma, &MaLoop)->Name("ma/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, ema, "EMA")->Name("ema/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, ema, &EmaLoop)->Name("ema/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, hhv, "HHV")->Name("hhv/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, hhv, &ExtremeLoop<true>)->Name("hhv/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, llv, "LLV")->Name("llv/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, llv, &ExtremeLoop<false>)->Name("llv/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FormulaQor, macd, kMacd)->Name("macd/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(MacdFloor)->Name("macd/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(MacdFloorDivision)->Name("macd/floor_division")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormulaQor, kdj, kKdj)->Name("kdj/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PerBarFormula, per_bar, kPerBar)
    ->Name("per_bar_formula/qor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PerBarFormula, whole_series, kWholeSeries)
    ->Name("per_bar_formula/whole_series_twin")
    ->Unit(benchmark::kMillisecond);
#ifdef QOR_BENCH_TALIB
BENCHMARK(MacdTalib)->Name("macd/talib")->Unit(benchmark::kMillisecond);
BENCHMARK(KdjTalib)->Name("kdj/talib")->Unit(benchmark::kMillisecond);
#endif
