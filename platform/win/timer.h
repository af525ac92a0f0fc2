// Timers per window and per thread, on the tick clock. A timer has at most one
// WM_TIMER pending: a thread that was busy gets one message, not a burst, and
// the next one comes a period after it was taken.
#pragma once

#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

// hwnd given: the timer (hwnd, id) of the window's thread, replaced when it
// exists; returns a nonzero value. hwnd null: a timer of the calling thread;
// id names an existing thread timer to replace, else a new id is returned.
// ms is kept within USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM. With a
// procedure, DispatchMessage calls it instead of the window procedure.
QOR_PLATFORM_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
QOR_PLATFORM_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace win
