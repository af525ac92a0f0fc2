// STD, COVAR and SLOPE over 100,000 bars through LuaJIT's FFI (a result block
// per call, freed by the collector), against plain C loops of the same window
// sums into a fresh result; and the BOLL formula translated and run over
// 1,000,000 bars handed in as a chart hands them, against TA-Lib's TA_BBANDS
// (a 20-bar average and two bands of two deviations; TA-Lib's deviation
// divides by n, STD by n - 1, the same work).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "bench/formula_ffi_call.h"
#include "formula/runtime/data_center.h"
#include "formula/tests/formula_test_driver.h"

#ifdef QOR_BENCH_TALIB
extern "C" {
#include <ta_libc.h>
}
#endif

namespace {

constexpr int kWindowBars = 100000;
constexpr int kFormulaBars = 1000000;
constexpr int kWindow = 20;
constexpr double kNone = DBL_MAX;

double CloseAt(int i) { return 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0; }
double OtherAt(int i) { return 20 + ((i * 53) % 89) / 10.0 - (i % 700) / 30.0; }

const std::vector<double>& Series(double (*at)(int)) {
  static std::vector<double> close, other;
  std::vector<double>& s = at == &CloseAt ? close : other;
  if (s.empty())
    for (int i = 0; i < kWindowBars; ++i) s.push_back(at(i));
  return s;
}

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

void RunFfi(benchmark::State& state, const char* name, bool two) {
  SameAllocatorPolicy();
  qor_bench::FfiCall call(name, two ? 2 : 1, kWindowBars, kWindow,
                          "for i = 0, MAX_CYCLE - 1 do\n"
                          "  X.data[i] = 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0\n"
                          "  Y.data[i] = 20 + ((i * 53) % 89) / 10.0 - (i % 700) / 30.0\n"
                          "end");
  for (auto _ : state) benchmark::DoNotOptimize(call.Run());
  state.SetItemsProcessed(state.iterations() * kWindowBars);
}

// The plain loops: a fresh result per call, the same windows and sums.
template <typename Fill>
void RunLoop(benchmark::State& state, Fill fill) {
  SameAllocatorPolicy();
  const std::vector<double>& x = Series(&CloseAt);
  const std::vector<double>& y = Series(&OtherAt);
  const int n = kWindowBars;
  for (auto _ : state) {
    auto* r = static_cast<double*>(std::malloc(sizeof(double) * n));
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
  return s_tx / s_tt;
}

double BarClose(int i) { return static_cast<float>(CloseAt(i % kWindowBars) + i / 100000); }

// The BOLL formula over bars handed in as a chart hands them: the calculation
// pass of the translated formula, then Lua's collector.
class BollRun {
 public:
  BollRun() {
    qor_formula::DataCenter::SetProxy(0);
    if (!qor_formula::DataCenter::GetInstance()->Init()) std::abort();
    table_t* rows = table_create("time:i;close:f", kFormulaBars, "");
    std::vector<int32_t> times(kFormulaBars);
    for (int i = 0; i < kFormulaBars; ++i) {
      times[i] = 1000000000 + i * 60;
      table_set_int(rows, i, 0, times[i]);
      table_set_float(rows, i, 1, static_cast<float>(BarClose(i)));
    }
    table_t* top = table_create("obj:32c;data:t", 1, "");
    table_set_table_raw(top, 0, 1, rows);
    qor_formula::DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, top, false, -1);
    table_destory(top);
    qor_formula_test::Translation t = qor_formula_test::Translate(
        "MID:MA(CLOSE,20);\nUPPER:MID+2*STD(CLOSE,20);\nLOWER:MID-2*STD(CLOSE,20);\n");
    if (!t.ok) std::abort();
    driver_.Configure({"600000"}, "BOLL", t.script);
    if (!driver_.Register(&t, times).empty()) std::abort();
    lua_State* s = driver_.state;
    lua_pushlightuserdata(s, driver_.env);
    lua_setglobal(s, "__QOR_FENV");
    lua_pushinteger(s, kFormulaBars);
    lua_setglobal(s, "MAX_CYCLE");
    if (luaL_loadbuffer(s, t.script.data(), t.script.size(), "formula") != 0) std::abort();
    chunk_ = luaL_ref(s, LUA_REGISTRYINDEX);
  }
  ~BollRun() { qor_formula::DataCenter::GetInstance()->UnInit(); }
  void Run() {
    lua_State* s = driver_.state;
    driver_.env->ResetCurrentObject();
    driver_.env->NextObject();
    lua_rawgeti(s, LUA_REGISTRYINDEX, chunk_);
    if (lua_pcall(s, 0, 0, 0) != 0) std::abort();
    lua_gc(s, LUA_GCCOLLECT, 0);
  }

 private:
  qor_formula_test::FormulaTestDriver driver_;
  int chunk_ = LUA_NOREF;
};

void BollQor(benchmark::State& state) {
  SameAllocatorPolicy();
  BollRun run;
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}

#ifdef QOR_BENCH_TALIB
void BollTalib(benchmark::State& state) {
  SameAllocatorPolicy();
  TA_Initialize();
  std::vector<double> close(kFormulaBars), upper(kFormulaBars), middle(kFormulaBars), lower(kFormulaBars);
  for (int i = 0; i < kFormulaBars; ++i) close[i] = BarClose(i);
  for (auto _ : state) {
    int begin = 0, count = 0;
    TA_BBANDS(0, kFormulaBars - 1, close.data(), 20, 2, 2, TA_MAType_SMA, &begin, &count, upper.data(),
              middle.data(), lower.data());
    benchmark::DoNotOptimize(lower[0]);
  }
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}
#endif

}  // namespace

BENCHMARK_CAPTURE(RunFfi, std, "STD", false)->Name("std/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, std, &StdWindow)->Name("std/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, covar, "COVAR", true)->Name("covar/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, covar, &CovarWindow)->Name("covar/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFfi, slope, "SLOPE", false)->Name("slope/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunLoop, slope, &SlopeWindow)->Name("slope/c_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(BollQor)->Name("boll/qor")->Unit(benchmark::kMillisecond);
#ifdef QOR_BENCH_TALIB
BENCHMARK(BollTalib)->Name("boll/talib")->Unit(benchmark::kMillisecond);
#endif
