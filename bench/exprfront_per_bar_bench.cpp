// A formula written per bar (IF inside a FOR, with MA and COUNT of computed
// values that the loop does not change) against its whole-series twin, both
// translated and run by LuaJIT over 100,000 bars handed in to the data center
// and read by the runtime's bar readers, as a calculation pass runs them. The
// per-bar form computes its MA and COUNT once before the loop, so it stays a
// small constant factor from the twin instead of growing with the bars.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bar_series.h"
#include "bench/loaded_formula.h"
#include "exprfront/exprfront.h"
#include "translate_support.h"

namespace {

constexpr int kBars = 100000;

const char kPerBar[] =
    "VARIABLE: I=0;\nX:=0;\n"
    "FOR I=1 TO 1 DO IF C>O THEN X:=MA(C-O,5)+COUNT(C>O,10);\n"
    "A:X;";
const char kWholeSeries[] = "A: IF(C>O, MA(C-O,5)+COUNT(C>O,10), 0);";

std::string Script(const char* formula) {
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  exprfront::Driver driver(exprfront_test::Catalogue(), used, outputs, draws, nullptr, false, false);
  exprfront::Code code;
  std::vector<std::string> params;
  return driver.ParseText(formula, code, params) ? code.GetDestCode() : std::string();
}

void RunFormula(benchmark::State& state, const char* formula) {
  std::string script = Script(formula);
  if (script.empty()) {
    state.SkipWithError("the formula does not translate");
    return;
  }
  std::vector<int32_t> times;
  exprfront_test::HandInBars(exprfront_test::MakeBars(kBars), times);
  qor_formula_test::FormulaTestDriver driver;
  driver.Configure({"600000"}, "BENCH", script);
  if (!driver.Register(nullptr, times).empty()) {
    state.SkipWithError("the registration pass fails");
    return;
  }
  qor_bench::LoadedFormula loaded;
  if (!loaded.Load(driver, script, kBars)) {
    state.SkipWithError(loaded.error());
    return;
  }
  for (auto _ : state) {
    if (!loaded.Run()) {
      state.SkipWithError(loaded.error());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  if (formula == kWholeSeries) state.SetLabel("complexity check");
}

}  // namespace

BENCHMARK_CAPTURE(RunFormula, per_bar, kPerBar)
    ->Name("per_bar_formula/qor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFormula, whole_series, kWholeSeries)
    ->Name("per_bar_formula/whole_series_twin")
    ->Unit(benchmark::kMillisecond);
