/*
 * Remembers the current cursor, a show counter and a pointer position for the whole process, under
 * one mutex. The functions only store and return these values; none of them draws a cursor or
 * moves a real pointer.
 */
#include "platform/win/cursor.h"

#include <mutex>

namespace win {
namespace {

std::mutex g_mutex;
HCURSOR g_cursor = IDC_ARROW;
int g_cursor_count = 0;
int g_cursor_x = 0, g_cursor_y = 0;

}  // namespace

HCURSOR LoadCursor(uint32_t id) {
  // A known id serves as its own handle, so there is nothing to load or free; other ids give 0.
  switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
    case IDC_SIZEWE:
    case IDC_SIZENS:
    case IDC_SIZEALL:
    case IDC_NO:
    case IDC_HAND: return id;
    default: return 0;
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
  // Returns the new count, which has no limits: the first hide gives -1, and each hide needs its
  // own show to undo it.
  return g_cursor_count += show ? 1 : -1;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cursor_x = x;
  g_cursor_y = y;
  return true;
}

BOOL GetCursorPos(int* x, int* y) {
  if (!x || !y) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  *x = g_cursor_x;
  *y = g_cursor_y;
  return true;
}

}  // namespace win
