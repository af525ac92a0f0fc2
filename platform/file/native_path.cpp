#include "platform/file/native_path.h"

namespace win {

std::string NativePath(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace win
