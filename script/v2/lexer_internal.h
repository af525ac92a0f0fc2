// The lexer of the second script language: GBK text to tokens.
//
// Names are ASCII letters, digits, "_" and GBK double-byte characters, not
// starting with a digit; keywords are matched exactly (lower case). Numbers
// are integers (64-bit) or decimals with digits on both sides of the point
// (32-bit floats). Strings are in single quotes; "\'" and "\\" are escapes,
// a backslash before any other character stands for itself; a GBK
// double-byte character is read whole, so a trail byte 0x5C is never an
// escape. A string ends on its line. "//" starts a comment to the end of
// the line. Tabs, blanks, CR and LF separate tokens.
//
// Lex stops at the first error (appended to diagnostics) and returns false;
// on success the tokens end with one kEof.
#pragma once

#include <string_view>
#include <vector>

#include "script/v2/diagnostic_internal.h"
#include "script/v2/token_internal.h"

namespace qor_script_v2 {

bool Lex(std::string_view text, std::vector<Token>* tokens, Diagnostics* diagnostics);

}  // namespace qor_script_v2
