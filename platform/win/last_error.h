// The calling thread's last error code, set by the win functions that fail.
#pragma once

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD ERROR_SUCCESS = 0;
// Set, for instance, when SetFocus, SetCapture or DispatchMessage is given a window of another
// thread.
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ABANDONED_WAIT_0 = 735;
// PostMessage sets this for a handle that is no live window, and GetMessage and PeekMessage for a
// filter window the caller does not own.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
// Set when a post finds no live queue for the thread.
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
// Set when a queue already holds kPostedMessageLimit posted messages.
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

QOR_PLATFORM_API DWORD GetLastError();
QOR_PLATFORM_API void SetLastError(DWORD code);

}  // namespace win
