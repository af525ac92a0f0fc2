/*
 * Supplies the fixed text of a resource failure, and throws the exception as a heap object, so a
 * handler receives a pointer.
 */
#include "platform/mfc/resource_exception.h"

#include <algorithm>
#include <cstring>

namespace mfc {

win::BOOL CResourceException::GetErrorMessage(char* message, win::UINT max,
                                              win::UINT* help_context) const {
  static const char kText[] = "资源不足或未找到资源。";
  if (help_context) *help_context = 0;
  if (!message || max == 0) return win::FALSE;
  // One byte is kept for the terminator: a max of 5 copies at most 4 bytes.
  size_t n = std::min<size_t>(std::strlen(kText), max - 1);
  std::memcpy(message, kText, n);
  message[n] = 0;
  return win::TRUE;
}

win::BOOL CResourceException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) {
  // The cast selects the const overload; without it this function would call itself endlessly.
  return static_cast<const CResourceException*>(this)->GetErrorMessage(message, max, help_context);
}

void AfxThrowResourceException() { throw new CResourceException; }

}  // namespace mfc
