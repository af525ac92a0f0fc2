/*
 * Answers desktop calls inside the process: dialogs and popup menus go to a replaceable hook or
 * get a fixed answer without one, while clipboard, cursor and menus are plain data kept here. One
 * non-recursive mutex guards all this state, so hooks are copied under it and called after it is
 * released. The unnamed helpers that touch the state expect the lock to be held already. Reading
 * or changing clipboard data needs OpenClipboard first on the same thread, and a submenu must
 * exist before it is attached.
 */
#include "platform/win/hooks.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/text/code_page.h"
#include "platform/win/debug_output.h"

namespace win {
namespace {

std::mutex g_mutex;
std::function<int(const MessageBoxCall&)> g_message_box_hook;
std::function<uintptr_t(const PopupMenuCall&)> g_popup_hook;
std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> g_browse_hook;

// The owner is the thread that has the clipboard open, empty while closed. Closing leaves the data
// in place for the next thread that opens it.
struct Clipboard {
  std::optional<std::thread::id> owner;
  std::map<uint32_t, std::string> data;
} g_clipboard;

HCURSOR g_cursor = IDC_ARROW;
int g_cursor_count = 0;
int g_cursor_x = 0, g_cursor_y = 0;

std::map<HMENU, std::vector<MenuItem>> g_menus;
// Only counts up, so destroying a menu does not hand its number to the next one created.
HMENU g_next_menu = 1;

// The low four bits of type pick the column, and the default-button flag picks the row; kinds
// above 5 are treated as 0. Type 3 with MB_DEFBUTTON2 gives second[3], IDNO. A box with fewer
// buttons repeats its last one, so third[4] is IDNO too.
int DefaultButton(uint32_t type) {
  static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
  static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
  static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
  unsigned kind = type & 0xF;
  if (kind > 5) kind = 0;
  if (type & MB_DEFBUTTON3) return third[kind];
  if (type & MB_DEFBUTTON2) return second[kind];
  return first[kind];
}

bool OpenedByThisThread() { return g_clipboard.owner == std::this_thread::get_id(); }

// Whether id is a choice the user could make in menu or its submenus; the lock must be held. A
// popup item's id is its submenu's handle, so it is followed and not compared. AppendMenu refuses
// only a menu placed directly in itself, so two menus can contain each other, and the depth limit
// is what ends that recursion.
bool MenuHolds(HMENU menu, uintptr_t id, int depth = 0) {
  auto it = g_menus.find(menu);
  if (it == g_menus.end() || depth > 16) return false;
  for (const MenuItem& item : it->second) {
    if (item.flags & MF_POPUP) {
      if (MenuHolds(item.id, id, depth + 1)) return true;
    } else if (!(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && item.id == id) {
      return true;
    }
  }
  return false;
}

void DestroyLocked(HMENU menu, int depth) {
  auto it = g_menus.find(menu);
  if (it == g_menus.end() || depth > 16) return;
  // The items are moved out and the entry erased before the recursion, which erases other entries
  // of the same map. A submenu that leads back here then finds nothing and stops.
  std::vector<MenuItem> items = std::move(it->second);
  g_menus.erase(it);
  for (const MenuItem& item : items)
    if (item.flags & MF_POPUP) DestroyLocked(item.id, depth + 1);
}

}  // namespace

int MessageBox(const char* text, const char* caption, uint32_t type) {
  MessageBoxCall call{text ? text : "", caption ? caption : "", type};
  std::function<int(const MessageBoxCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Calling the copy outside the lock lets the hook use the clipboard, cursor and menu
    // functions, which take the same mutex.
    hook = g_message_box_hook;
  }
  if (hook) return hook(call);
  OutputDebugString(call.caption + ": " + call.text + "\n");
  return DefaultButton(type);
}

void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_message_box_hook = std::move(hook);
}

bool OpenClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Opening again on the owning thread succeeds but is not counted: a single CloseClipboard gives
  // it up.
  if (g_clipboard.owner && !OpenedByThisThread()) return false;
  g_clipboard.owner = std::this_thread::get_id();
  return true;
}

bool CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  g_clipboard.owner.reset();
  return true;
}

bool EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  g_clipboard.data.clear();
  return true;
}

bool SetClipboardData(uint32_t format, const std::string& data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return false;
  // UTF-16 text is stored as raw bytes, two to a code unit, so an odd size cannot be valid.
  if (format == CF_UNICODETEXT && data.size() % 2) return false;
  g_clipboard.data[format] = data;
  // The other text format is made on demand from the newest one.
  if (format == CF_TEXT) g_clipboard.data.erase(CF_UNICODETEXT);
  if (format == CF_UNICODETEXT) g_clipboard.data.erase(CF_TEXT);
  return true;
}

