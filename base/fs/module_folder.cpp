#include "base/fs/module_folder.h"

#include <dlfcn.h>

#include "base/fs/native_file.h"
#include "platform/text/code_page.h"

namespace qor_base {

std::string ModuleFolder() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) || !info.dli_fname) return {};
  std::string file = info.dli_fname;
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return win::Utf8ToGbk(file.substr(0, slash + 1));
}

bool PathExists(const std::string& path) { return fs::PathKind(path) != fs::Kind::missing; }

}  // namespace qor_base
