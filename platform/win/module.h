// Where the running program lives.
#pragma once

#include <string>

#include "qor_platform_export.h"

namespace win {

// Full path of the running executable, from /proc/self/exe; empty when unreadable.
QOR_PLATFORM_API std::string GetExecutablePath();

// Folder of the running executable, ending with "/"; empty when unreadable.
// QOR_EXE_DIR overrides it, so that tests give each program a tree of its own.
QOR_PLATFORM_API std::string GetExecutableDir();

}  // namespace win
