/*
 * Finds this library's folder from the address of one of its own functions, and existence from
 * PathKind.
 */
#include "base/fs/module_folder.h"

#include "base/fs/native_file_internal.h"
#include "platform/win/module.h"

namespace qor_base {

std::string ModuleFolder() {
  return qor_platform::GetModuleDir(reinterpret_cast<const void*>(&ModuleFolder));
}

bool PathExists(const std::string& path) { return fs::PathKind(path) != fs::Kind::missing; }

}  // namespace qor_base
