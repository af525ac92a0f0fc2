// Formula text through a whole translation: a refused formula ends with a
// report, an accepted one with a script, and neither crashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/driver/driver.h"

extern "C" exprfront::IAPIQuery* StandinCatalogue();

namespace {

class Sink : public exprfront::IErrorOutput {
 public:
  void OnError(const char* text, int code, int line, int column) override {
    int l1, c1, l2, c2;
    unsigned shown;
    if (std::sscanf(text, "%d,%d - %d,%d : %x :", &l1, &c1, &l2, &c2, &shown) != 5) abort();
    if (static_cast<int>(shown) != code || l1 != line || c1 != column) abort();
    ++reports;
  }
  int reports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Sink sink;
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  exprfront::Driver driver(StandinCatalogue(), used, outputs, draws, &sink, false, false);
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
