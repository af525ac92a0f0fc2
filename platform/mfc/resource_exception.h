// CResourceException: a resource (a DC, a bitmap, a drawing object) could
// not be made or loaded. Thrown as a heap object like every CException.
#pragma once

#include "platform/mfc/exception.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CResourceException : public CException {
 public:
  CResourceException() = default;
  // "资源不足或未找到资源。"
  win::BOOL GetErrorMessage(char* message, win::UINT max,
                            win::UINT* help_context = nullptr) const override;
  win::BOOL GetErrorMessage(char* message, win::UINT max, win::UINT* help_context = nullptr) override;
};

// Throws `new CResourceException`.
[[noreturn]] QOR_PLATFORM_API void AfxThrowResourceException();

}  // namespace mfc
