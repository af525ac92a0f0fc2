// Message boxes, the clipboard, cursors and popup menus. Linux gives the
// runtime no desktop for them, so each keeps its state here, and tests answer
// or record them through the hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qor_platform_export.h"

namespace win {

// Message boxes.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100,
                   MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct MessageBoxCall {
  std::string text, caption;  // GBK
  uint32_t type;
};
// Shows a message box and returns the button chosen. With no hook set, the
// text goes to the debug output and the default button is chosen.
QOR_PLATFORM_API int MessageBox(const char* text, const char* caption, uint32_t type);
// The hook answers every message box until it is reset (an empty function).
QOR_PLATFORM_API void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook);

// The clipboard: one per process; open by one thread at a time. Text that is
// set in one of the two text formats can be read in the other.
constexpr uint32_t CF_TEXT = 1, CF_UNICODETEXT = 13;
QOR_PLATFORM_API bool OpenClipboard();
QOR_PLATFORM_API bool CloseClipboard();
QOR_PLATFORM_API bool EmptyClipboard();  // needs the clipboard open
// CF_TEXT holds GBK bytes, CF_UNICODETEXT the bytes of char16_t units; both
// without the terminating zero. Needs the clipboard open.
QOR_PLATFORM_API bool SetClipboardData(uint32_t format, const std::string& data);
QOR_PLATFORM_API std::optional<std::string> GetClipboardData(uint32_t format);
QOR_PLATFORM_API bool IsClipboardFormatAvailable(uint32_t format);

// Cursors: a system cursor's handle is its number.
using HCURSOR = uintptr_t;
constexpr uint32_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                   IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
                   IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649;
QOR_PLATFORM_API HCURSOR LoadCursor(uint32_t id);  // 0 for a number that is no system cursor
QOR_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);  // returns the one before
QOR_PLATFORM_API HCURSOR GetCursor();
QOR_PLATFORM_API int ShowCursor(bool show);  // the display count afterwards
QOR_PLATFORM_API bool SetCursorPos(int x, int y);
QOR_PLATFORM_API bool GetCursorPos(int* x, int* y);

// Popup menus.
using HMENU = uintptr_t;
constexpr uint32_t MF_STRING = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8,
                   MF_POPUP = 0x10, MF_SEPARATOR = 0x800;
constexpr uint32_t TPM_RETURNCMD = 0x100;
struct MenuItem {
  uint32_t flags;
  uintptr_t id;           // command id; the submenu's handle for MF_POPUP
  std::string text;       // GBK
};
QOR_PLATFORM_API HMENU CreatePopupMenu();
QOR_PLATFORM_API bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t id, const char* text);
QOR_PLATFORM_API bool DestroyMenu(HMENU menu);  // with its submenus
QOR_PLATFORM_API std::vector<MenuItem> GetMenuItems(HMENU menu);

struct PopupMenuCall {
  HMENU menu;
  uint32_t flags;
  int x, y;
};
// Shows the menu at a screen point and returns the command chosen (0 when it
// is dismissed). The hook chooses; with none the menu is dismissed. A disabled
// or greyed item, or an id that the menu (with its submenus) does not hold,
// counts as dismissed.
QOR_PLATFORM_API uintptr_t TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y);
QOR_PLATFORM_API void SetPopupMenuHook(std::function<uintptr_t(const PopupMenuCall&)> hook);

// The folder-browse dialog.
constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x1, BIF_DONTGOBELOWDOMAIN = 0x2,
                   BIF_RETURNFSANCESTORS = 0x8;
struct BrowseFolderCall {
  std::string title;  // GBK
  uint32_t flags;
};
struct BrowseFolderAnswer {
  std::string path;          // GBK; empty for an item that has no file-system path
  std::string display_name;  // GBK
};
// Shows the dialog and returns the folder chosen, or nothing on cancel. The
// hook chooses; with none the dialog is cancelled.
QOR_PLATFORM_API std::optional<BrowseFolderAnswer> BrowseForFolder(const char* title, uint32_t flags);
QOR_PLATFORM_API void SetBrowseFolderHook(
    std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook);

}  // namespace win
