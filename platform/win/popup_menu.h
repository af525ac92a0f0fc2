// Popup menus, kept in the process: there is no desktop to show them, so the
// hook that tests set chooses the command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// Popup menus.
constexpr uint32_t MF_STRING = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                   MF_SEPARATOR = 0x800;
constexpr uint32_t TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_LEFTALIGN = 0x0,
                   TPM_RETURNCMD = 0x100;
QOR_PLATFORM_API HMENU CreatePopupMenu();
QOR_PLATFORM_API BOOL AppendMenu(HMENU menu, uint32_t flags, uintptr_t id, const char* text);
QOR_PLATFORM_API BOOL DestroyMenu(HMENU menu);  // with its submenus

// Shows the menu at a screen point and returns the command chosen (0 when it
// is dismissed). The hook chooses; with none the menu is dismissed. A disabled
// or greyed item, or an id that the menu (with its submenus) does not hold,
// counts as dismissed.
QOR_PLATFORM_API uintptr_t TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y);

}  // namespace win

namespace qor_platform {

// What a menu holds, for tests that check it.
struct MenuItem {
  uint32_t flags;
  uintptr_t id;      // command id; the submenu's handle for MF_POPUP
  std::string text;  // GBK
};
QOR_PLATFORM_API std::vector<MenuItem> GetMenuItems(win::HMENU menu);

// The hook chooses the command of every TrackPopupMenu until it is reset (an
// empty function).
struct PopupMenuCall {
  win::HMENU menu;
  uint32_t flags;
  int x, y;
};
QOR_PLATFORM_API void SetPopupMenuHook(std::function<uintptr_t(const PopupMenuCall&)> hook);

}  // namespace qor_platform
