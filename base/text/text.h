// Code-page conversions, splitting, character tests and helpers for
// double-byte (GBK) text. Narrow text is GBK; wide text is UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API text {
 public:
  // Each reads its input up to the first zero and gives an empty result for a
  // null input; characters without a form in the target become "?" (GBK) or
  // U+FFFD (UTF-8 and UTF-16). Ansi is the system's code page (936); Gb2312
  // is always code page 936.
  static std::u16string AnsiToUtf(const char* s);
  static std::u16string AnsiToUtf(const std::string& s);
  static std::string UtfToAnsi(const char16_t* s);
  static std::string UtfToAnsi(const std::u16string& s);
  static std::u16string Gb2312toUtf16(const char* s);
  static std::u16string Gb2312toUtf16(const std::string& s);
  static std::string Utf16toGb2312(const char16_t* s);
  static std::string Utf16toGb2312(const std::u16string& s);
  static std::u16string Utf8toUtf16(const char* s);
  static std::u16string Utf8toUtf16(const std::string& s);
  static std::string Utf16toUtf8(const char16_t* s);
  static std::string Utf16toUtf8(const std::u16string& s);
  static std::string Gb2312toUtf8(const char* s);
  static std::string Gb2312toUtf8(const std::string& s);
  static std::string Utf8toGb2312(const char* s);
  static std::string Utf8toGb2312(const std::string& s);

  // 0 for values of 0 or below, else the C library's classification.
  static int IsDigit(int c);
  static int IsAlNum(int c);
  static int IsAlpha(int c);
  static int IsSpace(int c);
  // True when every byte is ASCII and passes; an empty (or null) text passes.
  static bool IsDigit(const char* s);
  static bool IsAlNum(const char* s);
  static bool IsAlpha(const char* s);
  static bool EmptyStr(const char* s);
  static bool EmptyStr(const char16_t* s);

  // Appends the pieces between separators, empty ones included; an empty text
  // appends nothing. Separators inside double-byte characters do not count.
  static void QorStrSplit(char separator, const std::string& s, std::vector<std::string>& pieces);
  // The index of the last occurrence, or the length when there is none.
  static size_t FindInString(std::string& s, char c);
  // Inserts into an ascending vector, searching from `start`.
  static void InsertSortedStringArray(std::vector<std::string>& sorted, const char* s,
                                      bool allow_duplicates, int start);
  // A 32-bit identifier of a key, its top four bits 0110.
  static uint32_t StrKeyToID(const char* key);
  // A match score, lower is better; all bits set when the pattern does not match.
  static uint32_t StrDistance(const char* s, const char* pattern, int base, bool wildcard);
  static bool IsAllZero(const void* bytes, int count);

  // At most `length` bytes; character-safe: up to the first zero and never
  // ending inside a double-byte character.
  static std::string MakeString(const char* s, int length, bool char_safe);
  static size_t DBCSStrLen(const char* s);
  static bool HasDBCSChar(const char* s);
  static std::string StrFromRawText(const char* buffer, int length);
  // The longest prefix that fits with its zero into `limit` bytes without
  // splitting two successive bytes that both have the high bit set.
  static int FindStrLenLimit(const char* s, int limit);
  // Two bytes, low byte first.
  static std::string WordToString(unsigned short word);
};

// "qor" and `count` characters drawn from "_0-9a-zA-Z_", seeded by the clock's
// second: not for anything that must be unpredictable.
QOR_BASE_API std::string getRandomStr(int count);

}  // namespace qor_base
