// TinyXML walks shared by the style files.
#pragma once

#include <tinyxml.h>

#include <cstring>

namespace qor_skin {

// The first child element of that name (any name for null), or null.
inline TiXmlElement* FirstChildNamed(TiXmlNode* parent, const char* name) {
  if (!parent) return nullptr;
  return name ? parent->FirstChildElement(name) : parent->FirstChildElement();
}

// The attribute's text, "" when the element lacks it.
inline const char* AttributeText(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

inline bool ElementIs(const TiXmlElement* element, const char* name) {
  return std::strcmp(element->Value(), name) == 0;
}

}  // namespace qor_skin
