// Translation of hostile formulas at sizes n, 4n and 16n: each benchmark
// reports the growth of the time per translation from n to 4n and from 4n to
// 16n, which stays near 4 while the cost is linear in the size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/exprfront.h"
#include "formula/runtime/formula_manager.h"

namespace {

std::string Repeated(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

class CountingSink : public exprfront::IErrorOutput {
 public:
  void OnError(const char*, int, int, int) override { ++reports; }
  int reports = 0;
};

void TranslateOnce(const std::string& formula) {
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  CountingSink sink;
  qor_formula::FormulaAPIQuery catalogue;
  exprfront::Driver driver(&catalogue, used, outputs, draws, &sink, false, false);
  exprfront::Code code;
  std::vector<std::string> params;
  benchmark::DoNotOptimize(driver.ParseText(formula.c_str(), code, params));
}

using Maker = std::string (*)(size_t n);

void Growth(benchmark::State& state, Maker make, size_t n) {
  const std::string formulas[] = {make(n), make(4 * n), make(16 * n)};
  double seconds[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      auto start = std::chrono::steady_clock::now();
      TranslateOnce(formulas[k]);
      seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["n_bytes"] = static_cast<double>(formulas[0].size());
  state.counters["growth_4n"] = seconds[1] / seconds[0];
  state.counters["growth_16n"] = seconds[2] / seconds[1];
}

// A literal that never closes, followed by escaped quotes.
std::string OpenQuotes(size_t n) { return "A:'" + Repeated("\\'", n); }
// IF functions in one statement.
std::string IfChain(size_t n) {
  std::string text = "A:IF(C>O,1,0)";
  for (size_t i = 1; i < n; ++i) text += "+IF(C>O,1,0)";
  return text + ";";
}
// Square brackets nested inside each other.
std::string NestedBrackets(size_t n) {
  return "A:" + Repeated("CLOSE[", n) + "1" + Repeated("]", n) + ";";
}
// A macro that calls itself, used once per statement.
std::string SelfCallingMacro(size_t n) { return "#DEFINE A ' A A A\n" + Repeated("A;\n", n); }

// Macros that each name themselves, each used once.
std::string ManyMacros(size_t n) {
  std::string defines, uses = "A:0";
  for (size_t i = 0; i < n; ++i) {
    const std::string name = "R" + std::to_string(i);
    defines += "#DEFINE " + name + " " + name + "*2\n";
    uses += "+" + name;
  }
  return defines + uses + ";";
}

}  // namespace

BENCHMARK_CAPTURE(Growth, open_quotes, OpenQuotes, 8192)
    ->Name("growth/qor/open_quotes")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Growth, if_chain, IfChain, 1000)
    ->Name("growth/qor/if_chain")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Growth, nested_brackets, NestedBrackets, 4096)
    ->Name("growth/qor/nested_brackets")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Growth, self_calling_macro, SelfCallingMacro, 1024)
    ->Name("growth/qor/self_calling_macro")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Growth, many_macros, ManyMacros, 625)
    ->Name("growth/qor/many_macros")
    ->Unit(benchmark::kMillisecond);
