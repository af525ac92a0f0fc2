// Bars handed to the data center as a chart hands them: 40,000 bars of time,
// open, high, low and close as a flat table (a row per bar) against the same
// bars nested in a one-row table, which is stored as one series. Each
// iteration stores them for an object the cache does not hold yet.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/table/table.h"
#include "formula/runtime/data_center.h"

namespace {

constexpr int kBars = 40000;
constexpr int32_t kFirstTime = 1000000000;

void StoreBars(benchmark::State& state, bool flat) {
  qor_formula::DataCenter::SetProxy(0);
  qor_formula::DataCenter* center = qor_formula::DataCenter::GetInstance();
  if (!center->Init()) std::abort();
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", kBars, "");
  for (int i = 0; i < kBars; ++i) {
    table_set_int(rows, i, 0, kFirstTime + 60 * i);
    for (int c = 1; c <= 4; ++c)
      table_set_float(rows, i, c, static_cast<float>(10 + c + (i % 97) / 10.0));
  }
  table_t* top = rows;
  if (!flat) {
    top = table_create("obj:32c;data:t", 1, "");
    table_set_table_raw(top, 0, 1, rows);
  }
  for (auto _ : state) {
    center->SetData(4001, "600000", kPeriodDay, top, false, -1);
    state.PauseTiming();
    center->UnInit();
    center->Init();
    state.ResumeTiming();
  }
  table_destory(top);
  state.SetItemsProcessed(state.iterations() * kBars);
  if (!flat) state.SetLabel("check");
}

}  // namespace

BENCHMARK_CAPTURE(StoreBars, flat, true)->Name("store_40000/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreBars, nested, false)->Name("store_40000/nested")->Unit(benchmark::kMillisecond);
