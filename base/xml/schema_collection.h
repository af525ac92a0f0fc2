// The wrappers of schema collections: CXMLDOMSchemaCollection and
// CXMLDOMSchemaCollection2. `Add` takes a namespace and a local schema file
// or schema document; the schema object model (GetSchema, GetDeclaration)
// has no stand-in and raises CComException with E_NOTIMPL.
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

template <class I>
class XmlSchemaCollectionMembers : public CInterfaceCallingWrapper<I> {
 public:
  using CInterfaceCallingWrapper<I>::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper<I>::operator=;

  void Add(const char* namespace_uri, com::_variant_t schema);
  CXMLDOMNode Get(const char* namespace_uri);
  void Remove(const char* namespace_uri);
  int32_t GetLength();
  mfc::CString GetNamespaceURI(int32_t index);
  void AddCollection(com::IXMLDOMSchemaCollection* other);
  com::IUnknown* Get_newEnum();
};

extern template class QOR_BASE_API XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection>;
extern template class QOR_BASE_API XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection2>;

class QOR_BASE_API CXMLDOMSchemaCollection
    : public XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection> {
 public:
  using XmlSchemaCollectionMembers::XmlSchemaCollectionMembers;
  using XmlSchemaCollectionMembers::operator=;
  CXMLDOMSchemaCollection() = default;
  ~CXMLDOMSchemaCollection() override;
};

class QOR_BASE_API CXMLDOMSchemaCollection2
    : public XmlSchemaCollectionMembers<com::IXMLDOMSchemaCollection2> {
 public:
  using XmlSchemaCollectionMembers::XmlSchemaCollectionMembers;
  using XmlSchemaCollectionMembers::operator=;
  CXMLDOMSchemaCollection2() = default;
  ~CXMLDOMSchemaCollection2() override;

  void Validate();
  void SetValidateOnLoad(int validate);
  int GetValidateOnLoad();
  // The caller releases the results.
  com::ISchema* GetSchema(const char* namespace_uri);
  com::ISchemaItem* GetDeclaration(com::IXMLDOMNode* node);
};

}  // namespace qor_base
