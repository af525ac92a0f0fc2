// The wrappers of node collections: CXMLDOMNodeList, CXMLDOMSelection (the
// result of SelectNodes) and CXMLDOMNamedNodeMap (an element's attributes).
// GetItem at or past the length gives an empty wrapper.
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

template <class I>
class XmlNodeListMembers : public CInterfaceCallingWrapper<I> {
 public:
  using CInterfaceCallingWrapper<I>::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper<I>::operator=;

  // Indexes start at 0: with a length of 3, 0 to 2 give nodes and 3 gives an empty wrapper.
  CXMLDOMNode GetItem(int32_t index);
  int32_t GetLength();
  // An empty wrapper marks the end, so a loop tests the result before using it. Call Reset first
  // if the collection may have been walked before.
  CXMLDOMNode NextNode();
  void Reset();
  // The caller releases the enumerator.
  com::IUnknown* Get_newEnum();
};

extern template class QOR_BASE_API XmlNodeListMembers<com::IXMLDOMNodeList>;
extern template class QOR_BASE_API XmlNodeListMembers<com::IXMLDOMSelection>;

class QOR_BASE_API CXMLDOMNodeList : public XmlNodeListMembers<com::IXMLDOMNodeList> {
 public:
  using XmlNodeListMembers::XmlNodeListMembers;
  using XmlNodeListMembers::operator=;
  CXMLDOMNodeList() = default;
  ~CXMLDOMNodeList() override;
};

// Adds to the list members the query expression, its context node and removal of matched nodes.
class QOR_BASE_API CXMLDOMSelection : public XmlNodeListMembers<com::IXMLDOMSelection> {
 public:
  using XmlNodeListMembers::XmlNodeListMembers;
  using XmlNodeListMembers::operator=;
  CXMLDOMSelection() = default;
  ~CXMLDOMSelection() override;

  mfc::CString GetExpr();
  void SetExpr(const char* expression);
  CXMLDOMNode GetContext();
  void SetRefContext(com::IXMLDOMNode* context);
  CXMLDOMNode PeekNode();
  CXMLDOMNode Matches(com::IXMLDOMNode* node);
  CXMLDOMNode RemoveNext();
  void RemoveAll();
  CXMLDOMSelection Clone();
  com::VARIANT GetProperty(const char* name);
  void SetProperty(const char* name, com::_variant_t value);
};

// Derives from the pointer wrapper directly, so its GetItem, GetLength, NextNode and Reset are
// separate from the template's; a change to one set does not reach the other.
class QOR_BASE_API CXMLDOMNamedNodeMap : public CInterfaceCallingWrapper<com::IXMLDOMNamedNodeMap> {
 public:
  using CInterfaceCallingWrapper::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper::operator=;
  CXMLDOMNamedNodeMap() = default;
  ~CXMLDOMNamedNodeMap() override;

  CXMLDOMNode GetNamedItem(const char* name);
  CXMLDOMNode SetNamedItem(com::IXMLDOMNode* item);
  CXMLDOMNode RemoveNamedItem(const char* name);
  CXMLDOMNode GetItem(int32_t index);
  int32_t GetLength();
  CXMLDOMNode GetQualifiedItem(const char* base_name, const char* namespace_uri);
  CXMLDOMNode RemoveQualifiedItem(const char* base_name, const char* namespace_uri);
  CXMLDOMNode NextNode();
  void Reset();
  // The pointer is raw and carries a reference that the caller releases.
  com::IUnknown* Get_newEnum();
};

}  // namespace qor_base
