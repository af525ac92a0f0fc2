// CComException: what the COM interface wrappers throw when a COM call fails.
// It is thrown as a heap object (catch (qor_base::CComException*)) with
// auto-delete on, so the catcher frees it with Delete(). m_hr is the HRESULT
// that failed.
#pragma once

#include "platform/com/types.h"
#include "platform/mfc/exception.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CComException : public mfc::CException {
 public:
  explicit CComException(com::HRESULT hr) : mfc::CException(win::TRUE), m_hr(hr) {}
  ~CComException() override;

  // Throws `new CComException(hr)`.
  [[noreturn]] static void Throw(com::HRESULT hr);

  com::HRESULT m_hr;
};

// The same as CComException::Throw.
[[noreturn]] QOR_BASE_API void AfxThrowComException(com::HRESULT hr);

}  // namespace qor_base
