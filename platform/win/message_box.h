// Message boxes. Linux gives the runtime no desktop, so a box is answered by
// the hook that tests set, or else by its default button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100,
                   MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Shows a message box and returns the button chosen. With no hook set, the
// text goes to the debug output and the default button is chosen.
QOR_PLATFORM_API int MessageBox(const char* text, const char* caption, uint32_t type);
}  // namespace win

namespace qor_platform {

struct MessageBoxCall {
  std::string text, caption;  // GBK
  uint32_t type;
};

// The hook answers every message box until it is reset (an empty function).
QOR_PLATFORM_API void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook);

}  // namespace qor_platform
