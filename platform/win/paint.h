// Invalid regions and painting. A window's invalid areas add up to one update
// rectangle (their bounding box), so however many requests come, the window
// gets one WM_PAINT, after every other kind of message but timers.
#pragma once

#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

// rect null: the whole client area. Ignored for a hidden window.
QOR_PLATFORM_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
QOR_PLATFORM_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
// FALSE when the window has nothing to paint.
QOR_PLATFORM_API BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_ERASEBKGND when asked for, validates, and gives the area to paint.
QOR_PLATFORM_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
QOR_PLATFORM_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Sends WM_PAINT at once when the window has something to paint.
QOR_PLATFORM_API BOOL UpdateWindow(HWND hwnd);

}  // namespace win
