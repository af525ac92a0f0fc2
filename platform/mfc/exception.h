// CException, the base of the framework's exceptions, thrown as heap objects
// (`throw new ...`, caught by pointer): the catcher frees one with Delete(),
// which deletes it when it was made with auto-delete on (the default).
// COleException carries a failed HRESULT; AfxThrowOleException throws one.
#pragma once

#include "platform/com/types.h"
#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CException {
 public:
  explicit CException(win::BOOL auto_delete = win::TRUE) : m_bAutoDelete(auto_delete) {}
  virtual ~CException() = default;
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;

  // Frees an exception made with auto-delete on; one made on the stack or
  // with auto-delete off is left to its owner.
  void Delete();

  // Writes the exception's message (GBK, at most `max` bytes with the final
  // zero) and the help context; FALSE when it has none, as here.
  virtual win::BOOL GetErrorMessage(char* message, win::UINT max,
                                    win::UINT* help_context = nullptr) const;
  virtual win::BOOL GetErrorMessage(char* message, win::UINT max, win::UINT* help_context = nullptr);
  // Shows the message in a message box (platform/win/message_box.h);
  // returns the button chosen.
  virtual int ReportError(win::UINT type = 0x10 /* MB_ICONERROR */, win::UINT message_id = 0);

  win::BOOL m_bAutoDelete;
};

class QOR_PLATFORM_API COleException : public CException {
 public:
  explicit COleException(com::SCODE sc) : m_sc(sc) {}

  // "OLE 错误 0x80004005"-style text naming the code.
  win::BOOL GetErrorMessage(char* message, win::UINT max,
                            win::UINT* help_context = nullptr) const override;
  win::BOOL GetErrorMessage(char* message, win::UINT max, win::UINT* help_context = nullptr) override;

  com::SCODE m_sc;
};

// An argument that a framework call cannot take (a null name, among others).
class QOR_PLATFORM_API CInvalidArgException : public CException {
 public:
  CInvalidArgException() = default;
  win::BOOL GetErrorMessage(char* message, win::UINT max,
                            win::UINT* help_context = nullptr) const override;
  win::BOOL GetErrorMessage(char* message, win::UINT max, win::UINT* help_context = nullptr) override;
};

// Throws `new CInvalidArgException`.
[[noreturn]] QOR_PLATFORM_API void AfxThrowInvalidArgException();

// Throws `new COleException(sc)`.
[[noreturn]] QOR_PLATFORM_API void AfxThrowOleException(com::SCODE sc);

}  // namespace mfc
