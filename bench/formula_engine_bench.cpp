// The formula engine in the calculation centre, as a chart uses it.
//
// macd_new_bar: the shipped MACD(12,26,9) running over 10,000 day bars; each
// iteration hands one new bar in (DataCenter::SetData, continued) and waits
// until the chart object on the UI thread has taken the posted result table.
// Ours is the whole way: the data group's notice, the centre's wake and pool
// item, the time axis refreshed, the pass in the worker's sandboxed LuaJIT
// state (the JIT compiler on, the chunk kept from the pass before),
// DataUpdate's table and post, the scheduler's delivery. The baseline "bare"
// runs the same cached chunk (the same text and parameters) over the same
// blocks in a bare LuaJIT state with its JIT on (bench/loaded_formula.h):
// one pass and the collector, on this thread, no table, no post. The floor "plain" is the MACD of the
// same closes as three C loops. 100 iterations a run: the bars grow by 1 %.
//
// macd_first_run: from GetIndiEnvironment to the first table taken by the
// chart, then Cancel and the client's Release, over 1,000 bars handed in
// before. Ours ("qor") finds the cache empty and translates and compiles the
// formula each time; the baseline "cached" finds it compiled.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/centre_chart.h"
#include "bench/loaded_formula.h"
#include "core/object/object_manager.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/result_table.h"
#include "formula/tests/test_bars.h"
#include "platform/win/event.h"
#include "script/calc/calculate_center.h"
#include "script/calc/quiet_client.h"
#include "script/indicators/indicator_manager.h"

namespace {

constexpr int kBars = 10000;
constexpr int kFirstRunBars = 1000;
constexpr int32_t kFirstTime = 1000000000;  // 10,100 days later still fits 32 bits

// Takes each posted table and signals.
class Chart : public qor_bench::IndiceChart<Chart> {
 public:
  void SetIndiceData(int, qor_value::Value* params, qor_value::Value* result) {
    table_destory(qor_formula::TakeResultTable(static_cast<uint32_t>(params[1].Int())));
    *result = 1;
    taken.Set();
  }
  win::Event taken{false, false};
};

// Signals its Release.
class ReleasedClient : public qor_script::QuietClient {
 public:
  void Release() override { released.Set(); }
  win::Event released{false, false};
};

table_t* BarTable(int from, int to) {
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", to - from, "");
  for (int i = from; i < to; ++i) {
    const qor_formula_test::TestBar b = qor_formula_test::TestBarAt(i % 5000);
    table_set_int(rows, i - from, 0, kFirstTime + 86400 * i);
    table_set_float(rows, i - from, 1, static_cast<float>(b.open));
    table_set_float(rows, i - from, 2, static_cast<float>(b.high));
    table_set_float(rows, i - from, 3, static_cast<float>(b.low));
    table_set_float(rows, i - from, 4, static_cast<float>(b.close));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_buff(top, 0, 0, "600000", 6, 0);
  table_set_table_raw(top, 0, 1, rows);
  return top;
}

void HandBars(int from, int to) {
  table_t* t = BarTable(from, to);
  qor_formula::DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, t, from > 0, -1);
  table_destory(t);
}

// The centre started with a chart object in the tree and bars handed in.
struct Started {
  explicit Started(int bars) {
    qor_bench::SchedulerUi();
    qor_formula::DataCenter::SetProxy(0);
    if (!center()->Init(nullptr)) std::abort();
    obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &chart,
                                                      "bench_chart");
    HandBars(0, bars);
  }
  ~Started() {
    center()->UnInit();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart);
  }
  static qor_calculate::CalculateCenter* center() {
    return qor_calculate::CalculateCenter::GetInstance();
  }
  unsigned Run(ReleasedClient& client) {
    qor_calculate::EnvironmentInfo info;
    info.objects = {"600000"};
    info.name = "MACD";
    info.cycleStart = kFirstTime;
    return center()->RunFormulaAsync_v2(center()->GetIndiEnvironment(info), &client, &chart);
  }
  Chart chart;
};

