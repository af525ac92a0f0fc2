// Cursors and the cursor position, kept in the process: there is no desktop
// to show them. Injected mouse input (input.h) moves the position.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr uint32_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                   IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
                   IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649;
QOR_PLATFORM_API HCURSOR LoadCursor(uint32_t id);    // 0 for a number that is no system cursor
QOR_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);  // returns the one before
QOR_PLATFORM_API HCURSOR GetCursor();
QOR_PLATFORM_API int ShowCursor(bool show);  // the display count afterwards
QOR_PLATFORM_API BOOL SetCursorPos(int x, int y);
QOR_PLATFORM_API BOOL GetCursorPos(int* x, int* y);

}  // namespace win
