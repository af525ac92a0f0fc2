// The XSLT wrappers: CXSLTemplate (a compiled style sheet) and CXSLProcessor
// (one transform with its input, parameters and output).
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

class QOR_BASE_API CXSLTemplate : public CInterfaceCallingWrapper<com::IXSLTemplate> {
 public:
  using CInterfaceCallingWrapper::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper::operator=;
  CXSLTemplate() = default;
  ~CXSLTemplate() override;

  void SetRefStylesheet(com::IXMLDOMNode* stylesheet);
  CXMLDOMNode GetStylesheet();
  CXSLProcessor CreateProcessor();
};

class QOR_BASE_API CXSLProcessor : public CInterfaceCallingWrapper<com::IXSLProcessor> {
 public:
  using CInterfaceCallingWrapper::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper::operator=;
  CXSLProcessor() = default;
  ~CXSLProcessor() override;

  void SetInput(com::_variant_t input);
  com::VARIANT GetInput();
  CXSLTemplate GetOwnerTemplate();
  void SetStartMode(const char* mode, const char* namespace_uri);
  mfc::CString GetStartMode();
  mfc::CString GetStartModeURI();
  void SetOutput(com::_variant_t output);
  // The result text (VT_BSTR) after Transform, unless an output object was set.
  com::VARIANT GetOutput();
  int Transform();
  void Reset();
  int32_t GetReadyState();
  void AddParameter(const char* base_name, com::_variant_t value, const char* namespace_uri);
  void AddObject(com::IDispatch* object, const char* namespace_uri);
  CXMLDOMNode GetStylesheet();
};

}  // namespace qor_base
