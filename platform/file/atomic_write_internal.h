// Replacing a whole file so that readers, and a writer killed half way, see
// either the old bytes or the new ones and nothing in between.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qor_platform {

// Writes `bytes` to a new file beside `native` (a Linux path), flushes it to
// disk with `mode`, and renames it over `native`. False with the last error
// set when any step fails; the old file then stays as it was.
bool ReplaceFileAtomically(const std::string& native, std::string_view bytes, mode_t mode);

}  // namespace qor_platform
