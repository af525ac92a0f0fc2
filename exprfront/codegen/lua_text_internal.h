// How formula names, texts and numbers are written into generated Lua, so that
// no formula text is ever read by Lua as code.
#pragma once

#include <cstdint>
#include <string>

namespace exprfront {

// A number in decimal, with a leading minus sign when negative.
std::string NumberText(int64_t value);

// The Lua identifier of a symbol: "V_" and the name when it holds only ASCII
// letters, digits and underscores, else "X_" and the hexadecimal bytes of the
// name. Distinct names give distinct identifiers, none of them a Lua keyword
// or a name the script frame uses itself.
std::string LuaName(const std::string& name);

// `bytes` as a single-quoted Lua string literal that reads back byte for byte.
std::string LuaString(const std::string& bytes);

// The Lua literal of a formula text in single quotes as the scanner delivers
// it (quotes included): the formula's escapes resolved, then LuaString.
std::string LuaStringFromQuoted(const std::string& quoted);

// The value of `value` at the current bar as a number: a series is read at
// `current`, a Lua boolean becomes 1 or 0.
struct SemValue;
std::string BarValue(const SemValue& value);

// The integer that `text` begins with, 0 when it begins with none.
int LeadingInt(const std::string& text);

}  // namespace exprfront
