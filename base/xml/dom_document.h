// The document wrappers CXMLDOMDocument and CXMLDOMDocument2: the node
// members (base/xml/dom_node.h) and the document's own. Loads report a
// malformed text through their flag (0) and GetParseError, not by an
// exception; `Load` reads local files only.
#pragma once

#include "base/xml/dom_node.h"

namespace qor_base {

// The members of both document interfaces.
template <class I>
class XmlDocumentMembers : public XmlNodeMembers<I> {
 public:
  using XmlNodeMembers<I>::XmlNodeMembers;
  using XmlNodeMembers<I>::operator=;

  CXMLDOMDocumentType GetDoctype();
  CXMLDOMImplementation GetImplementation();
  CXMLDOMElement GetDocumentElement();
  void SetRefDocumentElement(com::IXMLDOMElement* element);
  // A node from this or another Create member belongs to the document but stays outside its tree
  // until it is inserted, for example with AppendChild.
  CXMLDOMElement CreateElement(const char* tag_name);
  CXMLDOMDocumentFragment CreateDocumentFragment();
  CXMLDOMText CreateTextNode(const char* data);
  CXMLDOMComment CreateComment(const char* data);
  CXMLDOMCDATASection CreateCDATASection(const char* data);
  CXMLDOMProcessingInstruction CreateProcessingInstruction(const char* target, const char* data);
  CXMLDOMAttribute CreateAttribute(const char* name);
  CXMLDOMEntityReference CreateEntityReference(const char* name);
  CXMLDOMNodeList GetElementsByTagName(const char* tag_name);
  // Of the Create members, this one alone takes a namespace, so elements and attributes in a
  // namespace are made here.
  CXMLDOMNode CreateNode(com::_variant_t type, const char* name, const char* namespace_uri);
  CXMLDOMNode NodeFromID(const char* id);
  // Success is -1, so compare the result with 0 and not with 1. The same holds for LoadXML and the
  // flag getters below.
  int Load(com::_variant_t source);
  int32_t GetReadyState();
  // Read this after a load returned 0, before another load replaces the error.
  CXMLDOMParseError GetParseError();
  mfc::CString GetUrl();
  int GetAsync();
  void SetAsync(int async);
  void Abort();
  int LoadXML(const char* xml);
  void Save(com::_variant_t destination);
  int GetValidateOnParse();
  void SetValidateOnParse(int validate);
  int GetResolveExternals();
  void SetResolveExternals(int resolve);
  int GetPreserveWhiteSpace();
  void SetPreserveWhiteSpace(int preserve);
  void SetOnreadystatechange(com::_variant_t handler);
  void SetOndataavailable(com::_variant_t handler);
  void SetOntransformnode(com::_variant_t handler);
};

// The bodies are in dom_document.cpp, and including files link to the instantiations there.
extern template class QOR_BASE_API XmlDocumentMembers<com::IXMLDOMDocument>;
extern template class QOR_BASE_API XmlDocumentMembers<com::IXMLDOMDocument2>;

class QOR_BASE_API CXMLDOMDocument : public XmlDocumentMembers<com::IXMLDOMDocument> {
 public:
  using XmlDocumentMembers::XmlDocumentMembers;
  using XmlDocumentMembers::operator=;
  CXMLDOMDocument() = default;
  ~CXMLDOMDocument() override;
};

// Shares its members with CXMLDOMDocument through the template but does not derive from it, so one
// cannot be passed as a reference to the other.
class QOR_BASE_API CXMLDOMDocument2 : public XmlDocumentMembers<com::IXMLDOMDocument2> {
 public:
  using XmlDocumentMembers::XmlDocumentMembers;
  using XmlDocumentMembers::operator=;
  CXMLDOMDocument2() = default;
  ~CXMLDOMDocument2() override;

  CXMLDOMSchemaCollection GetNamespaces();
  com::VARIANT GetSchemas();
  // The variant's content is moved out of the parameter, which leaves the caller's own variant as
  // it was.
  void SetRefSchemas(com::_variant_t schemas);
  CXMLDOMParseError Validate();
  void SetProperty(const char* name, com::_variant_t value);
  com::VARIANT GetProperty(const char* name);
};

}  // namespace qor_base
