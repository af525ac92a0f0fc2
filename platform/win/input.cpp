/*
 * Turns injected mouse and keyboard events into queued window messages, and keeps the focus,
 * capture and key state that go with them. An injection picks its destination and updates the
 * shared key table under the window lock, then appends the message under the target queue's own
 * lock and wakes that thread. The per-thread key state changes later, when the owner removes the
 * message and NoteInputTaken runs, so GetKeyState can lag behind GetAsyncKeyState. Messages about
 * focus and capture are sent after the window lock is released.
 */
#include "platform/win/input.h"

#include <atomic>
#include <cstdlib>

#include "platform/win/clock.h"
#include "platform/win/cursor.h"
#include "platform/win/last_error.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window_internal.h"

namespace win {

using detail::FindWindowRecord;
using detail::WindowLock;

namespace {

// Under the window lock.
unsigned char g_async_keys[256] = {};

// Atomic because it is read and written without the window lock.
std::atomic<UINT> g_double_click_ms{500};

// Double-click messages count as neither press nor release here, so only a plain press can be
// turned into a double click by InjectMouse.
bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }

// The MK_ flag and virtual key of a button message.
UINT ButtonFlag(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return MK_LBUTTON;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return MK_RBUTTON;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return MK_MBUTTON;
  }
  // Moves and wheel turns have no button; callers test for 0 before they use the flag.
  return 0;
}
// Any flag other than left or right gives the middle button, so 0 must not be passed.
UINT ButtonKey(UINT flag) { return flag == MK_LBUTTON ? VK_LBUTTON : flag == MK_RBUTTON ? VK_RBUTTON : VK_MBUTTON; }

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
// From 0x00, press gives 0x81, a repeat keeps 0x81, release gives 0x01, and the next press gives
// 0x80.
void SetKeyDown(unsigned char* keys, UINT vk, bool down) {
  if (down) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= static_cast<unsigned char>(~0x80);
  }
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

}  // namespace

namespace detail {

// Called with the queue lock held when TakeQueuedLocked removes an input message; a mere peek
// changes nothing. Character messages match no branch and leave the keys as they are.
void NoteInputTaken(ThreadQueue& q, const MSG& msg) {
  unsigned char* keys = q.key_state;
  UINT m = msg.message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    SetKeyDown(keys, static_cast<UINT>(msg.wParam & 0xFF), true);
  } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
    SetKeyDown(keys, static_cast<UINT>(msg.wParam & 0xFF), false);
  } else if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    // The flags bring the buttons, Shift and Control into line with the message. Only the low word
    // counts, since a wheel message keeps its delta in the high word.
    UINT flags = LOWORD(msg.wParam);
    SetKeyDown(keys, VK_LBUTTON, flags & MK_LBUTTON);
    SetKeyDown(keys, VK_RBUTTON, flags & MK_RBUTTON);
    SetKeyDown(keys, VK_MBUTTON, flags & MK_MBUTTON);
    SetKeyDown(keys, VK_SHIFT, flags & MK_SHIFT);
    SetKeyDown(keys, VK_CONTROL, flags & MK_CONTROL);
  }
}

}  // namespace detail

namespace {
// Focus and capture go only to windows of the calling thread.
bool OwnedByCaller(HWND hwnd, const detail::ThreadQueue& q) {
  auto rec = detail::LiveWindow(hwnd);
  if (rec && rec->thread_id != q.thread_id) SetLastError(ERROR_ACCESS_DENIED);
  return rec && rec->thread_id == q.thread_id;
}
}  // namespace

// A null hwnd clears the focus and skips the ownership test. A null result can mean either a
// refusal or that nothing had the focus.
HWND SetFocus(HWND hwnd) {
  auto& q = detail::CurrentQueue();
  if (hwnd && !OwnedByCaller(hwnd, q)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    old = q.focus;
    if (old == hwnd) return old;
    q.focus = hwnd;
  }
  // Sent outside the lock, because a window procedure that calls GetFocus takes the same
  // non-recursive mutex. By then GetFocus already gives the new window.
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto& q = detail::CurrentQueue();
  std::lock_guard<std::mutex> lock(WindowLock());
  return q.focus;
}

