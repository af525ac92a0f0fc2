/*
 * Implements the node collections as single calls on the held COM interface. Held(*this) supplies
 * the interface, Check receives the call's HRESULT, and only after that is the output returned as
 * a wrapper, number, text or raw VARIANT. The list and the selection share template bodies
 * instantiated here, while the attribute map has its own. NextNode and Reset act on a position
 * kept by the COM object, so wrappers that hold the same object also share that position.
 */
#include "base/xml/dom_node_list.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

template <class I>
CXMLDOMNode XmlNodeListMembers<I>::GetItem(int32_t index) {
  // &out is the address of the wrapper's pointer member, so out must still be empty when the call
  // writes to it. The reference the call hands over lands there directly and out releases it; an
  // extra AddRef would leak the node.
  CXMLDOMNode out;
  Check(Held(*this)->get_item(index, &out));
  return out;
}

template <class I>
int32_t XmlNodeListMembers<I>::GetLength() {
  com::LONG out = 0;
  Check(Held(*this)->get_length(&out));
  return out;
}

template <class I>
CXMLDOMNode XmlNodeListMembers<I>::NextNode() {
  CXMLDOMNode out;
  Check(Held(*this)->nextNode(&out));
  return out;
}

template <class I>
void XmlNodeListMembers<I>::Reset() {
  Check(Held(*this)->reset());
}

template <class I>
com::IUnknown* XmlNodeListMembers<I>::Get_newEnum() {
  com::IUnknown* out = nullptr;
  Check(Held(*this)->get__newEnum(&out));
  return out;
}

// The member bodies are visible in this file only, so another interface needs an instantiation
// here and a matching extern line in the header.
template class XmlNodeListMembers<com::IXMLDOMNodeList>;
template class XmlNodeListMembers<com::IXMLDOMSelection>;

CXMLDOMNodeList::~CXMLDOMNodeList() = default;
CXMLDOMSelection::~CXMLDOMSelection() = default;

mfc::CString CXMLDOMSelection::GetExpr() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_expr(&out));
  return TakeText(out);
}

void CXMLDOMSelection::SetExpr(const char* expression) {
  // The converted text is held in a local so that the pointer from get() stays valid until
  // put_expr returns.
  TextArg e(expression);
  Check(Held(*this)->put_expr(e.get()));
}

CXMLDOMNode CXMLDOMSelection::GetContext() {
  CXMLDOMNode out;
  Check(Held(*this)->get_context(&out));
  return out;
}

void CXMLDOMSelection::SetRefContext(com::IXMLDOMNode* context) {
  Check(Held(*this)->putref_context(context));
}

CXMLDOMNode CXMLDOMSelection::PeekNode() {
  CXMLDOMNode out;
  Check(Held(*this)->peekNode(&out));
  return out;
}

CXMLDOMNode CXMLDOMSelection::Matches(com::IXMLDOMNode* node) {
  CXMLDOMNode out;
  Check(Held(*this)->matches(node, &out));
  return out;
}

CXMLDOMNode CXMLDOMSelection::RemoveNext() {
  CXMLDOMNode out;
  Check(Held(*this)->removeNext(&out));
  return out;
}

void CXMLDOMSelection::RemoveAll() { Check(Held(*this)->removeAll()); }

// Copying the wrapper only adds a reference to the same selection, so both copies would advance
// one position. This asks the COM object for a separate selection instead.
CXMLDOMSelection CXMLDOMSelection::Clone() {
  CXMLDOMSelection out;
  Check(Held(*this)->clone(&out));
  return out;
}

com::VARIANT CXMLDOMSelection::GetProperty(const char* name) {
  TextArg n(name);
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->getProperty(n.get(), &out));
  return out;
}

void CXMLDOMSelection::SetProperty(const char* name, com::_variant_t value) {
  TextArg n(name);
  VariantArg v(value);
  Check(Held(*this)->setProperty(n.get(), v.get()));
}

CXMLDOMNamedNodeMap::~CXMLDOMNamedNodeMap() = default;

CXMLDOMNode CXMLDOMNamedNodeMap::GetNamedItem(const char* name) {
  TextArg n(name);
  CXMLDOMNode out;
  Check(Held(*this)->getNamedItem(n.get(), &out));
  return out;
}

CXMLDOMNode CXMLDOMNamedNodeMap::SetNamedItem(com::IXMLDOMNode* item) {
  CXMLDOMNode out;
  Check(Held(*this)->setNamedItem(item, &out));
  return out;
}

CXMLDOMNode CXMLDOMNamedNodeMap::RemoveNamedItem(const char* name) {
  TextArg n(name);
  CXMLDOMNode out;
  Check(Held(*this)->removeNamedItem(n.get(), &out));
  return out;
}

CXMLDOMNode CXMLDOMNamedNodeMap::GetItem(int32_t index) {
  CXMLDOMNode out;
  Check(Held(*this)->get_item(index, &out));
  return out;
}

int32_t CXMLDOMNamedNodeMap::GetLength() {
  com::LONG out = 0;
  Check(Held(*this)->get_length(&out));
  return out;
}

// The two parts of the name are converted separately. A null namespace_uri goes in as empty text,
// so ("id", nullptr) asks for "id" with an empty namespace.
CXMLDOMNode CXMLDOMNamedNodeMap::GetQualifiedItem(const char* base_name, const char* namespace_uri) {
  TextArg b(base_name);
  TextArg ns(namespace_uri);
  CXMLDOMNode out;
  Check(Held(*this)->getQualifiedItem(b.get(), ns.get(), &out));
  return out;
}

CXMLDOMNode CXMLDOMNamedNodeMap::RemoveQualifiedItem(const char* base_name, const char* namespace_uri) {
  TextArg b(base_name);
  TextArg ns(namespace_uri);
  CXMLDOMNode out;
  Check(Held(*this)->removeQualifiedItem(b.get(), ns.get(), &out));
  return out;
}

CXMLDOMNode CXMLDOMNamedNodeMap::NextNode() {
  CXMLDOMNode out;
  Check(Held(*this)->nextNode(&out));
  return out;
}

void CXMLDOMNamedNodeMap::Reset() { Check(Held(*this)->reset()); }

com::IUnknown* CXMLDOMNamedNodeMap::Get_newEnum() {
  com::IUnknown* out = nullptr;
  Check(Held(*this)->get__newEnum(&out));
  return out;
}

}  // namespace qor_base
