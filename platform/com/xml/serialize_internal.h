// Nodes written out as XML text, the way the DOM's xml property and its save
// give them: no indentation added; a document's children each followed by
// "\r\n".
#pragma once

#include <libxml/tree.h>

#include <string>

namespace qor_platform {
namespace xml {

// The XML of a node as UTF-8. For a document, the declaration loses its
// encoding: the text no longer has one.
std::string NodeXml(xmlNodePtr n);

// The bytes a document saves as, in the encoding its declaration names
// (UTF-8 without one; characters the encoding lacks become character
// references). False when libxml2 knows no such encoding.
bool DocumentBytes(xmlDocPtr doc, std::string* bytes);

}  // namespace xml
}  // namespace qor_platform