void NewBarQor(benchmark::State& state) {
  Started started(kBars);
  ReleasedClient client;
  const unsigned id = started.Run(client);
  if (!id) {
    state.SkipWithError("no MACD run: is the runtime tree's indicator store built?");
    return;
  }
  if (started.chart.taken.Wait(60000) != win::WAIT_OBJECT_0) std::abort();
  int bar = kBars;
  for (auto _ : state) {
    HandBars(bar, bar + 1);
    ++bar;
    if (started.chart.taken.Wait(60000) != win::WAIT_OBJECT_0) std::abort();
  }
  started.center()->Cancel(id);
  client.released.Wait(60000);
  state.SetItemsProcessed(state.iterations() * kBars);
}

void NewBarBare(benchmark::State& state) {
  Started started(kBars);
  const std::string formula = qor_formula_v2::IndicatorManager::GetInstance()->Find("MACD")->formula;
  qor_formula_test::Translation t = qor_formula_test::Translate(formula, {"SHORT", "LONG", "MID"});
  if (!t.ok) std::abort();
  qor_formula_test::FormulaTestDriver driver;
  driver.Configure({"600000"}, "MACD", t.script);
  std::vector<int32_t> times(kBars);
  for (int i = 0; i < kBars; ++i) times[i] = kFirstTime + 86400 * i;
  const std::pair<const char*, double> params[] = {{"SHORT", 12}, {"LONG", 26}, {"MID", 9}};
  for (const auto& p : params) {
    lua_pushnumber(driver.state, p.second);
    lua_setglobal(driver.state, p.first);
  }
  if (!driver.Register(&t, times).empty()) std::abort();
  qor_bench::LoadedFormula loaded;
  if (!loaded.Load(driver, t.script, kBars)) std::abort();
  for (auto _ : state)
    if (!loaded.Run()) std::abort();
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("the pass alone: overhead check");
}

void NewBarPlain(benchmark::State& state) {
  std::vector<double> close(kBars);
  for (int i = 0; i < kBars; ++i)
    close[i] = static_cast<float>(qor_formula_test::TestBarAt(i % 5000).close);
  std::vector<double> fast(kBars), slow(kBars), dea(kBars), macd(kBars);
  for (auto _ : state) {
    for (int i = 0; i < kBars; ++i) {
      fast[i] = i == 0 ? close[0] : (2 * close[i] + 11 * fast[i - 1]) / 13;
      slow[i] = i == 0 ? close[0] : (2 * close[i] + 25 * slow[i - 1]) / 27;
    }
    for (int i = 0; i < kBars; ++i) {
      const double dif = fast[i] - slow[i];
      dea[i] = i == 0 ? dif : (2 * dif + 8 * dea[i - 1]) / 10;
      macd[i] = (dif - dea[i]) * 2;
    }
    benchmark::DoNotOptimize(macd.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("floor");
}

void FirstRun(benchmark::State& state, bool cached) {
  Started started(kFirstRunBars);
  for (auto _ : state) {
    if (!cached) started.center()->GetCodeCache()->Clear();
    ReleasedClient client;
    const unsigned id = started.Run(client);
    if (!id || started.chart.taken.Wait(60000) != win::WAIT_OBJECT_0) std::abort();
    started.center()->Cancel(id);
    client.released.Wait(60000);
  }
  if (cached) state.SetLabel("the cache's gain: check");
}

}  // namespace

BENCHMARK(NewBarQor)
    ->Name("macd_new_bar/qor")
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NewBarBare)
    ->Name("macd_new_bar/bare")
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NewBarPlain)
    ->Name("macd_new_bar/plain")
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRun, qor, false)
    ->Name("macd_first_run/qor")
    ->Iterations(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRun, cached, true)
    ->Name("macd_first_run/cached")
    ->Iterations(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
