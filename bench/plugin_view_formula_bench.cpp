// The formula data manager as a chart uses it: ten indicators of a day chart
// (the seven of the shipped store, MA, EMA, MACD, KDJ, BOLL, RSI and VOL,
// and BIAS, WR and DMA of a user store) over a first K-line answer of 10,000
// bars.
//
// first_answer: ours ("qor") is the whole way from the answer to the data
// source: DispatchResponse on the UI thread (the bars parsed into the chart,
// handed to the formula data center, the old runs cancelled, each
// indicator's store entry read and its environment and asynchronous run
// started), the runs in the centre's pool (the compiled code found in the
// cache from the second iteration on), the posted results taken on the UI
// thread and read into the data source, until every one of the ten has
// arrived. The baseline "chunks" runs the same ten cached chunks directly, as
// the formula engine's baseline does: each loaded once into a bare LuaJIT
// state (JIT on), one pass over the same bars each, on this thread, no
// environment, no table, no post, no chart. The floor "plain" computes the
// ten indicators' lines in plain C loops. The product runs with the process's
// settings as they stand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/centre_chart.h"
#include "bench/loaded_formula.h"
#include "core/object/object_manager.h"
#include "formula/runtime/data_center.h"
#include "formula/tests/test_bars.h"
#include "platform/testing/scratch_folder.h"
#include "platform/win/event.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "plugin_view/demo/plain_indicators_internal.h"
#include "script/calc/calculate_center.h"
#include "script/formula_engine/tests/formula_tree.h"
#include "script/indicators/indicator_manager.h"

namespace {

constexpr int kBars = 10000;
constexpr int32_t kFirstTime = 1000000000;  // 10,000 days later still fits 32 bits
const char kCode[] = "SH600000";
const char* const kNames[] = {"MA", "EMA", "MACD", "KDJ", "BOLL", "RSI", "VOL", "BIAS", "WR", "DMA"};
constexpr size_t kIndicators = std::size(kNames);

const char kUserStore[] = R"(<?xml version="1.0" encoding="GBK"?>
<indicators>
  <indicator name="BIAS" type="4">
    <param name="N1" default="6" min="1" max="300" step="1"/>
    <param name="N2" default="12" min="1" max="300" step="1"/>
    <param name="N3" default="24" min="1" max="300" step="1"/>
    <formula><![CDATA[BIAS1:(CLOSE-MA(CLOSE,N1))/MA(CLOSE,N1)*100;
BIAS2:(CLOSE-MA(CLOSE,N2))/MA(CLOSE,N2)*100;
BIAS3:(CLOSE-MA(CLOSE,N3))/MA(CLOSE,N3)*100;]]></formula>
  </indicator>
  <indicator name="WR" type="4">
    <param name="N" default="10" min="2" max="100" step="1"/>
    <param name="N1" default="6" min="2" max="100" step="1"/>
    <formula><![CDATA[WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));
WR2:100*(HHV(HIGH,N1)-CLOSE)/(HHV(HIGH,N1)-LLV(LOW,N1));]]></formula>
  </indicator>
  <indicator name="DMA" type="4">
    <param name="N1" default="10" min="2" max="60" step="1"/>
    <param name="N2" default="50" min="2" max="250" step="1"/>
    <param name="M" default="10" min="1" max="100" step="1"/>
    <formula><![CDATA[DIF:MA(CLOSE,N1)-MA(CLOSE,N2);
DIFMA:MA(DIF,M);]]></formula>
  </indicator>
</indicators>
)";

// The runtime tree: the shipped system store and the user store above, read
// by the configuration singletons on first use.
void Tree() {
  static qor_test::ScratchFolder* const folder = [] {
    auto* f = new qor_test::ScratchFolder("qor_formula_dataman_bench");
    qor_engine_test::WriteFormulaStores(*f, kUserStore);
    qor_engine_test::UseAsRuntimeTree(*f);
    std::atexit([] { delete folder; });
    return f;
  }();
  (void)folder;
}

// The bars as the quote server's K-line answer nests them.
table_t* KlineAnswer() {
  table_t* bars = table_create("time:i;open:f;close:f;high:f;low:f;volume:f;amount:f", kBars, "");
  for (int i = 0; i < kBars; ++i) {
    const qor_formula_test::TestBar b = qor_formula_test::TestBarAt(i % 5000);
    table_set_int(bars, i, 0, kFirstTime + 86400 * i);
    const float v[] = {static_cast<float>(b.open),
                       static_cast<float>(b.close),
                       static_cast<float>(b.high),
                       static_cast<float>(b.low),
                       static_cast<float>(1000 + (i * 53) % 700),
                       0.0f};
    for (int k = 0; k < 6; ++k) table_set_float(bars, i, k + 1, v[k]);
  }
  table_t* top = table_create("obj:s;data:t", 1, "");
  table_set_str(top, 0, 0, kCode, 1);
  table_set_table_raw(top, 0, 1, bars);
  return top;
}

