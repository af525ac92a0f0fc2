// The colour common dialog: there is no desktop to show it, so the hook that
// tests set answers it; without one it is cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gdi/gdi_types.h"
#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_SOLIDCOLOR = 0x80;

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  gdi::COLORREF rgbResult;      // in: the first colour with CC_RGBINIT; out: the colour chosen
  gdi::COLORREF* lpCustColors;  // 16 colours the user may change
  DWORD Flags;
};

// TRUE with rgbResult set when a colour was chosen; FALSE on cancel.
QOR_PLATFORM_API BOOL ChooseColor(CHOOSECOLOR* cc);

}  // namespace win

namespace qor_platform {

struct ChooseColorCall {
  win::HWND owner;
  gdi::COLORREF initial;  // 0 without CC_RGBINIT
  uint32_t flags;
};
// The hook answers every colour dialog until it is reset (an empty function):
// a colour, or nothing to cancel.
QOR_PLATFORM_API void SetChooseColorHook(
    std::function<std::optional<gdi::COLORREF>(const ChooseColorCall&)> hook);

}  // namespace qor_platform
