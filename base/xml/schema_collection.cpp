/*
 * Forwards schema-collection calls to the held COM interface and turns its results into C++
 * values. Text and variant arguments become locals that live until the call is over, and each
 * HRESULT goes through Check before an out value is used. The shared members are a template over
 * the interface, so both collection classes run the same code; the second adds validation and the
 * schema lookups.
 */
#include "base/xml/schema_collection.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

template <class I>
void XmlSchemaCollectionMembers<I>::Add(const char* namespace_uri, com::_variant_t schema) {
  TextArg ns(namespace_uri);
  VariantArg s(schema);
  Check(Held(*this)->add(ns.get(), s.get()));
}

template <class I>
CXMLDOMNode XmlSchemaCollectionMembers<I>::Get(const char* namespace_uri) {
  TextArg ns(namespace_uri);
  CXMLDOMNode out;
  Check(Held(*this)->get(ns.get(), &out));
  return out;
}

template <class I>
void XmlSchemaCollectionMembers<I>::Remove(const char* namespace_uri) {
  TextArg ns(namespace_uri);
  Check(Held(*this)->remove(ns.get()));
}

template <class I>
int32_t XmlSchemaCollectionMembers<I>::GetLength() {
  com::LONG out = 0;
  Check(Held(*this)->get_length(&out));
  return out;
}

template <class I>
mfc::CString XmlSchemaCollectionMembers<I>::GetNamespaceURI(int32_t index) {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_namespaceURI(index, &out));
  return TakeText(out);
}

template <class I>
void XmlSchemaCollectionMembers<I>::AddCollection(com::IXMLDOMSchemaCollection* other) {
  Check(Held(*this)->addCollection(other));
}

template <class I>
com::IUnknown* XmlSchemaCollectionMembers<I>::Get_newEnum() {
  // The enumerator goes back as a raw pointer; nothing here releases it, so its reference passes
  // to the caller.
  com::IUnknown* out = nullptr;
  Check(Held(*this)->get__newEnum(&out));
  return out;
}

// The member bodies are visible in this translation unit alone, so users link against these two
// instantiations. Another interface needs a line here and an extern template in the header.
template class XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection>;
template class XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection2>;

CXMLDOMSchemaCollection::~CXMLDOMSchemaCollection() = default;
CXMLDOMSchemaCollection2::~CXMLDOMSchemaCollection2() = default;

void CXMLDOMSchemaCollection2::Validate() { Check(Held(*this)->validate()); }

void CXMLDOMSchemaCollection2::SetValidateOnLoad(int validate) {
  // The value is passed on without normalising: use 0 or -1, which is VARIANT_TRUE.
  Check(Held(*this)->put_validateOnLoad(static_cast<com::VARIANT_BOOL>(validate)));
}

int CXMLDOMSchemaCollection2::GetValidateOnLoad() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_validateOnLoad(&out));
  return Flag(out);
}

com::ISchema* CXMLDOMSchemaCollection2::GetSchema(const char* namespace_uri) {
  TextArg ns(namespace_uri);
  com::ISchema* out = nullptr;
  Check(Held(*this)->getSchema(ns.get(), &out));
  return out;
}

com::ISchemaItem* CXMLDOMSchemaCollection2::GetDeclaration(com::IXMLDOMNode* node) {
  com::ISchemaItem* out = nullptr;
  Check(Held(*this)->getDeclaration(node, &out));
  return out;
}

}  // namespace qor_base
