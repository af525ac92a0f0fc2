// qor_formula_v2::IndicatorDef, one indicator of the indicator store: its
// name, kind, parameters, reference values and its script, a formula text or
// a LuaJIT file of the installation's indicator folder (or both: the file
// runs, the formula describes the outputs). The store's documents and their
// rules are in docs/formats/indicator-store.md. Plain records, copied freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor_formula_v2 {

struct IndicatorParam {
  std::string name;
  double value = 0;  // the default
  double min = 0;
  double max = 0;
  double step = 1;
};

struct IndicatorDef {
  static constexpr size_t kMaxParams = 16;
  static constexpr size_t kMaxReferences = 7;

  std::string name;
  int32_t type = 4;  // 2, 3 or 4
  int32_t attrib = 0;
  std::vector<IndicatorParam> params;
  std::vector<float> references;  // at most kMaxReferences
  std::string formula;            // formula text, may be empty
  std::string lua_file;           // a file name in the indicator folder, may be empty
};

}  // namespace qor_formula_v2
