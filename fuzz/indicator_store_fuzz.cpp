// The indicator store's documents of arbitrary bytes: parsed as XML, read
// record by record with every rule and bound applied, and the records read
// checked against the bounds they promise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/config/xml_config.h"
#include "script/indicators/indicator_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CXmlConfig document;
  document.LoadFromFile(text.c_str());
  std::vector<qor_formula_v2::IndicatorDef> defs;
  const size_t read = qor_formula_v2::ReadIndicatorStore(&document, "fuzz", defs);
  if (read != defs.size() || read > qor_formula_v2::IndicatorStoreLimits::kMaxRecords) abort();
  for (const qor_formula_v2::IndicatorDef& d : defs) {
    if (d.name.empty() || d.type < 2 || d.type > 4) abort();
    if (d.params.size() > qor_formula_v2::IndicatorDef::kMaxParams) abort();
    if (d.references.size() > qor_formula_v2::IndicatorDef::kMaxReferences) abort();
    if (d.formula.empty() && d.lua_file.empty()) abort();
    if (!d.lua_file.empty() && !qor_formula_v2::IsIndicatorFileName(d.lua_file)) abort();
    for (const qor_formula_v2::IndicatorParam& p : d.params)
      if (p.name.empty() || !(p.min <= p.value && p.value <= p.max) || !(p.step > 0)) abort();
  }
  return 0;
}
