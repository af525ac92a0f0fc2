#include "platform/win/module.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace win {

std::string GetExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string GetExecutableDir() {
  if (const char* dir = getenv("QOR_EXE_DIR"); dir && *dir) {
    std::string out = dir;
    if (out.back() != '/') out += '/';
    return out;
  }
  std::string path = GetExecutablePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

}  // namespace win
