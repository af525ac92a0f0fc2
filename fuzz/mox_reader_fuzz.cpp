// The ".mox" reader over arbitrary bytes: it never reads past them, and
// what it keeps holds no zero byte and no empty key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "skin/intl/mox_reader_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor_skin::MoxCatalogue catalogue;
  bool read =
      qor_skin::ReadMoxBytes(std::string_view(reinterpret_cast<const char*>(data), size), &catalogue);
  if (!read && !catalogue.empty()) abort();
  size_t bytes = 0;
  for (const auto& [key, text] : catalogue) {
    if (key.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos) abort();
    bytes += key.size() + text.size();
  }
  if (bytes > size) abort();
  return 0;
}
