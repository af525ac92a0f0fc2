/*
 * Implements the node operations that every DOM node wrapper inherits: walking the tree, changing
 * it, querying it, and reading names, values and markup. Each member prepares its arguments, calls
 * the same-named method on the held interface, and converts or returns a local result once Check
 * has passed. S_FALSE counts as success, so a missing relative or an unmatched query comes back as
 * an empty wrapper. Calling a member on such a wrapper raises E_POINTER, except for
 * CXMLDOMNode::GetText. Since bodies are kept here, the list of instantiations near the end
 * decides which interfaces can be used.
 */
#include "base/xml/dom_node.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

template <class I>
mfc::CString XmlNodeMembers<I>::GetNodeName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_nodeName(&out));
  return TakeText(out);
}

// Node kinds without a value, such as elements, give VT_NULL. The caller clears the returned
// VARIANT.
template <class I>
com::VARIANT XmlNodeMembers<I>::GetNodeValue() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_nodeValue(&out));
  return out;
}

template <class I>
void XmlNodeMembers<I>::SetNodeValue(com::_variant_t value) {
  VariantArg v(value);
  Check(Held(*this)->put_nodeValue(v.get()));
}

template <class I>
com::DOMNodeType XmlNodeMembers<I>::GetNodeType() {
  com::DOMNodeType out = com::NODE_INVALID;
  Check(Held(*this)->get_nodeType(&out));
  return out;
}

// A document or a detached node has no parent, and the result is then empty. Test it before
// walking further up.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetParentNode() {
  CXMLDOMNode out;
  Check(Held(*this)->get_parentNode(&out));
  return out;
}

template <class I>
CXMLDOMNodeList XmlNodeMembers<I>::GetChildNodes() {
  CXMLDOMNodeList out;
  Check(Held(*this)->get_childNodes(&out));
  return out;
}

template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetFirstChild() {
  CXMLDOMNode out;
  Check(Held(*this)->get_firstChild(&out));
  return out;
}

template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetLastChild() {
  CXMLDOMNode out;
  Check(Held(*this)->get_lastChild(&out));
  return out;
}

template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetPreviousSibling() {
  CXMLDOMNode out;
  Check(Held(*this)->get_previousSibling(&out));
  return out;
}

// After the last sibling the result is an empty wrapper, which is what ends a loop that starts at
// GetFirstChild.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetNextSibling() {
  CXMLDOMNode out;
  Check(Held(*this)->get_nextSibling(&out));
  return out;
}

// Nodes that cannot carry attributes, such as text nodes, give an empty wrapper, unlike an element
// without attributes, which gives a map of length 0.
template <class I>
CXMLDOMNamedNodeMap XmlNodeMembers<I>::GetAttributes() {
  CXMLDOMNamedNodeMap out;
  Check(Held(*this)->get_attributes(&out));
  return out;
}

// A variant holding no reference child puts the new node last, as AppendChild does. The reference
// is held by ref until the call is over.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::InsertBefore(com::IXMLDOMNode* new_child, com::_variant_t ref_child) {
  VariantArg ref(ref_child);
  CXMLDOMNode out;
  Check(Held(*this)->insertBefore(new_child, ref.get(), &out));
  return out;
}

// Returns the old child that was taken out, not the new one.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::ReplaceChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode* old_child) {
  CXMLDOMNode out;
  Check(Held(*this)->replaceChild(new_child, old_child, &out));
  return out;
}

// The removed node lives on in the returned wrapper and can be inserted elsewhere.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::RemoveChild(com::IXMLDOMNode* child) {
  CXMLDOMNode out;
  Check(Held(*this)->removeChild(child, &out));
  return out;
}

// Returns the node just added. A node that already has a parent is moved, not copied.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::AppendChild(com::IXMLDOMNode* new_child) {
  CXMLDOMNode out;
  Check(Held(*this)->appendChild(new_child, &out));
  return out;
}

// Having no children is reported as S_FALSE with a false flag, so it comes back as 0 and not as an
// exception.
template <class I>
int XmlNodeMembers<I>::HasChildNodes() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->hasChildNodes(&out));
  return Flag(out);
}

template <class I>
CXMLDOMDocument XmlNodeMembers<I>::GetOwnerDocument() {
  CXMLDOMDocument out;
  Check(Held(*this)->get_ownerDocument(&out));
  return out;
}

// A non-zero value copies the whole subtree, 0 the node without its children. Only the low 16 bits
// count, so 65536 would act as 0. The copy has no parent until it is inserted.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::CloneNode(int deep) {
  CXMLDOMNode out;
  Check(Held(*this)->cloneNode(static_cast<com::VARIANT_BOOL>(deep), &out));
  return out;
}

template <class I>
mfc::CString XmlNodeMembers<I>::GetNodeTypeString() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_nodeTypeString(&out));
  return TakeText(out);
}

// Joins the text of the node and everything below it. An empty wrapper raises here, which
// CXMLDOMNode::GetText avoids.
template <class I>
mfc::CString XmlNodeMembers<I>::GetText() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_text(&out));
  return TakeText(out);
}

