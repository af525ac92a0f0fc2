/*
 * Builds a message text for each kind of exception and shows or throws it. COleException and
 * CInvalidArgException hand their text to Copy, which fits it to the caller's buffer; the base
 * class has no text and returns FALSE, and ReportError then shows a fixed sentence instead. The
 * throw helpers allocate with new, so handlers must catch a pointer.
 */
#include "platform/mfc/exception.h"

#include <cstdio>
#include <cstring>

#include "platform/win/message_box.h"

namespace mfc {

namespace {

const char kNoMessage[] = "没有可用的错误信息。";

win::BOOL Copy(const char* text, char* message, win::UINT max) {
  if (!message || max == 0) return win::FALSE;
  size_t n = std::strlen(text);
  // With max 8, a 20-byte text keeps its first 7 bytes and the zero goes to message[7].
  if (n >= max) n = max - 1;
  std::memcpy(message, text, n);
  message[n] = 0;
  return win::TRUE;
}

}  // namespace

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

win::BOOL CException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) const {
  if (help_context) *help_context = 0;
  // Cleared although the result is FALSE, so a caller that ignores the result still reads an empty
  // string.
  if (message && max) *message = 0;
  return win::FALSE;
}

win::BOOL CException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) {
  // The cast selects the const overload; without it this call would pick the same non-const method
  // and recurse forever.
  return static_cast<const CException*>(this)->GetErrorMessage(message, max, help_context);
}

int CException::ReportError(win::UINT type, win::UINT) {
  char text[512];
  // A virtual call, so a derived class's text is used when it has one.
  if (!GetErrorMessage(text, sizeof text)) std::snprintf(text, sizeof text, "%s", kNoMessage);
  return win::MessageBox(text, "", type);
}

win::BOOL COleException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) const {
  if (help_context) *help_context = 0;
  const char* known = nullptr;
  switch (m_sc) {
    case com::E_FAIL: known = "未指定的错误"; break;
    case com::E_NOTIMPL: known = "未实现"; break;
    case com::E_NOINTERFACE: known = "不支持此接口"; break;
    case com::E_POINTER: known = "无效指针"; break;
    case com::E_INVALIDARG: known = "参数错误"; break;
    case com::E_OUTOFMEMORY: known = "内存不足"; break;
    case com::E_ACCESSDENIED: known = "拒绝访问"; break;
    default: break;
  }
  char text[64];
  // The code is printed as unsigned so that a failure, negative as an SCODE, shows as eight hex
  // digits.
  if (known)
    std::snprintf(text, sizeof text, "%s (0x%08X)", known, static_cast<unsigned>(m_sc));
  else
    std::snprintf(text, sizeof text, "OLE 错误 0x%08X", static_cast<unsigned>(m_sc));
  return Copy(text, message, max);
}

win::BOOL COleException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) {
  return static_cast<const COleException*>(this)->GetErrorMessage(message, max, help_context);
}

win::BOOL CInvalidArgException::GetErrorMessage(char* message, win::UINT max,
                                                win::UINT* help_context) const {
  if (help_context) *help_context = 0;
  return Copy("参数无效。", message, max);
}

win::BOOL CInvalidArgException::GetErrorMessage(char* message, win::UINT max, win::UINT* help_context) {
  return static_cast<const CInvalidArgException*>(this)->GetErrorMessage(message, max, help_context);
}

void AfxThrowInvalidArgException() { throw new CInvalidArgException; }

void AfxThrowOleException(com::SCODE sc) { throw new COleException(sc); }

}  // namespace mfc
