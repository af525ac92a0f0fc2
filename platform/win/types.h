// The integer and handle types of the win layer: 32-bit DWORD, UINT and LONG,
// pointer-wide WPARAM, LPARAM and LRESULT.
#pragma once

#include <cstdint>

namespace win {

using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;

// Handles that are numbers, not addresses: a system cursor's handle is its
// number, a menu's the id the menu table gave it.
using HCURSOR = uintptr_t;
using HMENU = uintptr_t;
// A file or system time: 100-nanosecond intervals since 1 January 1601 UTC,
// kept as one 64-bit number where Win32 splits it into two DWORDs.
using FILETIME = uint64_t;
// A loaded library, as the dynamic loader hands it out.
using HMODULE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Time-outs and wait results.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
inline LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(MAKELONG(low, high)); }
// Signed coordinates packed into an LPARAM, as mouse messages carry them.
inline int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }

}  // namespace win
