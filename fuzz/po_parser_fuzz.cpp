// The ".po" parser and the catalogue writer over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/catalogc/catalogc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pairs = catalogc::ParsePo(text);
  if (pairs.size() % 2 != 0) abort();
  for (size_t i = 0; i < pairs.size(); i += 2)
    if (pairs[i].empty()) abort();  // keys are never empty
  std::string mox = catalogc::BuildMox(pairs);
  if (mox.size() < 10 || mox.compare(0, 6, "mox1.0") != 0) abort();
  return 0;
}
