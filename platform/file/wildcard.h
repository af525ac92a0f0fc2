// File-name patterns as directory searches take them.
#pragma once

#include <string_view>

#include "qor_platform_export.h"

namespace win {

// "*" matches any run of characters, "?" any one; "*.*" matches every name,
// with or without a dot. Letters compare without regard to ASCII case.
QOR_PLATFORM_API bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace win
