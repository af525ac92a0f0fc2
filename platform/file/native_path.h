// The names the system uses for files, turned into names the Linux kernel takes.
#pragma once

#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace win {

// A system file name (either separator) as a Linux path: "\" becomes "/".
QOR_PLATFORM_API std::string NativePath(std::string_view name);

// True for "\" and "/", both of which separate folders in system file names.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace win
