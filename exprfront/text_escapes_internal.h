// The backslash escapes of a formula's text literals.
#pragma once

#include <string>
#include <string_view>

namespace exprfront {

// n, r and t give line feed, carriage return and TAB, any other character
// stands for itself; a double-byte character is copied whole, so a trail
// byte is never an escape. A backslash at the end stays.
std::string UnescapeText(std::string_view text);

}  // namespace exprfront
