// Small text rules the configuration core shares: separators, replacement,
// letter case and the user name, all whole-character on GBK text.
#pragma once

#include <string>
#include <string_view>

namespace qor_base {

// Every "/" made "\" ("/" is never a trail byte of GBK).
std::string Backslashed(std::string text);

// Whether the last character is "\" (not the trail byte of a double-byte one).
bool EndsWithBackslash(std::string_view text);

// Every `from` replaced by `to`, scanning left to right and going on after
// each inserted text; an empty `from` changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// Whether `text` begins with `prefix`, letters compared without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The name of the user the process runs as (at most 259 characters); false
// when it cannot be read.
bool GetProcessUserName(std::string& name);

}  // namespace qor_base
