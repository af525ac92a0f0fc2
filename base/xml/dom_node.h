// The node members of the DOM wrappers, and the wrappers of nodes that have
// no members of their own: CXMLDOMNode, CXMLDOMDocumentFragment and
// CXMLDOMEntityReference.
//
// Every member calls the interface member of the same name: text is GBK in
// (const char*, null as empty) and out (CString, characters code page 936
// lacks replaced), variants come in as _variant_t and go out as a raw
// VARIANT the caller clears, flags are int (true is -1), and further nodes
// come back as wrappers, empty where the DOM answers "none" (no sibling, no
// match). A failed call raises CComException* with its HRESULT; so does any
// member called on an empty wrapper (E_POINTER), except
// CXMLDOMNode::GetText, which answers an empty text.
#pragma once

#include "base/xml/com_exception.h"
#include "base/xml/dom_forward.h"
#include "base/xml/interface_calling_wrapper.h"
#include "platform/com/variant_t.h"
#include "platform/mfc/string.h"
#include "qor_base_export.h"

namespace qor_base {

// The members every node wrapper repeats; I is an interface that derives
// from IXMLDOMNode.
template <class I>
class XmlNodeMembers : public CInterfaceCallingWrapper<I> {
 public:
  using CInterfaceCallingWrapper<I>::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper<I>::operator=;

  mfc::CString GetNodeName();
  com::VARIANT GetNodeValue();
  void SetNodeValue(com::_variant_t value);
  com::DOMNodeType GetNodeType();
  CXMLDOMNode GetParentNode();
  CXMLDOMNodeList GetChildNodes();
  CXMLDOMNode GetFirstChild();
  CXMLDOMNode GetLastChild();
  CXMLDOMNode GetPreviousSibling();
  CXMLDOMNode GetNextSibling();
  CXMLDOMNamedNodeMap GetAttributes();
  CXMLDOMNode InsertBefore(com::IXMLDOMNode* new_child, com::_variant_t ref_child);
  CXMLDOMNode ReplaceChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode* old_child);
  CXMLDOMNode RemoveChild(com::IXMLDOMNode* child);
  CXMLDOMNode AppendChild(com::IXMLDOMNode* new_child);
  int HasChildNodes();
  CXMLDOMDocument GetOwnerDocument();
  CXMLDOMNode CloneNode(int deep);
  mfc::CString GetNodeTypeString();
  mfc::CString GetText();
  void SetText(const char* text);
  int GetSpecified();
  CXMLDOMNode GetDefinition();
  com::VARIANT GetNodeTypedValue();
  void SetNodeTypedValue(com::_variant_t value);
  com::VARIANT GetDataType();
  void SetDataType(const char* type);
  mfc::CString GetXml();
  mfc::CString TransformNode(com::IXMLDOMNode* stylesheet);
  void TransformNodeToObject(com::IXMLDOMNode* stylesheet, com::_variant_t output);
  CXMLDOMNodeList SelectNodes(const char* query);
  CXMLDOMNode SelectSingleNode(const char* query);
  int GetParsed();
  mfc::CString GetNamespaceURI();
  mfc::CString GetPrefix();
  mfc::CString GetBaseName();
};

extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMNode>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMDocument>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMDocument2>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMElement>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMAttribute>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMCharacterData>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMText>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMComment>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMCDATASection>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMProcessingInstruction>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMDocumentType>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMEntity>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMNotation>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMDocumentFragment>;
extern template class QOR_BASE_API XmlNodeMembers<com::IXMLDOMEntityReference>;

class QOR_BASE_API CXMLDOMNode : public XmlNodeMembers<com::IXMLDOMNode> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMNode() = default;
  ~CXMLDOMNode() override;
  // An empty text for an empty wrapper, without a call.
  mfc::CString GetText();
};

class QOR_BASE_API CXMLDOMDocumentFragment : public XmlNodeMembers<com::IXMLDOMDocumentFragment> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMDocumentFragment() = default;
  ~CXMLDOMDocumentFragment() override;
};

class QOR_BASE_API CXMLDOMEntityReference : public XmlNodeMembers<com::IXMLDOMEntityReference> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMEntityReference() = default;
  ~CXMLDOMEntityReference() override;
};

}  // namespace qor_base