// The chart: hands the posted results to its manager and signals once each
// of the manager's runs has delivered its first.
class Chart : public qor_bench::IndiceChart<Chart> {
 public:
  void SetIndiceData(int, qor_value::Value* params, qor_value::Value* result) {
    *result = 1;
    if (!dataman ||
        !qor_chart::ReceiveIndiceData(*dataman, params[0].Str(), params[1].Int(), params[2].Int()))
      return;
    size_t read = 0;
    for (const qor_chart::FormulaRun& run : dataman->runs) read += run.answers >= 0;
    if (read == kIndicators) allRead.Set();
  }
  std::unique_ptr<qor_chart::QorFormulaDataman> dataman;
  win::Event allRead{false, false};
};

qor_calculate::CalculateCenter* Center() { return qor_calculate::CalculateCenter::GetInstance(); }

int32_t KlineSeq(const qor_chart::QorFormulaDataman& m) {
  for (const qor_chart::PendingRequest& r : m.pending)
    if (r.kind == qor_chart::kReqKline) return r.seq;
  return 0;
}

void FirstAnswerQor(benchmark::State& state) {
  Tree();
  qor_core_test::UiThread* ui = qor_bench::SchedulerUi();
  qor_formula::DataCenter::SetProxy(0);
  if (!Center()->Init(nullptr)) std::abort();
  Chart chart;
  obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &chart,
                                                    "bench_formula_chart");
  table_t* answer = KlineAnswer();
  ui->Run([&] {
    chart.dataman = std::make_unique<qor_chart::QorFormulaDataman>(false);
    qor_chart::QorFormulaDataman& m = *chart.dataman;
    m.SetReceiver(&chart, [n = 0]() mutable { return ++n; });
    m.dataSource.period = qor_chart::kPeriodDay;
    std::vector<qor_chart::IndiceTitle> titles;
    for (const char* name : kNames) titles.emplace_back(name, -1);
    m.SetIndices(titles);
    m.SetObjects({kCode});
  });
  for (auto _ : state) {
    ui->Run([&] {
      chart.allRead.Reset();
      qor_chart::QorFormulaDataman& m = *chart.dataman;
      m.RequestObjectData(m.dataSource.period, false);  // a fresh request: its first answer follows
      if (!m.DispatchResponse(KlineSeq(m), answer)) std::abort();
    });
    if (chart.allRead.Wait(60000) != win::WAIT_OBJECT_0) std::abort();
  }
  ui->Run([&] {
    for (const qor_chart::FormulaRun& run : chart.dataman->runs)
      if (run.taskId == 0) std::abort();
    chart.dataman.reset();
  });
  Center()->UnInit();
  obj_system::ObjectManager::GetInstance()->DelNode(&chart);
  table_destory(answer);
  state.SetItemsProcessed(state.iterations() * kBars);
}

void FirstAnswerChunks(benchmark::State& state) {
  Tree();
  qor_formula::DataCenter::SetProxy(0);
  if (!Center()->Init(nullptr)) std::abort();
  table_t* answer = KlineAnswer();
  qor_formula::DataCenter::GetInstance()->SetData(4001, kCode, kPeriodDay, table_get_table(answer, 0, 1),
                                                  false, -1);
  std::vector<int32_t> times(kBars);
  for (int i = 0; i < kBars; ++i) times[i] = kFirstTime + 86400 * i;
  struct Loaded {
    qor_formula_test::Translation translation;
    qor_formula_test::FormulaTestDriver driver;
    qor_bench::LoadedFormula formula;
  };
  std::vector<std::unique_ptr<Loaded>> all;
  for (const char* name : kNames) {
    auto def = qor_formula_v2::IndicatorManager::GetInstance()->Find(name);
    if (!def) std::abort();
    std::vector<std::string> names;
    for (const auto& p : def->params) names.push_back(p.name);
    auto l = std::make_unique<Loaded>();
    l->translation = qor_formula_test::Translate(def->formula, names);
    if (!l->translation.ok) std::abort();
    l->driver.Configure({kCode}, name, l->translation.script);
    for (const auto& p : def->params) {
      lua_pushnumber(l->driver.state, p.value);
      lua_setglobal(l->driver.state, p.name.c_str());
    }
    if (!l->driver.Register(&l->translation, times).empty()) std::abort();
    if (!l->formula.Load(l->driver, l->translation.script, kBars)) std::abort();
    all.push_back(std::move(l));
  }
  for (auto _ : state)
    for (auto& l : all)
      if (!l->formula.Run()) std::abort();
  all.clear();
  Center()->UnInit();
  table_destory(answer);
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("the ten passes alone: overhead check");
}

