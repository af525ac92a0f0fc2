// The element and attribute wrappers: node members (base/xml/dom_node.h)
// and their own.
#pragma once

#include "base/xml/dom_node.h"

namespace qor_base {

class QOR_BASE_API CXMLDOMElement : public XmlNodeMembers<com::IXMLDOMElement> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMElement() = default;
  ~CXMLDOMElement() override;

  mfc::CString GetTagName();
  // VT_NULL for an attribute the element lacks.
  com::VARIANT GetAttribute(const char* name);
  // Creates the attribute if the element lacks it and otherwise overwrites its value.
  void SetAttribute(const char* name, com::_variant_t value);
  void RemoveAttribute(const char* name);
  // An absent attribute gives an empty wrapper here, where GetAttribute gives a VT_NULL value.
  CXMLDOMAttribute GetAttributeNode(const char* name);
  CXMLDOMAttribute SetAttributeNode(com::IXMLDOMAttribute* attribute);
  CXMLDOMAttribute RemoveAttributeNode(com::IXMLDOMAttribute* attribute);
  // Searches all levels below the element, not just its children; "*" matches every tag name.
  CXMLDOMNodeList GetElementsByTagName(const char* tag_name);
  void Normalize();
};

// Wraps an attribute as a node of its own. Its parent is not the element carrying it, so
// GetParentNode gives an empty wrapper.
class QOR_BASE_API CXMLDOMAttribute : public XmlNodeMembers<com::IXMLDOMAttribute> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMAttribute() = default;
  ~CXMLDOMAttribute() override;

  mfc::CString GetName();
  com::VARIANT GetValue();
  void SetValue(com::_variant_t value);
};

}  // namespace qor_base
