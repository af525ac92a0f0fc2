// Turning text into a libxml2 document the way the DOM loads it: nothing
// outside is read (libxml_guard_internal.h); white-space-only text is dropped
// unless white space is preserved (or xml:space="preserve" says so); the XML
// declaration becomes the document's first child, a processing instruction
// named "xml", as the DOM shows it.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "platform/com/xml/parse_error_internal.h"

namespace qor_platform {
namespace xml {

// Text handed over as UTF-16: a declared encoding does not apply to it.
// Null, with *error describing the fault, for text that is not well formed.
xmlDocPtr ParseText(std::u16string_view text, const std::string& url, bool preserve_white_space,
                    ParseErrorRecord* error);
// Bytes as a file holds them: a byte-order mark or the declared encoding
// decides how they read (UTF-8 when neither does); the names of code page
// 936 (gb2312, gbk, cp936 ...) read through this system's code page 936.
xmlDocPtr ParseBytes(const std::string& bytes, const std::string& url, bool preserve_white_space,
                     ParseErrorRecord* error);

// The first error that `capture` holds, as a parse error of `source`.
struct CapturedError;
void FillParseError(const CapturedError& e, std::u16string_view source, const std::u16string& url,
                    ParseErrorRecord* error);

// Whether an encoding name is one of code page 936's (gb2312, gbk, cp936 ...).
bool IsCodePage936Name(std::string name);

// The value of the pseudo-attribute `name` in a declaration's data
// ('version="1.0" encoding="GBK"'), or empty.
std::string DeclarationValue(const std::string& data, const std::string& name);

}  // namespace xml
}  // namespace qor_platform
