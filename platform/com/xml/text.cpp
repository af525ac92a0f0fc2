/*
 * Converts text between the UTF-16 of COM strings and the UTF-8 of libxml2, and decodes raw bytes
 * by the name of their encoding. The functions that return a BSTR all end in ReturnText, which
 * alone allocates it, so their error results agree. DecodeBytes tries the names it handles itself
 * first and asks libxml2 for a converter only when none of them fits.
 */
#include "platform/com/xml/text_internal.h"

#include <libxml/encoding.h>

#include "platform/com/xml/parse_internal.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

std::string Utf8(com::BSTR text) { return Utf16ToUtf8(BstrView(text)); }
std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::u16string Utf16(const xmlChar* text) { return text ? Utf8ToUtf16(C(text)) : std::u16string(); }
std::u16string Utf16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

com::HRESULT ReturnText(std::u16string_view text, com::BSTR* out) {
  if (!out) return com::E_INVALIDARG;
  *out = AllocBstr(text);
  return *out ? com::S_OK : com::E_OUTOFMEMORY;
}

com::HRESULT ReturnUtf8(std::string_view utf8, com::BSTR* out) { return ReturnText(Utf16(utf8), out); }

com::HRESULT ReturnXmlText(const xmlChar* text, com::BSTR* out) { return ReturnText(Utf16(text), out); }

namespace {

// wanted must be in lower case, since only name is folded. The length test comes first and keeps
// the index inside both strings.
bool Named(const std::string& name, const char* wanted) {
  if (name.size() != std::char_traits<char>::length(wanted)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

// A byte-order mark overrides big and does not become part of the text: FE FF 00 41 gives the
// single unit 0041 whatever big says. An odd last byte is dropped.
std::u16string FromUtf16(const std::string& bytes, bool big) {
  size_t start = 0;
  if (bytes.size() >= 2) {
    auto x = static_cast<unsigned char>(bytes[0]), y = static_cast<unsigned char>(bytes[1]);
    if (x == 0xFF && y == 0xFE)
      start = 2, big = false;
    else if (x == 0xFE && y == 0xFF)
      start = 2, big = true;
  }
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(big ? (first << 8) | second : first | (second << 8));
  }
  return out;
}

}  // namespace

std::u16string DecodeBytes(const std::string& bytes, const std::string& encoding) {
  // Past the end this gives 0x100, which no byte equals, so the tests for marks need no length
  // checks.
  auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100; };
  if (encoding.empty() || Named(encoding, "utf-8") || Named(encoding, "utf8")) {
    // A UTF-16 mark wins even over an encoding that is named as UTF-8. The UTF-8 mark further down
    // is cut off, as it would otherwise appear as U+FEFF at the start of the text.
    if (at(0) == 0xFF && at(1) == 0xFE) return FromUtf16(bytes, false);
    if (at(0) == 0xFE && at(1) == 0xFF) return FromUtf16(bytes, true);
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
      return Utf8ToUtf16(std::string_view(bytes).substr(3));
    return Utf8ToUtf16(bytes);
  }
  if (IsCodePage936Name(encoding)) return GbkToUtf16(bytes);
  if (Named(encoding, "utf-16") || Named(encoding, "utf-16le") || Named(encoding, "ucs-2"))
    return FromUtf16(bytes, false);
  if (Named(encoding, "utf-16be")) return FromUtf16(bytes, true);
  // In ISO-8859-1 a byte is its own code point, so E9 becomes U+00E9. The name us-ascii takes the
  // same path, bytes above 7F included.
  if (Named(encoding, "iso-8859-1") || Named(encoding, "latin1") || Named(encoding, "us-ascii")) {
    std::u16string out;
    for (unsigned char c : bytes) out += static_cast<char16_t>(c);
    return out;
  }
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (!handler) return Utf8ToUtf16(bytes);
  // The converters of libxml2 produce UTF-8, so the bytes take two steps: into UTF-8 in out, then
  // into UTF-16.
  xmlBufferPtr in = xmlBufferCreate();
  xmlBufferPtr out = xmlBufferCreate();
  std::u16string text;
  if (in && out) {
    xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size()));
    xmlCharEncInFunc(handler, out, in);
    text = Utf8ToUtf16(
        std::string_view(C(xmlBufferContent(out)), static_cast<size_t>(xmlBufferLength(out))));
  }
  if (in) xmlBufferFree(in);
  if (out) xmlBufferFree(out);
  // A handler can hold an open converter, so it is closed even when a buffer could not be made.
  xmlCharEncCloseFunc(handler);
  return text;
}

// The result is a view into the caller's text and must not outlive it. For white space alone b
// reaches e, and the view is empty.
std::u16string_view TrimXmlSpace(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsXmlSpace(text[b])) ++b;
  while (e > b && IsXmlSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace xml
}  // namespace qor_platform
