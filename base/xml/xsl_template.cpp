/*
 * Wraps the two XSLT COM interfaces so that callers work with C++ strings, variants and wrapper
 * objects. A template takes a style sheet and makes processors; a processor takes its input and
 * parameters, is run by Transform and then yields its output. Each forwarding method passes the
 * COM result through Check before it returns anything, and the state lives in the held COM object,
 * not in the wrapper.
 */
#include "base/xml/xsl_template.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

CXSLTemplate::~CXSLTemplate() = default;

void CXSLTemplate::SetRefStylesheet(com::IXMLDOMNode* stylesheet) {
  Check(Held(*this)->putref_stylesheet(stylesheet));
}

CXMLDOMNode CXSLTemplate::GetStylesheet() {
  CXMLDOMNode out;
  Check(Held(*this)->get_stylesheet(&out));
  return out;
}

CXSLProcessor CXSLTemplate::CreateProcessor() {
  // The wrapper itself serves as the out-parameter, so the new processor arrives in the object
  // that is returned.
  CXSLProcessor out;
  Check(Held(*this)->createProcessor(&out));
  return out;
}

CXSLProcessor::~CXSLProcessor() = default;

void CXSLProcessor::SetInput(com::_variant_t input) {
  // A named local, so that the converted argument outlives the call that uses it; the TextArg
  // locals below follow the same rule.
  VariantArg v(input);
  Check(Held(*this)->put_input(v.get()));
}

com::VARIANT CXSLProcessor::GetInput() {
  // Starts empty because the call fills it in. By COM's rule for out-parameters the contents then
  // belong to the caller, who has to clear them.
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_input(&out));
  return out;
}

CXSLTemplate CXSLProcessor::GetOwnerTemplate() {
  CXSLTemplate out;
  Check(Held(*this)->get_ownerTemplate(&out));
  return out;
}

void CXSLProcessor::SetStartMode(const char* mode, const char* namespace_uri) {
  TextArg m(mode);
  TextArg ns(namespace_uri);
  Check(Held(*this)->setStartMode(m.get(), ns.get()));
}

mfc::CString CXSLProcessor::GetStartMode() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_startMode(&out));
  return TakeText(out);
}

mfc::CString CXSLProcessor::GetStartModeURI() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_startModeURI(&out));
  return TakeText(out);
}

void CXSLProcessor::SetOutput(com::_variant_t output) {
  VariantArg v(output);
  Check(Held(*this)->put_output(v.get()));
}

com::VARIANT CXSLProcessor::GetOutput() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_output(&out));
  return out;
}

int CXSLProcessor::Transform() {
  // COM's true is -1, not 1, so the result goes through Flag instead of being returned as it
  // stands.
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->transform(&out));
  return Flag(out);
}

void CXSLProcessor::Reset() { Check(Held(*this)->reset()); }

int32_t CXSLProcessor::GetReadyState() {
  com::LONG out = 0;
  Check(Held(*this)->get_readyState(&out));
  return out;
}

void CXSLProcessor::AddParameter(const char* base_name, com::_variant_t value,
                                 const char* namespace_uri) {
  TextArg n(base_name);
  VariantArg v(value);
  TextArg ns(namespace_uri);
  Check(Held(*this)->addParameter(n.get(), v.get(), ns.get()));
}

void CXSLProcessor::AddObject(com::IDispatch* object, const char* namespace_uri) {
  TextArg ns(namespace_uri);
  Check(Held(*this)->addObject(object, ns.get()));
}

CXMLDOMNode CXSLProcessor::GetStylesheet() {
  CXMLDOMNode out;
  Check(Held(*this)->get_stylesheet(&out));
  return out;
}

}  // namespace qor_base