void FirstAnswerPlain(benchmark::State& state) {
  using formula_demo::Values;
  formula_demo::Bars b;
  Values volume(kBars);
  for (int i = 0; i < kBars; ++i) {
    const qor_formula_test::TestBar t = qor_formula_test::TestBarAt(i % 5000);
    b.time.push_back(kFirstTime + 86400 * i);
    b.high.push_back(static_cast<float>(t.high));
    b.low.push_back(static_cast<float>(t.low));
    b.close.push_back(static_cast<float>(t.close));
    volume[i] = static_cast<float>(1000 + (i * 53) % 700);
  }
  for (auto _ : state) {
    std::vector<Values> lines;
    for (size_t n : {5, 10, 20, 60}) lines.push_back(formula_demo::Ma(b.close, n));  // MA
    for (double n : {12.0, 50.0}) lines.push_back(formula_demo::Ema(b.close, n));    // EMA
    for (Values& v : formula_demo::Macd(b, 12, 26, 9)) lines.push_back(std::move(v));
    for (Values& v : formula_demo::Kdj(b, 9, 3, 3)) lines.push_back(std::move(v));
    // BOLL(20, 2): the middle and the bands of two standard deviations.
    const Values mid = formula_demo::Ma(b.close, 20);
    Values sd(kBars, NAN);
    for (int i = 19; i < kBars; ++i) {
      double s = 0;
      for (int j = i - 19; j <= i; ++j) s += (b.close[j] - mid[i]) * (b.close[j] - mid[i]);
      sd[i] = std::sqrt(s / 19);
    }
    lines.push_back(mid);
    lines.push_back(formula_demo::Combine(mid, 1, sd, 2));
    lines.push_back(formula_demo::Combine(mid, 1, sd, -2));
    // RSI(6, 12, 24).
    Values up(kBars, 0), move(kBars, 0);
    for (int i = 1; i < kBars; ++i) {
      up[i] = std::max(b.close[i] - b.close[i - 1], 0.0);
      move[i] = std::fabs(b.close[i] - b.close[i - 1]);
    }
    for (double n : {6.0, 12.0, 24.0}) {
      const Values su = formula_demo::Sma(up, n, 1), sm = formula_demo::Sma(move, n, 1);
      Values rsi(kBars);
      for (int i = 0; i < kBars; ++i) rsi[i] = su[i] / sm[i] * 100;
      lines.push_back(std::move(rsi));
    }
    // VOL(5, 10).
    lines.push_back(volume);
    for (size_t n : {5, 10}) lines.push_back(formula_demo::Ma(volume, n));
    // BIAS(6, 12, 24).
    for (size_t n : {6, 12, 24}) {
      const Values ma = formula_demo::Ma(b.close, n);
      Values bias(kBars);
      for (int i = 0; i < kBars; ++i) bias[i] = (b.close[i] - ma[i]) / ma[i] * 100;
      lines.push_back(std::move(bias));
    }
    // WR(10, 6).
    for (size_t n : {10, 6}) {
      const Values hh = formula_demo::Extreme(b.high, n, true),
                   ll = formula_demo::Extreme(b.low, n, false);
      Values wr(kBars);
      for (int i = 0; i < kBars; ++i) wr[i] = 100 * (hh[i] - b.close[i]) / (hh[i] - ll[i]);
      lines.push_back(std::move(wr));
    }
    // DMA(10, 50, 10).
    const Values dif =
        formula_demo::Combine(formula_demo::Ma(b.close, 10), 1, formula_demo::Ma(b.close, 50), -1);
    lines.push_back(dif);
    lines.push_back(formula_demo::Ma(dif, 10));
    benchmark::DoNotOptimize(lines.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(FirstAnswerQor)
    ->Name("first_answer/qor")
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstAnswerChunks)
    ->Name("first_answer/chunks")
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstAnswerPlain)
    ->Name("first_answer/plain")
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
