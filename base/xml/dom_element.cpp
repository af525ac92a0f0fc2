/*
 * Reads and changes elements and their attributes, either by name and value or as attribute nodes.
 * Names are converted to UTF-16 for the length of the call, and values travel as variants without
 * conversion here. Check raises on a failed call before the local result is returned, so callers
 * get either a completed answer or an exception.
 */
#include "base/xml/dom_element.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

CXMLDOMElement::~CXMLDOMElement() = default;

mfc::CString CXMLDOMElement::GetTagName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_tagName(&out));
  return TakeText(out);
}

// The caller clears the returned VARIANT, which usually owns a string.
com::VARIANT CXMLDOMElement::GetAttribute(const char* name) {
  TextArg n(name);
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->getAttribute(n.get(), &out));
  return out;
}

void CXMLDOMElement::SetAttribute(const char* name, com::_variant_t value) {
  TextArg n(name);
  VariantArg v(value);
  Check(Held(*this)->setAttribute(n.get(), v.get()));
}

void CXMLDOMElement::RemoveAttribute(const char* name) {
  TextArg n(name);
  Check(Held(*this)->removeAttribute(n.get()));
}

CXMLDOMAttribute CXMLDOMElement::GetAttributeNode(const char* name) {
  TextArg n(name);
  CXMLDOMAttribute out;
  Check(Held(*this)->getAttributeNode(n.get(), &out));
  return out;
}

// The result is the attribute of the same name that was replaced, not the one passed in; it is
// empty when there was none.
CXMLDOMAttribute CXMLDOMElement::SetAttributeNode(com::IXMLDOMAttribute* attribute) {
  CXMLDOMAttribute out;
  Check(Held(*this)->setAttributeNode(attribute, &out));
  return out;
}

CXMLDOMAttribute CXMLDOMElement::RemoveAttributeNode(com::IXMLDOMAttribute* attribute) {
  CXMLDOMAttribute out;
  Check(Held(*this)->removeAttributeNode(attribute, &out));
  return out;
}

CXMLDOMNodeList CXMLDOMElement::GetElementsByTagName(const char* tag_name) {
  TextArg n(tag_name);
  CXMLDOMNodeList out;
  Check(Held(*this)->getElementsByTagName(n.get(), &out));
  return out;
}

// Adjacent text nodes below the element are merged, so neighbours "ab" and "cd" become one node
// "abcd".
void CXMLDOMElement::Normalize() { Check(Held(*this)->normalize()); }

CXMLDOMAttribute::~CXMLDOMAttribute() = default;

mfc::CString CXMLDOMAttribute::GetName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_name(&out));
  return TakeText(out);
}

// Returned as a plain VARIANT for the caller to clear.
com::VARIANT CXMLDOMAttribute::GetValue() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_value(&out));
  return out;
}

void CXMLDOMAttribute::SetValue(com::_variant_t value) {
  VariantArg v(value);
  Check(Held(*this)->put_value(v.get()));
}

}  // namespace qor_base
