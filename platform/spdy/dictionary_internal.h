// The zlib dictionaries of the name/value blocks, one per version, exactly as
// the protocol drafts give them (version 2's ends with its NUL byte).
// Compressor and decompressor of a session both load the one of its version.
#pragma once

#include <cstdint>
#include <string_view>

namespace spdy {

// The dictionary of version 2 or 3; empty for any other version. The bytes
// live until exit.
std::string_view Dictionary(uint16_t version);

}  // namespace spdy
