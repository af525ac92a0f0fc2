/*
 * Pads its own by-value copy of the text, parses it and returns whether the document is free of
 * errors.
 */
#include "base/xml/tinyxml_parse_internal.h"

#include <utility>

namespace qor_base {

bool ParseTinyXml(TiXmlDocument& doc, std::string text, TiXmlEncoding encoding) {
  text.append(kTinyXmlPadding, '\0');
  doc.Parse(text.c_str(), nullptr, encoding);
  return !doc.Error();
}

}  // namespace qor_base
