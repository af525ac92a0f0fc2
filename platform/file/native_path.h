// The names the system uses for files, turned into names the Linux kernel takes.
#pragma once

#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace qor_platform {

// A system file name (GBK, either separator) as a Linux path: the name is
// converted to UTF-8 first, so that a "\" trail byte of a GBK character is not
// taken for a separator, then "\" becomes "/".
QOR_PLATFORM_API std::string NativePath(std::string_view name);

// A Linux path (UTF-8) as a system file name (GBK); separators stay "/".
QOR_PLATFORM_API std::string SystemPath(std::string_view native);

// True for "\" and "/", both of which separate folders in system file names.
// Only for single-byte characters: see platform/text/dbcs.h.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace qor_platform
