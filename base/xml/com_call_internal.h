// How a wrapper member makes its COM call: narrow GBK text in and out
// through code page 936, variants moved in and cleared after, and every
// negative HRESULT raised as CComException.
#pragma once

#include <new>
#include <string>

#include "base/xml/com_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/variant_t.h"
#include "platform/mfc/string.h"
#include "platform/text/code_page.h"

namespace qor_base {
namespace xml_call {

// Raises CComException for a failure; S_OK, S_FALSE and the other successes pass.
inline com::HRESULT Check(com::HRESULT hr) {
  if (com::FAILED(hr)) CComException::Throw(hr);
  return hr;
}

// The held pointer; an empty wrapper raises CComException with E_POINTER.
template <class W>
auto Held(const W& wrapper) {
  auto* p = wrapper.GetP();
  if (!p) CComException::Throw(com::E_POINTER);
  return p;
}

// A text argument: UTF-16 of the GBK text (empty for null), freed with the call.
class TextArg {
 public:
  explicit TextArg(const char* gbk)
      : text_(qor_platform::AllocBstr(qor_platform::GbkToUtf16(gbk ? gbk : ""))) {
    if (!text_) CComException::Throw(com::E_OUTOFMEMORY);
  }
  ~TextArg() { com::SysFreeString(text_); }
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  com::BSTR get() const { return text_; }

 private:
  com::BSTR text_;
};

// A variant argument: the _variant_t's content moved into a plain VARIANT,
// cleared with the call.
class VariantArg {
 public:
  explicit VariantArg(com::_variant_t& value) : value_(value.Detach()) {}
  ~VariantArg() { com::VariantClear(&value_); }
  VariantArg(const VariantArg&) = delete;
  VariantArg& operator=(const VariantArg&) = delete;
  const com::VARIANT& get() const { return value_; }

 private:
  com::VARIANT value_;
};

// A text result in GBK (characters code page 936 lacks become "?"); frees
// it. Memory running out raises the platform's COM error, as a failed
// conversion there does.
inline mfc::CString TakeText(com::BSTR text) {
  try {
    mfc::CString out(qor_platform::Utf16ToGbk(qor_platform::BstrView(text)));
    com::SysFreeString(text);
    return out;
  } catch (const std::bad_alloc&) {
    com::SysFreeString(text);
    com::_com_issue_error(com::E_OUTOFMEMORY);
  }
}

// A 16-bit boolean widened with its sign: true is -1.
inline int Flag(com::VARIANT_BOOL b) { return static_cast<int>(b); }

inline com::VARIANT EmptyVariant() {
  com::VARIANT v;
  com::VariantInit(&v);
  return v;
}

}  // namespace xml_call
}  // namespace qor_base
