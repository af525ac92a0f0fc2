// printf-style formatting of UTF-16 text. "%s" takes a UTF-16 string and
// "%S" an ANSI one, "%c" a UTF-16 unit and "%C" an ANSI character, as the
// wide forms of the system's run-time library do; "%ls" and "%hs" say it plainly.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace qor_base {

// Writes at most cap - 1 units and a zero; returns the units the whole text needs.
size_t FormatWide(char16_t* out, size_t cap, const char16_t* fmt, va_list args);

}  // namespace qor_base
