/*
 * Converts file names between the system's GBK form and the UTF-8 paths that Linux calls take.
 */
#include "platform/file/native_path.h"

#include "platform/text/code_page.h"

namespace qor_platform {

std::string NativePath(std::string_view name) {
  std::string out = GbkToUtf8(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string SystemPath(std::string_view native) { return Utf8ToGbk(native); }

}  // namespace qor_platform
