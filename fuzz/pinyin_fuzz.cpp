// Texts of arbitrary bytes walked for their pinyin initials, with characters
// of several readings, so that the number of alternatives stays capped.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/text/pinyin.h"
#include "fuzz/fuzz_scratch.h"

namespace {

const qor_base::PinYin& Instance() {
  static qor_base::PinYin* p = [] {
    const std::string dir = FuzzScratchFolder();
    // Two lead bytes of every kind, read two, three and four ways.
    std::ofstream(dir + "/MultiPy.cfg", std::ios::binary)
        << "\xB0\xA1" "AB\n\xD6\xD0" "ZCX\n\x81\x40" "ABCD\n\xA3\xC1" "QQ\n";
    std::string initials(32 * 94, 'M');
    std::ofstream(dir + "/binary1.bin", std::ios::binary) << initials;
    auto* instance = new qor_base::PinYin;
    instance->Init(dir.c_str());
    return instance;
  }();
  return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  int n = Instance().GetPinyin(text.c_str(), out);
  if (n < 0 || static_cast<size_t>(n) > qor_base::PinYin::kMaxAlternatives || static_cast<size_t>(n) != out.size())
    abort();
  Instance().MatchPinyin(text.c_str(), "A", false);
  Instance().PinyinDistance(text.c_str(), "*B", 1, true);
  Instance().GetStrSumary(text.c_str(), true);
  qor_base::PinYin::GBorBig5(text.c_str());
  return 0;
}
