// AfxMessageBox: a message box (platform/win/message_box.h, answered by the
// tests' hook) with the application's name as its caption ("" without an
// application object). Returns the button chosen.
#pragma once

#include "platform/win/message_box.h"
#include "qor_platform_export.h"

namespace mfc {

QOR_PLATFORM_API int AfxMessageBox(const char* text, win::UINT type = win::MB_OK, win::UINT help_id = 0);

}  // namespace mfc
