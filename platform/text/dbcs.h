// Code page 936 text handled character by character: a lead byte and its
// trail byte form one character, and trail bytes (which include "\", "|",
// "[", "]", "{", "}", "@" and the ASCII letters) are never taken as
// characters of their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// 0x81 to 0xFE.
inline BOOL IsDBCSLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace win

namespace qor_platform {

// 0x40 to 0xFE without 0x7F.
inline bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Bytes of the character at `pos`: 2 for a lead byte followed by a trail
// byte, else 1 (a lead byte at the end or before a non-trail byte stands alone).
inline size_t GbkCharSize(std::string_view s, size_t pos) {
  return pos + 1 < s.size() && win::IsDBCSLeadByte(static_cast<unsigned char>(s[pos])) &&
                 IsGbkTrailByte(static_cast<unsigned char>(s[pos + 1]))
             ? 2
             : 1;
}

// Searches that see only whole characters; npos when nothing is found.
QOR_PLATFORM_API size_t GbkFind(std::string_view s, char c, size_t from = 0);
QOR_PLATFORM_API size_t GbkFindLast(std::string_view s, char c);
QOR_PLATFORM_API size_t GbkFindFirstOf(std::string_view s, std::string_view chars, size_t from = 0);
QOR_PLATFORM_API size_t GbkFindLastOf(std::string_view s, std::string_view chars);
QOR_PLATFORM_API size_t GbkFind(std::string_view s, std::string_view needle, size_t from = 0);

// The number of characters of the text.
QOR_PLATFORM_API size_t GbkLength(std::string_view s);
// The start of the character before `pos` (0 when there is none).
QOR_PLATFORM_API size_t GbkPrevious(std::string_view s, size_t pos);

// ASCII letters outside double-byte characters changed; everything else kept.
QOR_PLATFORM_API void GbkMakeUpper(std::string& s);
QOR_PLATFORM_API void GbkMakeLower(std::string& s);
QOR_PLATFORM_API std::string GbkToUpper(std::string_view s);
QOR_PLATFORM_API std::string GbkToLower(std::string_view s);

// Orders byte for byte (unsigned) with the ASCII letters of single-byte
// characters folded to lower case: <0, 0 or >0.
QOR_PLATFORM_API int GbkCompareNoCase(std::string_view a, std::string_view b);
inline bool GbkEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && GbkCompareNoCase(a, b) == 0;
}

}  // namespace qor_platform