// On an element this replaces all children with a single text node, so child elements are lost.
template <class I>
void XmlNodeMembers<I>::SetText(const char* text) {
  TextArg t(text);
  Check(Held(*this)->put_text(t.get()));
}

template <class I>
int XmlNodeMembers<I>::GetSpecified() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_specified(&out));
  return Flag(out);
}

template <class I>
CXMLDOMNode XmlNodeMembers<I>::GetDefinition() {
  CXMLDOMNode out;
  Check(Held(*this)->get_definition(&out));
  return out;
}

// The value follows the node's data type: an element typed "int" with the text 12 gives the number
// 12, not a string. The caller clears the VARIANT.
template <class I>
com::VARIANT XmlNodeMembers<I>::GetNodeTypedValue() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_nodeTypedValue(&out));
  return out;
}

template <class I>
void XmlNodeMembers<I>::SetNodeTypedValue(com::_variant_t value) {
  VariantArg v(value);
  Check(Held(*this)->put_nodeTypedValue(v.get()));
}

template <class I>
com::VARIANT XmlNodeMembers<I>::GetDataType() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_dataType(&out));
  return out;
}

template <class I>
void XmlNodeMembers<I>::SetDataType(const char* type) {
  TextArg t(type);
  Check(Held(*this)->put_dataType(t.get()));
}

// The markup is converted to GBK, so characters outside that code page are lost as "?". Use the
// document's Save where the exact text matters.
template <class I>
mfc::CString XmlNodeMembers<I>::GetXml() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_xml(&out));
  return TakeText(out);
}

template <class I>
mfc::CString XmlNodeMembers<I>::TransformNode(com::IXMLDOMNode* stylesheet) {
  com::BSTR out = nullptr;
  Check(Held(*this)->transformNode(stylesheet, &out));
  return TakeText(out);
}

// The output object receives the result directly, without the GBK conversion TransformNode makes.
// Its reference is held by v until the transformation is done.
template <class I>
void XmlNodeMembers<I>::TransformNodeToObject(com::IXMLDOMNode* stylesheet, com::_variant_t output) {
  VariantArg v(output);
  Check(Held(*this)->transformNodeToObject(stylesheet, v.get()));
}

// A query without matches gives a list of length 0, whereas a malformed query is a failure and
// raises.
template <class I>
CXMLDOMNodeList XmlNodeMembers<I>::SelectNodes(const char* query) {
  TextArg q(query);
  CXMLDOMNodeList out;
  Check(Held(*this)->selectNodes(q.get(), &out));
  return out;
}

// No match gives an empty wrapper, so test it before use; reading it with GetText yields an empty
// string.
template <class I>
CXMLDOMNode XmlNodeMembers<I>::SelectSingleNode(const char* query) {
  TextArg q(query);
  CXMLDOMNode out;
  Check(Held(*this)->selectSingleNode(q.get(), &out));
  return out;
}

template <class I>
int XmlNodeMembers<I>::GetParsed() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_parsed(&out));
  return Flag(out);
}

template <class I>
mfc::CString XmlNodeMembers<I>::GetNamespaceURI() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_namespaceURI(&out));
  return TakeText(out);
}

template <class I>
mfc::CString XmlNodeMembers<I>::GetPrefix() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_prefix(&out));
  return TakeText(out);
}

template <class I>
mfc::CString XmlNodeMembers<I>::GetBaseName() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_baseName(&out));
  return TakeText(out);
}

// A wrapper for another node interface needs a line here, after the member bodies, or its
// inherited members will not link.
template class XmlNodeMembers<com::IXMLDOMNode>;
template class XmlNodeMembers<com::IXMLDOMDocument>;
template class XmlNodeMembers<com::IXMLDOMDocument2>;
template class XmlNodeMembers<com::IXMLDOMElement>;
template class XmlNodeMembers<com::IXMLDOMAttribute>;
template class XmlNodeMembers<com::IXMLDOMCharacterData>;
template class XmlNodeMembers<com::IXMLDOMText>;
template class XmlNodeMembers<com::IXMLDOMComment>;
template class XmlNodeMembers<com::IXMLDOMCDATASection>;
template class XmlNodeMembers<com::IXMLDOMProcessingInstruction>;
template class XmlNodeMembers<com::IXMLDOMDocumentType>;
template class XmlNodeMembers<com::IXMLDOMEntity>;
template class XmlNodeMembers<com::IXMLDOMNotation>;
template class XmlNodeMembers<com::IXMLDOMDocumentFragment>;
template class XmlNodeMembers<com::IXMLDOMEntityReference>;

CXMLDOMNode::~CXMLDOMNode() = default;

// Hides the inherited GetText to give an empty string for an empty wrapper.
// SelectSingleNode(query).GetText() therefore works without a test, but a missing node and one
// with empty text look the same.
mfc::CString CXMLDOMNode::GetText() {
  if (!GetP()) return mfc::CString();
  return XmlNodeMembers::GetText();
}

CXMLDOMDocumentFragment::~CXMLDOMDocumentFragment() = default;
CXMLDOMEntityReference::~CXMLDOMEntityReference() = default;

}  // namespace qor_base