namespace {
// Gives the capture to hwnd (null: nobody); the window losing it is told.
HWND ChangeCapture(detail::ThreadQueue& q, HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    old = q.capture;
    q.capture = hwnd;
  }
  // Taking the capture again for the same window sends nothing.
  if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}
}  // namespace

HWND SetCapture(HWND hwnd) {
  auto& q = detail::CurrentQueue();
  if (!OwnedByCaller(hwnd, q)) return nullptr;
  return ChangeCapture(q, hwnd);
}

BOOL ReleaseCapture() {
  ChangeCapture(detail::CurrentQueue(), nullptr);
  return TRUE;
}

HWND GetCapture() {
  auto& q = detail::CurrentQueue();
  std::lock_guard<std::mutex> lock(WindowLock());
  return q.capture;
}

short GetKeyState(int vkey) {
  if (vkey < 0 || vkey > 0xFF) return 0;
  unsigned char s = detail::CurrentQueue().key_state[vkey];
  // The high byte is filled so that a key that is down gives a negative short, which
  // TranslateMessage tests for: 0x81 becomes 0xFF81, or -127.
  return static_cast<short>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

short GetAsyncKeyState(int vkey) {
  if (vkey < 0 || vkey > 0xFF) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  // Only the down bit is reported; the toggle bit kept in the table is left out.
  return static_cast<short>((g_async_keys[vkey] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  int x, y;
  GetCursorPos(&x, &y);
  *p = POINT{x, y};
  return TRUE;
}

UINT GetDoubleClickTime() { return g_double_click_ms.load(std::memory_order_relaxed); }

BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 ms.
  g_double_click_ms.store(ms ? ms : 500, std::memory_order_relaxed);
  return TRUE;
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

win::BOOL InjectMouse(win::HWND target, win::UINT message, win::POINT client_point, win::UINT key_flags,
                      int wheel_delta) {
  if (message < WM_MOUSEFIRST || message > WM_MOUSELAST) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::FALSE;
  }
  auto rec = detail::LiveWindow(target);
  if (!rec) return win::FALSE;
  auto q = rec->queue;
  win::HWND dest;
  win::POINT screen, client;
  bool dblclks;
  win::UINT flag = ButtonFlag(message);
  // A press carries its own button's flag and a release does not: with Control held (0x8), a left
  // press has 0x9 and the release 0x8.
  if (IsButtonDown(message)) key_flags |= flag;
  if (IsButtonUp(message)) key_flags &= ~flag;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    win::POINT origin = detail::ScreenOriginLocked(*rec);
    screen = win::POINT{origin.x + client_point.x, origin.y + client_point.y};
    if (flag) SetKeyDown(g_async_keys, ButtonKey(flag), !IsButtonUp(message));
    // The wheel follows the focus and ignores the capture; other mouse messages do the reverse.
    dest = message == WM_MOUSEWHEEL ? (q->focus ? q->focus : target) : (q->capture ? q->capture : target);
    auto d = FindWindowRecord(dest);
    if (!d) return win::FALSE;
    // A disabled window still gets mouse input while it holds the capture.
    if ((d->style & WS_DISABLED) && dest != q->capture) return win::FALSE;
    // The point goes through screen coordinates. With target at (100, 50), point (10, 20) is (110,
    // 70) on the screen; a capture window at (30, 40) receives (80, 30).
    win::POINT dorigin = detail::ScreenOriginLocked(*d);
    client = win::POINT{screen.x - dorigin.x, screen.y - dorigin.y};
    dblclks = (d->cls->wc.style & CS_DBLCLKS) != 0;
  }
  SetCursorPos(screen.x, screen.y);
  uint64_t now = GetTickCount64();
  win::MSG m{dest,
             message,
             key_flags,
             MAKELPARAM(static_cast<win::WORD>(client.x), static_cast<win::WORD>(client.y)),
             static_cast<win::DWORD>(now),
             screen};
  if (message == WM_MOUSEWHEEL) {
    // The wheel packs its flags in the low word and the signed delta in the high one, -120 as
    // 0xFF88, and gives its position in screen coordinates.
    m.wParam = MAKEWPARAM(static_cast<win::WORD>(key_flags),
                          static_cast<win::WORD>(static_cast<short>(wheel_delta)));
    m.lParam = MAKELPARAM(static_cast<win::WORD>(screen.x), static_cast<win::WORD>(screen.y));
  }
  {
    std::lock_guard<std::mutex> lock(q->waiter.mutex);
    // The thread may have ended since the look-up; EndQueue clears this flag under the same lock.
    if (!q->alive) return win::FALSE;
    if (IsButtonDown(message)) {
      detail::ClickMemory& last = q->last_click;
      // Half of the 4-pixel rectangle is allowed each way, so a press at x = 100 pairs with one at
      // 102 but not at 103. An equal message number means the same button.
      bool second = dblclks && last.hwnd == dest && last.message == message &&
                    now - last.tick <= g_double_click_ms.load(std::memory_order_relaxed) &&
                    std::abs(screen.x - last.screen.x) <= kDoubleClickWidth / 2 &&
                    std::abs(screen.y - last.screen.y) <= kDoubleClickHeight / 2;
      if (second) {
        // The offset of 2 holds for all three buttons, for example 0x0204 to 0x0206 for the right
        // one.
        m.message = message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
        last = detail::ClickMemory{};  // a third press starts again
      } else {
        last = detail::ClickMemory{dest, message, now, screen};
      }
    }
    // Only the newest entry is replaced, so a move never jumps over a click or key queued after an
    // earlier move.
    if (message == WM_MOUSEMOVE && !q->input.empty() && q->input.back().message == WM_MOUSEMOVE &&
        q->input.back().hwnd == dest && q->input.back().wParam == m.wParam) {
      q->input.back() = m;  // moves coalesce
    } else {
      q->input.push_back(m);
    }
  }
  // Wake locks the queue's mutex itself, so the block above must have released it.
  detail::Wake(*q, message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON);
  return win::TRUE;
}

win::BOOL InjectKey(win::HWND target, win::UINT message, win::UINT vkey, win::UINT repeat) {
  // Character messages may carry a full 16-bit unit; only the low byte indexes the key table.
  if (!IsKeyMessage(message) || vkey > 0xFFFF) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::FALSE;
  }
  auto rec = detail::LiveWindow(target);
  if (!rec) return win::FALSE;
  auto q = rec->queue;
  win::HWND dest;
  bool was_down;
  bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
  bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  win::POINT cursor;
  GetCursorPos(&cursor);
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    dest = q->focus ? q->focus : target;
    // Read before the update below, or a first press would look like a repeat.
    was_down = (g_async_keys[vkey & 0xFF] & 0x80) != 0;
    if (up || down) SetKeyDown(g_async_keys, vkey & 0xFF, down);
  }
  // The low 16 bits hold the repeat count, bit 30 says the key was already down, and bit 31 marks
  // a release. With a count of 1, a first press gives 0x00000001, a repeat 0x40000001 and a
  // release 0xC0000001.
  win::LPARAM l = static_cast<win::LPARAM>(repeat & 0xFFFF);
  if (was_down) l |= win::LPARAM{1} << 30;
  if (up) l |= (win::LPARAM{1} << 30) | (win::LPARAM{1} << 31);
  win::MSG m{dest, message, vkey, l, GetTickCount(), cursor};
  {
    std::lock_guard<std::mutex> lock(q->waiter.mutex);
    if (!q->alive) return win::FALSE;
    q->input.push_back(m);
  }
  detail::Wake(*q, QS_KEY);
  return win::TRUE;
}

}  // namespace qor_platform
