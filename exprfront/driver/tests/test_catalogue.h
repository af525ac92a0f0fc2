// The catalogue of the translator's tests: the runtime's own records, behind
// a few of shapes no built-in has (a text function, a procedure, a built-in
// of another library, every parameter type once, a routine that gives no
// block, a runtime routine without an upper bound on its arguments).
// FIRSTPASS, NODATA and DRAWFLAG run from libqor_formula_probe.so;
// the others are only translated, under the runtime's library name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "exprfront/api_query.h"
#include "exprfront/runtime_records.h"
#include "formula/runtime/formula_manager.h"

namespace exprfront_test {

class TestCatalogue : public exprfront::IAPIQuery {
 public:
  const exprfront::APIInfo* FindAPI(const std::string& name) override {
    for (const exprfront::APIInfo& record : records_)
      if (record.name == name) return &record;
    return runtime_.FindAPI(name);
  }

 private:
  static exprfront::APIInfo Record(const char* name, int kind, uint32_t flags, const char* library,
                                   std::vector<std::pair<const char*, int>> params) {
    exprfront::APIInfo info;
    info.min_args = info.max_args = static_cast<int32_t>(params.size());
    info.name = name;
    info.result_type = kind;
    info.flags = flags;
    info.library = library;
    for (const auto& param : params) info.params.push_back({param.first, param.second, ""});
    return info;
  }
  static std::vector<exprfront::APIInfo> MakeRecords() {
    using exprfront::kResultBlock;
    std::vector<exprfront::APIInfo> records;
    records.push_back(
        Record("FIRSTPASS", kResultBlock, 0x0E, "qor_formula_probe", {{"block", 4}, {"cycle", 4}}));
    records.push_back(Record("NODATA", kResultBlock, 0x12, "qor_formula_probe", {}));
    records.push_back(
        Record("DRAWFLAG", exprfront::kResultNone, 0x26, "qor_formula_probe", {{"cond", 4}}));
    records.push_back(Record("STKNAME", exprfront::kResultText, 0x02, "qor_formula", {}));
    records.push_back(
        Record("MIXED", kResultBlock, 0x0E, "qor_formula", {{"n", 0}, {"x", 1}, {"b", 4}, {"t", 2}}));
    records.back().min_args = records.back().max_args = -1;  // for calls with arguments left out
    std::vector<std::pair<const char*, int>> sixteen;
    static const char* const kNames[] = {"P1", "P2",  "P3",  "P4",  "P5",  "P6",  "P7",  "P8",
                                         "P9", "P10", "P11", "P12", "P13", "P14", "P15", "P16"};
    for (const char* name : kNames) sixteen.push_back({name, 4});
    records.push_back(
        Record("MAXN", kResultBlock, exprfront::kCallRuntime | 0x4E, "qor_formula", sixteen));
    records.back().min_args = 2;
    records.back().max_args = -1;
    records.push_back(Record("EXTFUNC", kResultBlock, 0x12, "qor_extra", {}));
    return records;
  }

  const std::vector<exprfront::APIInfo> records_ = MakeRecords();
  qor_formula::FormulaAPIQuery runtime_;
};

}  // namespace exprfront_test
