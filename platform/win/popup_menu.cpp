/*
 * Keeps popup menus as item lists in a process-wide map and lets a hook stand in for the user's
 * choice. One mutex guards the map, the hook and the handle counter. TrackPopupMenu releases it
 * while the hook runs, then checks the answer against the menu as it is by then.
 */
#include "platform/win/popup_menu.h"

#include <map>
#include <mutex>

namespace win {
namespace {

std::mutex g_mutex;
std::function<uintptr_t(const qor_platform::PopupMenuCall&)> g_hook;
std::map<HMENU, std::vector<qor_platform::MenuItem>> g_menus;
HMENU g_next_menu = 1;

// The caller holds g_mutex. Menus can contain each other (A in B, then B in A), so the depth limit
// is what ends the recursion.
bool MenuHolds(HMENU menu, uintptr_t id, int depth = 0) {
  auto it = g_menus.find(menu);
  if (it == g_menus.end() || depth > 16) return false;
  for (const qor_platform::MenuItem& item : it->second) {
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
  // The items are taken out and the entry erased before the recursion, so a cycle finds this menu
  // gone and stops.
  std::vector<qor_platform::MenuItem> items = std::move(it->second);
  g_menus.erase(it);
  for (const qor_platform::MenuItem& item : items)
    if (item.flags & MF_POPUP) DestroyLocked(item.id, depth + 1);
}

}  // namespace

HMENU CreatePopupMenu() {
  std::lock_guard<std::mutex> lock(g_mutex);
  HMENU menu = g_next_menu++;
  g_menus[menu];
  return menu;
}

BOOL AppendMenu(HMENU menu, uint32_t flags, uintptr_t id, const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  if (it == g_menus.end()) return false;
  // A submenu has to exist before it is attached, and a menu cannot be attached to itself.
  if ((flags & MF_POPUP) && (id == menu || !g_menus.count(id))) return false;
  it->second.push_back({flags, id, text && !(flags & MF_SEPARATOR) ? text : ""});
  return true;
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_menus.count(menu)) return false;
  DestroyLocked(menu, 0);
  return true;
}

uintptr_t TrackPopupMenu(HMENU menu, uint32_t flags, int x, int y) {
  std::function<uintptr_t(const qor_platform::PopupMenuCall&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_menus.count(menu)) return 0;
    // Copied so that the hook runs without the lock and may itself call the menu functions.
    hook = g_hook;
  }
  if (!hook) return 0;
  uintptr_t chosen = hook(qor_platform::PopupMenuCall{menu, flags, x, y});
  std::lock_guard<std::mutex> lock(g_mutex);
  // If the hook destroyed the menu, MenuHolds finds nothing and the result is 0.
  return chosen && MenuHolds(menu, chosen) ? chosen : 0;
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

std::vector<MenuItem> GetMenuItems(win::HMENU menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  return it == g_menus.end() ? std::vector<MenuItem>() : it->second;
}

void SetPopupMenuHook(std::function<uintptr_t(const PopupMenuCall&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace qor_platform
