// The wrappers of a load's or a validation's parse error and of the DOM
// implementation object.
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

class QOR_BASE_API CXMLDOMParseError : public CInterfaceCallingWrapper<com::IXMLDOMParseError> {
 public:
  using CInterfaceCallingWrapper::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper::operator=;
  CXMLDOMParseError() = default;
  ~CXMLDOMParseError() override;

  // 0 when there was no fault.
  int32_t GetErrorCode();
  int32_t GetLine();
  int32_t GetLinepos();
  int32_t GetFilepos();
  mfc::CString GetUrl();
  mfc::CString GetReason();
  mfc::CString GetSrcText();
};

class QOR_BASE_API CXMLDOMImplementation : public CInterfaceCallingWrapper<com::IXMLDOMImplementation> {
 public:
  using CInterfaceCallingWrapper::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper::operator=;
  CXMLDOMImplementation() = default;
  ~CXMLDOMImplementation() override;

  int HasFeature(const char* feature, const char* version);
};

}  // namespace qor_base
