// SAR(4, 2, 20) and ZIG(3, 5, 0) over 10,000 and 100,000 bars in the data
// center's cache, called as generated code calls them (whole series into a
// result block that starts invalid), against TA-Lib's TA_SAR (step 0.02,
// limit 0.2: a different rule over the same highs and lows), a linear zigzag
// pass written here over the same closes, and the floor: the bare copy of the
// bars the built-ins read. Growth beyond linear shows in the ratios of the
// two sizes.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "formula/builtins/bar_functions.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/swing_functions.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

#ifdef QOR_BENCH_TALIB
extern "C" {
#include <ta_libc.h>
}
#endif

namespace {

struct Bars {
  std::vector<double> open, high, low, close;
};

// A random walk with swings of a few percent.
Bars MakeBars(int n) {
  Bars b;
  uint32_t seed = 12345;
  double c = 50;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    c += static_cast<double>(static_cast<int>((seed >> 8) % 201) - 100) / 64.0;
    if (c < 5) c = 5 + (seed % 7);
    const float close = static_cast<float>(c);
    b.close.push_back(close);
    b.high.push_back(static_cast<float>(c + 0.5 + (i % 4) / 8.0));
    b.low.push_back(static_cast<float>(c - 0.5 - (i % 3) / 8.0));
    b.open.push_back(static_cast<float>(c + ((i % 5) - 2) / 4.0));
  }
  return b;
}

void Reset(MemBlock* result) { FillMem(result, DBL_MAX); }

// An environment on an object whose n bars, a minute apart, are cached.
struct Cached {
  qor_formula::Environment* env = nullptr;
  Bars bars;
};

Cached& CachedBars(int n) {
  static std::map<int, Cached> all;
  Cached& c = all[n];
  if (c.env) return c;
  static const bool ready = [] {
    qor_formula::DataCenter::SetProxy(0);
    return qor_formula::DataCenter::GetInstance()->Init();
  }();
  (void)ready;
  c.bars = MakeBars(n);
  const std::string object = "BENCH" + std::to_string(n);
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", n, "");
  for (int i = 0; i < n; ++i) {
    table_set_int(rows, i, 0, 100000000 + 60 * i);
    table_set_float(rows, i, 1, static_cast<float>(c.bars.open[i]));
    table_set_float(rows, i, 2, static_cast<float>(c.bars.high[i]));
    table_set_float(rows, i, 3, static_cast<float>(c.bars.low[i]));
    table_set_float(rows, i, 4, static_cast<float>(c.bars.close[i]));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter::GetInstance()->SetData(4001, object.c_str(), kPeriodDay, top, false, -1);
  table_destory(top);
  c.env = qor_formula::Environment::NewInstace();
  c.env->SetObjects({object});
  c.env->SetPeriod(kPeriodDay);
  c.env->SetCycle(-1, -1);
  c.env->first_run = false;
  for (int i = 0; i < n; ++i) c.env->cycle_times.push_back(100000000 + 60 * i);
  // Every bar is cached and read.
  MemBlock* high = HIGH(c.env);
  if (!high || qor_formula::FirstValidIndex(high) != 0 || high->count != n) std::abort();
  FreeMem(high);
  return c;
}

void SarQor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Cached& c = CachedBars(n);
  MemBlock* result = AllocMem(n);
  MemBlock *period = AllocMemWithInit(-1, 4), *step = AllocMemWithInit(-1, 2),
           *limit = AllocMemWithInit(-1, 20);
  for (auto _ : state) {
    Reset(result);
    SAR(c.env, -1, result, period, step, limit);
    benchmark::DoNotOptimize(result->data[n - 1]);
  }
  for (MemBlock* b : {result, period, step, limit}) FreeMem(b);
}

void ZigQor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Cached& c = CachedBars(n);
  MemBlock* result = AllocMem(n);
  MemBlock *k = AllocMemWithInit(-1, 3), *pct = AllocMemWithInit(-1, 5), *abs = AllocMemWithInit(-1, 0);
  for (auto _ : state) {
    Reset(result);
    ZIG(c.env, -1, result, k, pct, abs);
    benchmark::DoNotOptimize(result->data[n - 1]);
  }
  for (MemBlock* b : {result, k, pct, abs}) FreeMem(b);
}

// The floor: copying the bars a built-in reads into a result.
void CopyFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Cached& c = CachedBars(n);
  std::vector<double> high(n), low(n);
  for (auto _ : state) {
    std::memcpy(high.data(), c.bars.high.data(), sizeof(double) * n);
    std::memcpy(low.data(), c.bars.low.data(), sizeof(double) * n);
    benchmark::DoNotOptimize(high.data());
    benchmark::DoNotOptimize(low.data());
  }
  state.SetLabel("floor");
}

// One pass: a relative 5 % zigzag over the closes, each leg a straight line.
void ZigLinear(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double>& close = CachedBars(n).bars.close;
  std::vector<double> line(n);
  for (auto _ : state) {
    int dir = 0, from = 0, ext = 0;
    for (int j = 1; j < n; ++j) {
      const double ratio = close[j] / close[ext];
      const bool reverses = dir >= 0 ? ratio <= 1 / 1.05 : ratio >= 1.05;
      const bool extends = dir >= 0 ? close[j] > close[ext] : close[j] < close[ext];
      if (dir == 0 && (ratio >= 1.05 || ratio <= 1 / 1.05)) {
        dir = ratio >= 1.05 ? 1 : -1;
        ext = j;
      } else if (dir != 0 && reverses) {
        for (int s = from; s <= ext; ++s)
          line[s] = close[from] + (close[ext] - close[from]) * (s - from) / (ext > from ? ext - from : 1);
        from = ext;
        ext = j;
        dir = -dir;
      } else if (extends) {
        ext = j;
      }
    }
    for (int s = from; s < n; ++s)
      line[s] =
          close[from] + (close[n - 1] - close[from]) * (s - from) / (n - 1 > from ? n - 1 - from : 1);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetLabel("floor");
}

#ifdef QOR_BENCH_TALIB
void SarTalib(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static const bool initialised = TA_Initialize() == TA_SUCCESS;
  (void)initialised;
  const Bars& b = CachedBars(n).bars;
  std::vector<double> out(n);
  for (auto _ : state) {
    int begin = 0, count = 0;
    TA_SAR(0, n - 1, b.high.data(), b.low.data(), 0.02, 0.2, &begin, &count, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("peer");
}
BENCHMARK(SarTalib)->Name("sar/talib")->Arg(10000)->Arg(100000);
#endif

BENCHMARK(SarQor)->Name("sar/qor")->Arg(10000)->Arg(100000);
BENCHMARK(CopyFloor)->Name("sar/copy")->Arg(10000)->Arg(100000);
BENCHMARK(ZigQor)->Name("zig/qor")->Arg(10000)->Arg(100000);
BENCHMARK(ZigLinear)->Name("zig/linear")->Arg(10000)->Arg(100000);
BENCHMARK(CopyFloor)->Name("zig/copy")->Arg(10000)->Arg(100000);

}  // namespace
