// Translations against the runtime's catalogue (with the test records of
// test_catalogue.h), and runs of the generated scripts in LuaJIT over the
// real libqor_formula.so, the bars handed in to the data center as a chart
// hands them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bar_series.h"
#include "base/table/table.h"
#include "exprfront/api_query.h"
#include "exprfront/code.h"
#include "exprfront/driver/driver.h"
#include "exprfront/error_output.h"
#include "formula/runtime/data_center.h"
#include "formula/tests/formula_test_driver.h"
#include "test_catalogue.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

extern "C" MemBlock* NODATA(void*);

namespace exprfront_test {

// Only reads after construction, so tests share it across threads.
inline exprfront::IAPIQuery* Catalogue() {
  static TestCatalogue catalogue;
  return &catalogue;
}

struct Report {
  std::string text;
  int code;
  int line;
  int column;
};

class ReportList : public exprfront::IErrorOutput {
 public:
  void OnError(const char* text, int code, int line, int column) override {
    reports.push_back({text, code, line, column});
  }
  std::vector<Report> reports;
};

// Result blocks are numbered by a counter of the process: renumbered from 0
// in order of appearance, a script reads the same in every run of the tests.
// A block's name is "tmp_", letters, then digits. (Scanned by hand: GCC 12
// warns falsely inside std::regex in the sanitizer builds.)
inline std::string Renumbered(const std::string& text) {
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::map<std::string, int> numbers;
  std::string out;
  size_t last = 0;
  size_t at = text.find("tmp_");
  while (at != std::string::npos) {
    size_t digits = at + 4;
    while (digits < text.size() && isLetter(text[digits])) ++digits;
    size_t end = digits;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (digits == at + 4 || end == digits) {
      at = text.find("tmp_", at + 1);
      continue;
    }
    out += text.substr(last, at - last);
    std::string name = text.substr(at, end - at);
    auto found = numbers.emplace(name, static_cast<int>(numbers.size())).first;
    out += text.substr(at, digits - at) + std::to_string(found->second);
    last = end;
    at = text.find("tmp_", end);
  }
  return out + text.substr(last);
}

struct Translation {
  bool ok = false;
  std::string script;
  ReportList errors;
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;

  // The reports, one a line.
  std::string Reports() const {
    std::string all;
    for (const Report& r : errors.reports) all += (all.empty() ? "" : "\n") + r.text;
    return all;
  }
  // The script below its FFI declarations: locals, prologue and body, with
  // the result blocks renumbered.
  std::string Body() const {
    size_t end = script.find("\n]]\n\n");
    return end == std::string::npos ? std::string() : Renumbered(script.substr(end + 5));
  }
  // The library loads and declarations.
  std::string Declarations() const {
    size_t begin = script.find("typedef struct");
    size_t fixed = script.find("const char *name); \n", begin);
    size_t end = script.find("\n]]\n\n");
    if (fixed == std::string::npos || end == std::string::npos) return std::string();
    fixed += 20;
    return script.substr(fixed, end + 1 - fixed);
  }
};

// The test catalogue without some of its names.
class HidingCatalogue : public exprfront::IAPIQuery {
 public:
  explicit HidingCatalogue(std::set<std::string> hidden) : hidden(std::move(hidden)) {}
  const exprfront::APIInfo* FindAPI(const std::string& name) override {
    return hidden.count(name) ? nullptr : Catalogue()->FindAPI(name);
  }

 private:
  std::set<std::string> hidden;
};

inline Translation Translate(const std::string& formula, std::vector<std::string> params = {},
                             exprfront::IAPIQuery* catalogue = nullptr) {
  Translation t;
  exprfront::Driver driver(catalogue ? catalogue : Catalogue(), t.used, t.outputs, t.draws, &t.errors,
                           false, false);
  exprfront::Code code;
  t.ok = driver.ParseText(formula.c_str(), code, params);
  t.script = code.GetDestCode();
  return t;
}

// The run's bars as one chart object row over day bars from 2023-11-15.
inline void HandInBars(const BarRun& run, std::vector<int32_t>& times) {
  const int n = static_cast<int>(run.close.size());
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f;volume:f", n, "");
  times.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    times[static_cast<size_t>(i)] = 1700000000 + 86400 * i;
    table_set_int(rows, i, 0, times[static_cast<size_t>(i)]);
    const std::vector<double>* fields[] = {&run.open, &run.high, &run.low, &run.close, &run.volume};
    for (int f = 0; f < 5; ++f)
      table_set_float(rows, i, f + 1, static_cast<float>((*fields[f])[static_cast<size_t>(i)]));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter* center = qor_formula::DataCenter::GetInstance();
  center->UnInit();  // no bars of an earlier run stay in the cache
  qor_formula::DataCenter::SetProxy(0);
  center->Init();
  center->SetData(4001, "600000", kPeriodDay, top, false, -1);
  table_destory(top);
}

// Runs a script as the calculation centre does, over one environment of
// 600000: the registration pass, then (unless the run asks for the
// registration pass alone) one calculation pass with one global per
// parameter. Fills the run's outputs and draws; returns the Lua error, empty
// on success.
inline std::string RunScript(const Translation& translation, BarRun& run,
                             const std::map<std::string, double>& params = {}) {
  // A use of the probe library, so that the linker keeps it for ffi.load.
  static void* volatile probe = reinterpret_cast<void*>(&NODATA);
  (void)probe;
  std::vector<int32_t> times;
  HandInBars(run, times);
  qor_formula_test::FormulaTestDriver driver;
  std::vector<std::pair<std::string, float>> values;
  for (const auto& param : params) values.push_back({param.first, static_cast<float>(param.second)});
  driver.Configure({"600000"}, "RUN", translation.script, kRunTypeFormula, values);
  std::string error = driver.Register(nullptr, times);
  driver.env->SetOutputInfo(translation.outputs);
  driver.env->SetDrawInfo(translation.draws);
  if (error.empty() && !run.registration) {
    driver.env->dp_offset = 0;
    error = driver.Calculate();
  }
  if (!error.empty() && error.back() == '\n') error.pop_back();
  run.outputs.clear();
  run.draws.clear();
  auto outputs = driver.env->GetAllOutputs().find("600000");
  if (outputs != driver.env->GetAllOutputs().end())
    for (const OutputInfo& info : *outputs->second)
      if (info.block)
        run.outputs[info.name].assign(info.block->data, info.block->data + info.block->count);
  auto draws = driver.env->GetAllDraws().find("600000");
  if (draws != driver.env->GetAllDraws().end())
    for (const auto& draw : *draws->second) {
      std::vector<std::pair<int, double>>& points = run.draws[draw.first];
      for (const DrawPoint& point : draw.second.points) points.push_back({point.pos, point.value});
    }
  return error;
}

}  // namespace exprfront_test
