// The common data manager's assembly of a configured indicator from its
// calculation unit: the unit's line of 10,000 points copied into the
// indicator's result (the result's lines made anew each time, as every
// assembly does), against a plain copy of the same vector into a new one
// ("floor"). Items are points.
#include <benchmark/benchmark.h>

#include <vector>

#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/common_dataman.h"

namespace {

constexpr int kPoints = 10000;

class LineUnit : public qor_chart::ICalculateUnit {
 public:
  LineUnit() {
    output.calcName = "BENCHUNIT";
    for (int i = 0; i < kPoints; ++i)
      result.lines[0].push_back(qor_chart::QorFloatData(946656000 + i * 86400, 10.0f + i * 0.01f));
  }
  void Init() override {}
  void Compute(const qor_chart::UnitContext&) override {}
};

void AssembleQor(benchmark::State& state) {
  qor_chart::QorCommonDataman m(false);
  qor_chart::IndiceDesc desc;
  desc.calcUnits = {"BENCHUNIT"};
  qor_chart::IndiceOutput out;
  out.calcName = "BENCHUNIT";
  desc.outputs = {out};
  m.dataSource.library.descs["BENCH"] = desc;
  m.units["BENCHUNIT"] = new LineUnit;
  const qor_chart::IndiceTitle title("BENCH", 1);
  for (auto _ : state) {
    m.AssembleIndicator(false, title);
    benchmark::DoNotOptimize(m.dataSource.indiceResults[title].lines[0].data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void AssemblePlain(benchmark::State& state) {
  LineUnit unit;
  const qor_chart::QorSeries& source = unit.result.lines[0];
  for (auto _ : state) {
    qor_chart::QorSeries copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel("floor: the line copied into a new vector");
}

}  // namespace

BENCHMARK(AssembleQor)->Name("AssembleIndicator/qor");
BENCHMARK(AssemblePlain)->Name("AssembleIndicator/plain_copy");
