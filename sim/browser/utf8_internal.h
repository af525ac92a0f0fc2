// The page boundary speaks UTF-8: every text a plug-in or component hands
// the simulator is checked with this (UTF-16 ones before they become UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim_browser {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short.
bool IsValidUtf8(const char* bytes, size_t length);
inline bool IsValidUtf8(const std::string& text) { return IsValidUtf8(text.data(), text.size()); }

// Where the first byte that breaks UTF-8 lies, for a report.
size_t FirstInvalidUtf8(const char* bytes, size_t length);

// True for UTF-16 whose surrogates all come in pairs.
bool IsValidUtf16(std::u16string_view text);

}  // namespace sim_browser
