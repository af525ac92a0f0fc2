// Text between the COM side (BSTR, UTF-16) and libxml2 (xmlChar, UTF-8).
#pragma once

#include <libxml/xmlstring.h>

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace qor_platform {
namespace xml {

// The UTF-8 form of a BSTR (a null one is empty; an unpaired surrogate becomes U+FFFD).
std::string Utf8(com::BSTR text);
std::string Utf8(std::u16string_view text);
// The UTF-16 form of libxml2's text (null is empty).
std::u16string Utf16(const xmlChar* text);
std::u16string Utf16(std::string_view utf8);

inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
inline const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// A new BSTR for *out: E_INVALIDARG for a null out, E_OUTOFMEMORY (and null)
// when it cannot be made.
com::HRESULT ReturnText(std::u16string_view text, com::BSTR* out);
com::HRESULT ReturnUtf8(std::string_view utf8, com::BSTR* out);
com::HRESULT ReturnXmlText(const xmlChar* text, com::BSTR* out);

// Bytes in an encoding named the way HTTP and XML name them, as UTF-16:
// code page 936's names read through this system's code page, UTF-16 by its
// byte-order mark (little-endian without one), others through libxml2's
// converters; an empty or unknown name reads as UTF-8 (a UTF-8 or UTF-16
// byte-order mark then decides).
std::u16string DecodeBytes(const std::string& bytes, const std::string& encoding);

// XML's white space: space, tab, CR and LF.
inline bool IsXmlSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
std::u16string_view TrimXmlSpace(std::u16string_view text);

}  // namespace xml
}  // namespace qor_platform
