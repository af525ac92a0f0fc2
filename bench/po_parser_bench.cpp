// The ".po" parser against the floor of any line-based reader: splitting the
// same bytes into lines with std::getline.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "tools/catalogc/catalogc.h"

namespace {

// Builds a header entry of 4 lines, then 6 lines per entry, blank line included: 2000 entries give
// 12004 lines. The number in each msgid keeps the ids distinct.
std::string MakePo(int entries) {
  std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (int i = 0; i < entries; ++i) {
    po += "#: src/panel.cpp:" + std::to_string(i) + "\n";
    po += "msgid \"Caption number " + std::to_string(i) + " of the quote panel\"\n";
    // The translation is spread over three quoted strings, the first empty, so the parser has to
    // join them. The doubled backslash leaves a two-character escape in the text, which getline
    // does not split at.
    po += "msgstr \"\"\n\"\xE6\x8A\xA5\xE4\xBB\xB7\\n\"\n\"line " + std::to_string(i) + "\"\n\n";
  }
  return po;
}

void ParsePo(benchmark::State& state) {
  std::string po = MakePo(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(catalogc::ParsePo(po));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(po.size()));
}

void GetlineSplit(benchmark::State& state) {
  std::string po = MakePo(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A pass uses the stream up, so each needs a new one; its copy of the text is timed too.
    std::istringstream in(po);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(po.size()));
  state.SetLabel("floor");
}

BENCHMARK(ParsePo)->Name("po_parse/qor")->Arg(2000);
BENCHMARK(GetlineSplit)->Name("po_parse/getline")->Arg(2000);

}  // namespace
