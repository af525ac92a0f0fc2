// Input: injection of mouse and keyboard messages for drivers and tests,
// focus, mouse capture, key state and the cursor position.
#pragma once

#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

// Focus and capture belong to the calling thread; both return the previous
// window. WM_KILLFOCUS/WM_SETFOCUS and WM_CAPTURECHANGED are sent.
QOR_PLATFORM_API HWND SetFocus(HWND hwnd);
QOR_PLATFORM_API HWND GetFocus();
QOR_PLATFORM_API HWND SetCapture(HWND hwnd);
QOR_PLATFORM_API BOOL ReleaseCapture();
QOR_PLATFORM_API HWND GetCapture();

// The state of a key as of the input message the thread took last: bit 0x80
// down, bit 0x01 toggled. GetAsyncKeyState follows injection at once.
QOR_PLATFORM_API short GetKeyState(int vkey);
QOR_PLATFORM_API short GetAsyncKeyState(int vkey);

// The cursor position (cursor.h holds it): injected mouse messages move it.
QOR_PLATFORM_API BOOL GetCursorPos(POINT* p);

QOR_PLATFORM_API UINT GetDoubleClickTime();
QOR_PLATFORM_API BOOL SetDoubleClickTime(UINT ms);
}  // namespace win

namespace qor_platform {

// Queues a mouse message (WM_MOUSEMOVE, the button messages, WM_MOUSEWHEEL)
// at a point in target's client area, with MK_* key flags and, for the wheel,
// a delta. It goes to the window that has the capture on target's thread when
// there is one (the point converted), else to target; a wheel turn goes to the
// focus window of that thread when there is one. A button-down becomes a
// double click when the window's class has CS_DBLCLKS and the previous press
// of that button on that window was within the double-click time and
// distance. Moves coalesce as on Windows. FALSE for a dead or disabled window.
QOR_PLATFORM_API win::BOOL InjectMouse(win::HWND target, win::UINT message, win::POINT client_point,
                                       win::UINT key_flags, int wheel_delta = 0);
// Queues WM_KEYDOWN, WM_KEYUP, WM_CHAR or their WM_SYS forms for the focus
// window of target's thread, or target when nothing there has the focus.
QOR_PLATFORM_API win::BOOL InjectKey(win::HWND target, win::UINT message, win::UINT vkey,
                                     win::UINT repeat = 1);

// Width and height of the double-click rectangle.
constexpr int kDoubleClickWidth = 4;
constexpr int kDoubleClickHeight = 4;

}  // namespace qor_platform
