// The wrappers of processing instructions and of what a DTD declares:
// CXMLDOMProcessingInstruction, CXMLDOMDocumentType, CXMLDOMEntity and
// CXMLDOMNotation. Identifiers come back as VT_BSTR, or VT_NULL when the
// declaration has none.
#pragma once

#include "base/xml/dom_node.h"

namespace qor_base {

class QOR_BASE_API CXMLDOMProcessingInstruction
    : public XmlNodeMembers<com::IXMLDOMProcessingInstruction> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMProcessingInstruction() = default;
  ~CXMLDOMProcessingInstruction() override;

  mfc::CString GetTarget();
  mfc::CString GetData();
  void SetData(const char* data);
};

class QOR_BASE_API CXMLDOMDocumentType : public XmlNodeMembers<com::IXMLDOMDocumentType> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMDocumentType() = default;
  ~CXMLDOMDocumentType() override;

  mfc::CString GetName();
  CXMLDOMNamedNodeMap GetEntities();
  CXMLDOMNamedNodeMap GetNotations();
};

class QOR_BASE_API CXMLDOMEntity : public XmlNodeMembers<com::IXMLDOMEntity> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMEntity() = default;
  ~CXMLDOMEntity() override;

  com::VARIANT GetPublicId();
  com::VARIANT GetSystemId();
  mfc::CString GetNotationName();
};

class QOR_BASE_API CXMLDOMNotation : public XmlNodeMembers<com::IXMLDOMNotation> {
 public:
  using XmlNodeMembers::XmlNodeMembers;
  using XmlNodeMembers::operator=;
  CXMLDOMNotation() = default;
  ~CXMLDOMNotation() override;

  com::VARIANT GetPublicId();
  com::VARIANT GetSystemId();
};

}  // namespace qor_base
