// Every TinyXML parse of the system goes through here. TinyXML 2.6.2 steps
// over a text's terminating zero when a UTF-8 lead byte stands in its last
// three bytes and reads on past the end; the text is therefore parsed from
// a copy followed by kTinyXmlPadding zero bytes.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

namespace qor_base {

// A lead byte claims at most three bytes after it; the zero it lands on
// stops the read that follows.
constexpr size_t kTinyXmlPadding = 4;

// TiXmlDocument::Parse of `text` up to its first zero byte with `encoding`:
// what it reads is added to the document (which is not emptied first), and
// the document's error state tells how it went; true when it holds none.
bool ParseTinyXml(TiXmlDocument& doc, std::string text, TiXmlEncoding encoding);

}  // namespace qor_base
