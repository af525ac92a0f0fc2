// Formula text through a whole translation: a refused formula ends with a
// report, an accepted one with a script, and neither crashes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/exprfront.h"
#include "formula/runtime/formula_manager.h"
#include "fuzz/exprfront_report_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ExprfrontReportSink sink(false);
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  qor_formula::FormulaAPIQuery catalogue;
  exprfront::Driver driver(&catalogue, used, outputs, draws, &sink, false, false);
  exprfront::Code code;
  std::vector<std::string> params = {"N", "M"};
  bool ok = driver.ParseText(text.c_str(), code, params);
  if (!ok && sink.reports == 0) abort();
  if (!ok && !code.GetDestCode().empty()) abort();
  if (ok && code.GetDestCode().find("ffi.cdef[[ \n") == std::string::npos) abort();
  for (const OutputInfo& info : outputs)
    if (info.name[15] != '\0' || info.title[15] != '\0') abort();
  return 0;
}