std::optional<std::string> GetClipboardData(uint32_t format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedByThisThread()) return std::nullopt;
  auto it = g_clipboard.data.find(format);
  if (it != g_clipboard.data.end()) return it->second;
  if (format == CF_TEXT) {
    auto u = g_clipboard.data.find(CF_UNICODETEXT);
    if (u == g_clipboard.data.end()) return std::nullopt;
    // The stored size is even, as SetClipboardData checked: 6 bytes become 3 code units, copied in
    // the machine's own byte order.
    std::u16string text(u->second.size() / 2, u'\0');
    u->second.copy(reinterpret_cast<char*>(text.data()), u->second.size());
    return Utf16ToGbk(text);
  }
  if (format == CF_UNICODETEXT) {
    auto t = g_clipboard.data.find(CF_TEXT);
    if (t == g_clipboard.data.end()) return std::nullopt;
    std::u16string text = GbkToUtf16(t->second);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  }
  return std::nullopt;
}

// Needs no open clipboard. Either stored text format makes both available, matching the conversion
// in GetClipboardData.
bool IsClipboardFormatAvailable(uint32_t format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_clipboard.data.count(format)) return true;
  bool text = g_clipboard.data.count(CF_TEXT) || g_clipboard.data.count(CF_UNICODETEXT);
  return text && (format == CF_TEXT || format == CF_UNICODETEXT);
}

HCURSOR LoadCursor(uint32_t id) {
  switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO:
    case IDC_HAND:
      return id;
    default:
      return 0;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HCURSOR before = g_cursor;
  g_cursor = cursor;
  return before;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_cursor;
}

int ShowCursor(bool show) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Calls add up: two hides from 0 give -2, and two shows are needed to return to 0.
  return g_cursor_count += show ? 1 : -1;
}

bool SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cursor_x = x;
  g_cursor_y = y;
  return true;
}

bool GetCursorPos(int* x, int* y) {
  if (!x || !y) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  *x = g_cursor_x;
  *y = g_cursor_y;
  return true;
}

HMENU CreatePopupMenu() {
  std::lock_guard<std::mutex> lock(g_mutex);
  HMENU menu = g_next_menu++;
  g_menus[menu];
  return menu;
}

bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t id, const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  if (it == g_menus.end()) return false;
  // For a popup item id must name another menu that already exists, so submenus are created before
  // they are attached.
  if ((flags & MF_POPUP) && (id == menu || !g_menus.count(id))) return false;
  it->second.push_back({flags, id, text && !(flags & MF_SEPARATOR) ? text : ""});
  return true;
}

bool DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_menus.count(menu)) return false;
  DestroyLocked(menu, 0);
  return true;
}

std::vector<MenuItem> GetMenuItems(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  // An unknown menu gives the same empty list as a menu without items; otherwise the caller gets a
  // copy that later changes do not touch.
  return it == g_menus.end() ? std::vector<MenuItem>() : it->second;
}

uintptr_t TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y) {
  std::function<uintptr_t(const PopupMenuCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_menus.count(menu)) return 0;
    hook = g_popup_hook;
  }
  if (!hook) return 0;
  uintptr_t chosen = hook(PopupMenuCall{menu, flags, x, y});
  std::lock_guard<std::mutex> lock(g_mutex);
  // The lock was free while the hook ran, so the menu is looked up afresh: if the hook destroyed
  // it, or chose a separator, a greyed item or an id not in it, the result is 0, as for no choice.
  return chosen && MenuHolds(menu, chosen) ? chosen : 0;
}

void SetPopupMenuHook(std::function<uintptr_t(const PopupMenuCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_popup_hook = std::move(hook);
}

std::optional<BrowseFolderAnswer> BrowseForFolder(const char* title, uint32_t flags) {
  BrowseFolderCall call{title ? title : "", flags};
  std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // As with the message box, the hook is copied here and runs unlocked, so it may replace
    // itself.
    hook = g_browse_hook;
  }
  if (!hook) {
    OutputDebugString("BrowseForFolder: " + call.title + " (no desktop: cancelled)\n");
    return std::nullopt;
  }
  return hook(call);
}

void SetBrowseFolderHook(std::function<std::optional<BrowseFolderAnswer>(const BrowseFolderCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_browse_hook = std::move(hook);
}

}  // namespace win
