/*
 * Keeps at most one update rectangle per window and turns it into paint messages. InvalidateRect
 * grows the rectangle and wakes the window's queue, TakePaint makes up a WM_PAINT when asked, and
 * BeginPaint or a covering ValidateRect clears the rectangle again. The queue's paint_pending
 * counts windows with an update, so it must change together with has_update, under WindowLock.
 */
#include "platform/win/paint.h"

#include <algorithm>

#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_internal.h"

namespace win {

using detail::FindWindowRecord;
using detail::WindowLock;

namespace detail {

// The caller holds WindowLock. The count drops only when an update was set, so clearing twice does
// not subtract twice.
void ClearUpdateLocked(WindowRecord& w) {
  if (w.has_update) {
    w.has_update = false;
    w.queue->paint_pending.fetch_sub(1, std::memory_order_relaxed);
  }
  w.erase = false;
}

bool TakePaint(ThreadQueue& q, HWND filter, UINT min, UINT max, MSG* out) {
  // The count is read without the lock as a cheap way out; has_update, read under the lock below,
  // decides.
  if (!MessageInRange(WM_PAINT, min, max) || q.paint_pending.load(std::memory_order_relaxed) == 0) return false;
  if (filter == qor_platform::ThreadMessagesOnly()) return false;
  std::lock_guard<std::mutex> lock(WindowLock());
  for (HWND hwnd : q.windows) {
    if (filter && hwnd != filter) continue;
    auto rec = FindWindowRecord(hwnd);
    // The update stays set here, so the same window is offered again until something validates it.
    if (rec && rec->has_update) {
      *out = MSG{hwnd, WM_PAINT, 0, 0, 0, POINT{0, 0}};
      return true;
    }
  }
  return false;
}

}  // namespace detail

namespace {
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    if (!detail::IsVisibleLocked(*rec) || rec->destroying) return TRUE;
    RECT client{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
    RECT r = client;
    if (rect) {
      // Clips to the client area: {-5, -5, 10, 10} becomes {0, 0, 10, 10}.
      r = RECT{std::max(rect->left, client.left), std::max(rect->top, client.top),
               std::min(rect->right, client.right), std::min(rect->bottom, client.bottom)};
    }
    if (Empty(r)) return TRUE;
    if (rec->has_update) {
      RECT& u = rec->update;
      // {0, 0, 10, 10} and {20, 20, 30, 30} become {0, 0, 30, 30}. The window is already counted,
      // so paint_pending stays.
      u = RECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
               std::max(u.bottom, r.bottom)};
    } else {
      rec->update = r;
      rec->has_update = true;
      rec->queue->paint_pending.fetch_add(1, std::memory_order_relaxed);
    }
    // A later call without erase does not withdraw the request.
    if (erase) rec->erase = true;
  }
  detail::Wake(*rec->queue, QS_PAINT);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  if (!rec->has_update) return TRUE;
  const RECT& u = rec->update;
  // The update area is one rectangle: it goes when the rectangle covers it.
  if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom))
    detail::ClearUpdateLocked(*rec);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  if (rect) *rect = rec->has_update ? rec->update : RECT{0, 0, 0, 0};
  return rec->has_update ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec || !ps) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool erase;
  std::shared_ptr<qor_platform::WindowSurface> surface;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    ps->rcPaint = rec->has_update ? rec->update : RECT{0, 0, 0, 0};
    erase = rec->erase;
    // Clears only after the rectangle and the erase flag are read, since it resets both.
    detail::ClearUpdateLocked(*rec);
    surface = rec->surface;
  }
  ps->hdc = surface ? surface->BeginPaint(hwnd, ps->rcPaint) : nullptr;
  ps->fErase = FALSE;
  // Sent after the lock is released, because a handler that calls InvalidateRect would lock the
  // same mutex again. A handler that returns 0 has not erased, so fErase tells the painter to do
  // it.
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (auto surface = qor_platform::GetWindowSurface(hwnd))
    surface->EndPaint(hwnd, ps ? ps->hdc : nullptr);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  bool has;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    has = rec->has_update;
  }
  if (has) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

}  // namespace win
