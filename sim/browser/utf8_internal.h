// The page boundary speaks UTF-8: every text a plug-in hands the simulator
// is checked with this.
#pragma once

#include <cstddef>
#include <string>

namespace sim_browser {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short.
bool IsValidUtf8(const char* bytes, size_t length);
inline bool IsValidUtf8(const std::string& text) { return IsValidUtf8(text.data(), text.size()); }

// Where the first byte that breaks UTF-8 lies, for a report.
size_t FirstInvalidUtf8(const char* bytes, size_t length);

}  // namespace sim_browser
