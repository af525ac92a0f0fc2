// The fault of a load or a validation, and the IXMLDOMParseError object
// that reports it. A record with code 0 means no fault.
//
// The error code of a fault that libxml2 found is 0xC00C0000 plus libxml2's
// own error number (its xmlParserErrors), so that it reads as an XML
// parser's fault and names the rule that failed; faults of this layer use
// the HRESULT that names them (E_ACCESSDENIED for a place it does not read).
#pragma once

#include <string>

#include "platform/com/msxml.h"

namespace qor_platform {
namespace xml {

struct ParseErrorRecord {
  com::LONG code = 0;
  std::u16string url;
  std::u16string reason;    // one line, ending in "\r\n" as the DOM's reasons do
  std::u16string src_text;  // the line where the fault is
  com::LONG line = 0;       // from 1; 0 when unknown
  com::LONG linepos = 0;    // from 1, in characters
  com::LONG filepos = 0;    // from 0, in characters
};

constexpr com::LONG kParserErrorBase = static_cast<com::LONG>(0xC00C0000u);
inline com::LONG ParserErrorCode(int libxml2_code) { return kParserErrorBase + (libxml2_code & 0xFFFF); }

// A new parse-error object holding a copy of the record.
com::IXMLDOMParseError* NewParseError(const ParseErrorRecord& record);

}  // namespace xml
}  // namespace qor_platform
