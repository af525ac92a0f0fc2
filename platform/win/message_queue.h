// Messages with Windows' rules. Each thread has a queue, made on first use
// (win::Thread makes it before the thread runs). A message is taken in this
// order: messages sent from other threads (handled inside the call, never
// returned), posted messages, the quit request, input, paint, timers.
#pragma once

#include <cstddef>

#include "platform/win/event.h"
#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

// Limit of posted messages waiting in one queue; a post beyond it fails with
// ERROR_NOT_ENOUGH_QUOTA.
constexpr size_t kPostedMessageLimit = 10000;

// To a window of any thread; a null window posts to the calling thread.
QOR_PLATFORM_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue.
QOR_PLATFORM_API BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT comes once no posted message is left.
QOR_PLATFORM_API void PostQuitMessage(int exit_code);

// On the owner thread: the procedure is called directly. From another thread:
// blocks until the owner has handled the message, handling meanwhile the
// messages other threads send to the caller. 0 when the window is dead or its
// thread ends first.
QOR_PLATFORM_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessage, giving up after ms (FALSE, ERROR_TIMEOUT); SMTO_BLOCK stops
// the caller from handling sends meanwhile. Nonzero on success, with the
// procedure's result in *result.
QOR_PLATFORM_API LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                            UINT ms, LRESULT* result);
// True while the calling thread handles a message sent by another thread.
QOR_PLATFORM_API BOOL InSendMessage();

// hwnd null: the thread's windows and thread messages; ThreadMessagesOnly():
// thread messages; else that window only. min = max = 0: every message.
// GetMessage waits; it gives 0 for WM_QUIT and -1 for a window of another thread.
QOR_PLATFORM_API BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
// PM_REMOVE or PM_NOREMOVE, with PM_QS_* filters.
QOR_PLATFORM_API BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags);
// Calls the window's procedure (or the timer procedure of a WM_TIMER that
// the timer machinery made) and returns its result.
QOR_PLATFORM_API LRESULT DispatchMessage(const MSG* msg);
// Makes WM_CHAR from WM_KEYDOWN for the keys that give a character (US layout).
QOR_PLATFORM_API BOOL TranslateMessage(const MSG* msg);
// Arrivals since the thread last looked (high word) and what is queued (low word).
QOR_PLATFORM_API DWORD GetQueueStatus(UINT flags);

// Waits for one of the events or for input of the kinds in wake_mask, giving
// WAIT_OBJECT_0 + count for input. Input that was already queued when the
// thread last called GetMessage or PeekMessage does not count, unless flags
// has MWMO_INPUTAVAILABLE. wait_all (MWMO_WAITALL) is not supported
// (WAIT_FAILED, ERROR_INVALID_PARAMETER).
QOR_PLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, Event* const* events, BOOL wait_all, DWORD ms,
                                                 DWORD wake_mask);
QOR_PLATFORM_API DWORD MsgWaitForMultipleObjectsEx(DWORD count, Event* const* events, DWORD ms, DWORD wake_mask,
                                                   DWORD flags);

}  // namespace win

namespace qor_platform {

// The pumping wait: waits for one of the events while removing and
// dispatching every message that arrives (already queued ones first).
// WAIT_OBJECT_0 + i or WAIT_TIMEOUT. A WM_QUIT met on the way is posted again
// when the wait ends, and no more messages are pumped meanwhile.
QOR_PLATFORM_API win::DWORD WaitPumpingMessages(win::DWORD count, win::Event* const* events,
                                                win::DWORD ms);

}  // namespace qor_platform
