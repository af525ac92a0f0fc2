// _com_error: the exception that the compiler's COM support classes
// (_variant_t) throw when a conversion or an allocation fails.
#pragma once

#include "platform/com/types.h"
#include "qor_platform_export.h"

namespace com {

class QOR_PLATFORM_API _com_error {
 public:
  explicit _com_error(HRESULT hr) : hr_(hr) {}
  virtual ~_com_error() = default;
  HRESULT Error() const { return hr_; }

 private:
  HRESULT hr_;
};

// Throws _com_error(hr).
[[noreturn]] QOR_PLATFORM_API void _com_issue_error(HRESULT hr);

}  // namespace com
