// Conversions between the system's code pages: 936 (GBK, the ANSI code page),
// UTF-8 and UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace win {

constexpr uint32_t CP_ACP = 0;  // the ANSI code page: 936 here
constexpr uint32_t CP_GBK = 936;
constexpr uint32_t CP_UTF8 = 65001;

// The ANSI code page of the system: always 936.
QOR_PLATFORM_API uint32_t GetACP();

// Converts `src_len` bytes of `src` (all of it up to and including its zero
// when `src_len` is -1) into UTF-16. With `dst_len` 0 it returns the number of
// UTF-16 units needed; otherwise it writes them and returns their number, or 0
// when they do not fit or the code page is unknown.
// Bytes with no character become '?' in code page 936 and U+FFFD in UTF-8.
QOR_PLATFORM_API int MultiByteToWideChar(uint32_t code_page, const char* src, int src_len,
                                         char16_t* dst, int dst_len);

// Converts UTF-16 into a code page, with the same length rules. A character
// that code page 936 cannot hold (an unpaired surrogate included) becomes
// `default_char` (its first character; '?' when null) and sets *used_default.
// UTF-8 writes U+FFFD for an unpaired surrogate and takes neither
// `default_char` nor `used_default` (it fails when either is given).
QOR_PLATFORM_API int WideCharToMultiByte(uint32_t code_page, const char16_t* src, int src_len,
                                         char* dst, int dst_len, const char* default_char,
                                         bool* used_default);

}  // namespace win

namespace qor_platform {

// Whole-text forms of the above, for text without embedded conventions about zeros:
// every byte or unit of the input is converted, zeros included.
QOR_PLATFORM_API std::u16string GbkToUtf16(std::string_view gbk);
QOR_PLATFORM_API std::string Utf16ToGbk(std::u16string_view utf16);
QOR_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view utf8);
QOR_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view utf16);
QOR_PLATFORM_API std::string GbkToUtf8(std::string_view gbk);
QOR_PLATFORM_API std::string Utf8ToGbk(std::string_view utf8);

}  // namespace qor_platform
