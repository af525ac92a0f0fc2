/*
 * Reads the details of a parse error and asks the DOM implementation about features. The numeric
 * getters pass their COM call to one helper, while the text getters receive a BSTR and hand it to
 * TakeText. Each getter makes a fresh call, as nothing is cached in the wrapper.
 */
#include "base/xml/dom_parse_error.h"

#include "base/xml/com_call_internal.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

namespace {

// Runs call with the address of a zeroed LONG and returns the value once Check has accepted the
// HRESULT. Held is evaluated inside the lambdas, so an empty wrapper raises from within call.
template <class F>
int32_t Long(F&& call) {
  com::LONG out = 0;
  Check(call(&out));
  return out;
}

}  // namespace

CXMLDOMParseError::~CXMLDOMParseError() = default;

int32_t CXMLDOMParseError::GetErrorCode() {
  return Long([this](com::LONG* out) { return Held(*this)->get_errorCode(out); });
}
int32_t CXMLDOMParseError::GetLine() {
  return Long([this](com::LONG* out) { return Held(*this)->get_line(out); });
}
int32_t CXMLDOMParseError::GetLinepos() {
  return Long([this](com::LONG* out) { return Held(*this)->get_linepos(out); });
}
int32_t CXMLDOMParseError::GetFilepos() {
  return Long([this](com::LONG* out) { return Held(*this)->get_filepos(out); });
}

mfc::CString CXMLDOMParseError::GetUrl() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_url(&out));
  return TakeText(out);
}

mfc::CString CXMLDOMParseError::GetReason() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_reason(&out));
  return TakeText(out);
}

mfc::CString CXMLDOMParseError::GetSrcText() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_srcText(&out));
  return TakeText(out);
}

CXMLDOMImplementation::~CXMLDOMImplementation() = default;

// Compare the result with 0 rather than 1, because a true answer is -1.
int CXMLDOMImplementation::HasFeature(const char* feature, const char* version) {
  TextArg f(feature);
  TextArg v(version);
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->hasFeature(f.get(), v.get(), &out));
  return Flag(out);
}

}  // namespace qor_base
