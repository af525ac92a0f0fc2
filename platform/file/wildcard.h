// File-name patterns as directory searches take them.
#pragma once

#include <string_view>

#include "qor_platform_export.h"

namespace qor_platform {

// Over GBK names: "*" matches any run of characters, "?" any one character
// (a double-byte character is one); "*.*" matches every name, with or without
// a dot, and "name.*" also matches "name". ASCII letters compare without
// regard to case; the bytes of double-byte characters compare exactly.
QOR_PLATFORM_API bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace qor_platform
