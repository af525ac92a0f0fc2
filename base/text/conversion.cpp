// The code-page conversions of qor_base::text, over the platform's.
#include <cstring>

#include "base/text/text.h"
#include "platform/text/code_page.h"

namespace qor_base {
namespace {

std::u16string ToUtf16(uint32_t code_page, const char* s) {
  // Null and empty text both give an empty string, and no conversion is called for them.
  if (!s || !*s) return {};
  // The length -1 means up to the terminator, which is then counted too. The first call only
  // measures and the second writes: "ab" gives n = 3.
  const int n = win::MultiByteToWideChar(code_page, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(size_t(n), u'\0');
  const int written = win::MultiByteToWideChar(code_page, s, -1, &out[0], n);
  // A failed second call leaves an empty string rather than a buffer of zeros.
  out.resize(written > 0 ? size_t(written) : 0);
  // Cuts off the terminator that was counted in, so "ab" ends with length 2. Without this the
  // result would carry a trailing zero character.
  return out.substr(0, out.find(u'\0'));
}

// The same two passes as ToUtf16 in the other direction; n counts bytes here, and one UTF-16 unit
// may need several.
std::string FromUtf16(uint32_t code_page, const char16_t* s) {
  if (!s || !*s) return {};
  const int n = win::WideCharToMultiByte(code_page, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  const int written = win::WideCharToMultiByte(code_page, s, -1, &out[0], n, nullptr, nullptr);
  out.resize(written > 0 ? size_t(written) : 0);
  return out.substr(0, out.find('\0'));
}

}  // namespace

// The code page is asked for on each call, so the result depends on the system setting, unlike the
// conversions with a fixed page below.
std::u16string text::AnsiToUtf(const char* s) { return ToUtf16(win::GetACP(), s); }
// The string overloads pass c_str(), so text after an embedded zero character is lost.
std::u16string text::AnsiToUtf(const std::string& s) { return AnsiToUtf(s.c_str()); }
std::string text::UtfToAnsi(const char16_t* s) { return FromUtf16(win::GetACP(), s); }
std::string text::UtfToAnsi(const std::u16string& s) { return UtfToAnsi(s.c_str()); }
std::u16string text::Gb2312toUtf16(const char* s) { return ToUtf16(win::CP_GBK, s); }
std::u16string text::Gb2312toUtf16(const std::string& s) { return Gb2312toUtf16(s.c_str()); }
std::string text::Utf16toGb2312(const char16_t* s) { return FromUtf16(win::CP_GBK, s); }
std::string text::Utf16toGb2312(const std::u16string& s) { return Utf16toGb2312(s.c_str()); }
std::u16string text::Utf8toUtf16(const char* s) { return ToUtf16(win::CP_UTF8, s); }
std::u16string text::Utf8toUtf16(const std::string& s) { return Utf8toUtf16(s.c_str()); }
std::string text::Utf16toUtf8(const char16_t* s) { return FromUtf16(win::CP_UTF8, s); }
std::string text::Utf16toUtf8(const std::u16string& s) { return Utf16toUtf8(s.c_str()); }

// There is no direct way between the two byte encodings, so the text goes through UTF-16; if the
// first step fails, the result is empty.
std::string text::Gb2312toUtf8(const char* s) { return Utf16toUtf8(Gb2312toUtf16(s)); }
std::string text::Gb2312toUtf8(const std::string& s) { return Gb2312toUtf8(s.c_str()); }
std::string text::Utf8toGb2312(const char* s) { return Utf16toGb2312(Utf8toUtf16(s)); }
std::string text::Utf8toGb2312(const std::string& s) { return Utf8toGb2312(s.c_str()); }

}  // namespace qor_base
