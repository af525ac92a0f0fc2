// printf-style formatting of UTF-16 text, the one formatter of UTF-16 texts
// in the system (the logger's wide lines, the first script language's
// number texts and messages). "%s" takes a UTF-16 string and "%S" an ANSI
// (GBK) one, "%c" a UTF-16 unit and "%C" an ANSI character, as the wide forms
// of the system's run-time library do; "%ls" and "%hs" say it plainly.
// Numbers are formatted as the C library formats them ("%I64d" is "%lld";
// "%Lg" takes a long double). A null string argument writes "(null)"; an
// unknown conversion is written as it stands. Pure: any thread.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "qor_base_export.h"

namespace qor_base {

// Writes at most cap - 1 units and a zero (nothing when out is null or cap is
// 0); returns the units the whole text needs, without the zero.
QOR_BASE_API size_t FormatWide(char16_t* out, size_t cap, const char16_t* fmt, va_list args);

}  // namespace qor_base
