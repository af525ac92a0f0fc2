/*
 * Keeps the process's window tree and carries out the window calls on it: creation, destruction,
 * geometry, stacking, visibility, text, window words and hit tests. A window is a WindowRecord
 * found through the handle table, and its links to parent, children and thread queue change under
 * one lock, WindowLock. Calls look the record up, change or copy state under the lock, and let go
 * of it before they send messages, since a window procedure may call back in and the lock is not
 * recursive. Destruction sends its messages first, then unlinks the records, then ends timers and
 * surfaces outside the lock. Sibling lists run bottom to top.
 */
#include "platform/win/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/draw.h"
#include "platform/gdi/window_surface_internal.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

#include "platform/win/handle_table.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/thread.h"
#include "platform/win/window_class_internal.h"

namespace win {

namespace detail {

// Allocated once and never freed, so threads still running while the process exits can go on
// taking it. Functions whose names end in Locked expect the caller to hold it and must not take it
// again.
std::mutex& WindowLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The last entry is the window on top. Hold the window lock for as long as the reference is used.
std::vector<HWND>& TopLevelWindowsLocked() {
  static auto* windows = new std::vector<HWND>;
  return *windows;
}

// Takes no window lock itself and is called both with and without it. The shared pointer keeps the
// record alive after its window is gone, so a caller that must know the window still exists has to
// look it up again.
std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd) {
  if (!hwnd) return nullptr;
  return qor_platform::HandleTable::Instance().Get<WindowRecord>(qor_platform::HandleIdOf(hwnd),
                                                                 qor_platform::HandleKind::kWindow);
}

// A child's rect is relative to its parent, so the corners are added up along the chain: a child
// at (10, 20) in a top-level window at (100, 50) starts at (110, 70). A parent that is gone ends
// the sum early.
POINT ScreenOriginLocked(const WindowRecord& w) {
  POINT p{w.rect.left, w.rect.top};
  HWND parent = w.parent;
  while (parent) {
    auto rec = FindWindowRecord(parent);
    if (!rec) break;
    p.x += rec->rect.left;
    p.y += rec->rect.top;
    parent = rec->parent;
  }
  return p;
}

// A window's own WS_VISIBLE bit is not enough: one hidden or vanished ancestor makes it invisible.
bool IsVisibleLocked(const WindowRecord& w) {
  if (!(w.style & WS_VISIBLE)) return false;
  HWND parent = w.parent;
  while (parent) {
    auto rec = FindWindowRecord(parent);
    if (!rec || !(rec->style & WS_VISIBLE)) return false;
    parent = rec->parent;
  }
  return true;
}

// Runs the procedure directly on the calling thread. The acquire load pairs with the exchange in
// SetWindowLongPtr, so the procedure can be swapped without the window lock being held here.
LRESULT CallProcedure(const WindowRecord& rec, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = rec.proc.load(std::memory_order_acquire);
  return proc ? proc(rec.hwnd, message, wParam, lParam) : 0;
}

// The local pointer holds the record through the call, even if the procedure destroys its own
// window. A window that is gone gives 0, which CreateWindowEx takes as a refusal of WM_NCCREATE.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto rec = FindWindowRecord(hwnd);
  return rec ? CallProcedure(*rec, message, wParam, lParam) : 0;
}

namespace {

// Does nothing for a handle that is not in the list. The others keep their order, which in sibling
// lists is the stacking order.
void EraseFrom(std::vector<HWND>& list, HWND hwnd) {
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it != list.end()) list.erase(it);
}

// Under the window lock: forgets the window and, depth first, its children.
// Collects what must be finished outside the lock.
void TearDownLocked(const std::shared_ptr<WindowRecord>& rec,
                    std::vector<std::shared_ptr<WindowRecord>>* gone) {
  // Works on a copy, because each child erases itself from rec->children as it is torn down.
  std::vector<HWND> children = rec->children;
  for (HWND child : children) {
    if (auto c = FindWindowRecord(child)) TearDownLocked(c, gone);
  }
  if (rec->parent) {
    if (auto p = FindWindowRecord(rec->parent)) EraseFrom(p->children, rec->hwnd);
  } else {
    EraseFrom(TopLevelWindowsLocked(), rec->hwnd);
  }
  ThreadQueue& q = *rec->queue;
  // The thread's own cache of the window it dispatched to last lets go of
  // the record and the surface it holds (a child of another thread's window
  // may go on this thread: only the owner touches the cache).
  if (rec->thread_id == GetCurrentThreadId() && q.last_dispatched.hwnd == rec->hwnd) q.last_dispatched = {};
  // TearDownQueueWindows loops until this list is empty, so it relies on the erase here.
  EraseFrom(q.windows, rec->hwnd);
  if (q.focus == rec->hwnd) q.focus = nullptr;
  if (q.capture == rec->hwnd) q.capture = nullptr;
  ClearUpdateLocked(*rec);
  // Takes back the count that CreateWindowEx added for the class.
  rec->cls->windows--;
  rec->destroying = true;
  // From here on lookups of the handle fail; the record itself lives on through the caller's list.
  qor_platform::HandleTable::Instance().Release(qor_platform::HandleIdOf(rec->hwnd),
                                                qor_platform::HandleKind::kWindow);
  {
    // The queue's lock is taken inside the window lock. Code that took the two in the opposite
    // order could deadlock with this.
    std::lock_guard<std::mutex> queue_lock(q.waiter.mutex);
    ++q.windows_gone;  // after the release: posters' caches of the queue go stale
  }
  // Added after the recursion above, so children stand before their parents in the list.
  gone->push_back(rec);
}

// Runs without the window lock, as timers and surfaces are other code's business. The records in
// the list keep their queue and surface alive until this is done.
void FinishTearDown(const std::vector<std::shared_ptr<WindowRecord>>& gone) {
  for (const auto& rec : gone) {
    KillWindowTimers(*rec->queue, rec->hwnd);
    if (rec->surface) rec->surface->OnDestroy(rec->hwnd);
  }
}

void TearDown(const std::shared_ptr<WindowRecord>& rec) {
  std::vector<std::shared_ptr<WindowRecord>> gone;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // Checked again under the lock, since the window may have been torn down in the meantime; a
    // second pass would lower the class's window count twice.
    if (!FindWindowRecord(rec->hwnd)) return;
    TearDownLocked(rec, &gone);
  }
  FinishTearDown(gone);
}

// WM_DESTROY parents first, WM_NCDESTROY children first.
void SendDestroyMessages(HWND hwnd) {
  // Sent while the window and all its children still exist, so the handler can still reach them.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  // Looked up afresh, as the WM_DESTROY handler ran in between. Marking the children as well makes
  // a DestroyWindow on one of them return at once and hides them from hit tests.
  if (auto rec = FindWindowRecord(hwnd)) {
    std::lock_guard<std::mutex> lock(WindowLock());
    rec->destroying = true;
    children = rec->children;
    for (HWND child : children) {
      if (auto c = FindWindowRecord(child)) c->destroying = true;
    }
  }
  for (HWND child : children) {
    // A handler that ran for an earlier sibling may already have removed this child.
    if (IsWindow(child)) SendDestroyMessages(child);
  }
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  // Children still linked at this point, such as one created by a handler after the list was
  // copied, go with the window in TearDownLocked.
  if (auto rec = FindWindowRecord(hwnd)) TearDown(rec);
}

// A window counts as its own descendant. DestroyWindow asks this to learn whether the focus or the
// capture lies in the tree that is about to go.
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
  while (hwnd) {
    if (hwnd == ancestor) return true;
    auto rec = FindWindowRecord(hwnd);
    if (!rec) return false;
    hwnd = rec->parent;
  }
  return false;
}

}  // namespace

// The lookup for calls that report a bad handle through the last error. Calls that merely ask,
// such as IsWindowVisible, use FindWindowRecord and leave the last error alone.
std::shared_ptr<WindowRecord> LiveWindow(HWND hwnd) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return rec;
}

// Removes all windows of a queue without sending WM_DESTROY or WM_NCDESTROY.
void TearDownQueueWindows(ThreadQueue& q) {
  std::vector<std::shared_ptr<WindowRecord>> gone;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // The list is read anew each round, as tearing down one window may take several entries with
    // it. An entry without a record is popped by hand, or the loop would never end.
    while (!q.windows.empty()) {
      auto rec = FindWindowRecord(q.windows.back());
      if (!rec) {
        q.windows.pop_back();
        continue;
      }
      TearDownLocked(rec, &gone);
    }
  }
  FinishTearDown(gone);
}

}  // namespace detail

using detail::FindWindowRecord;
using detail::WindowLock;
using detail::WindowRecord;

namespace {
// The calling thread's hook for its next window (HookNextWindow).
std::function<void(HWND)>& NextWindowHook() {
  // One per thread, so a hook is not set off by a window that another thread creates.
  thread_local std::function<void(HWND)> hook;
  return hook;
}
}  // namespace

// Builds the record, gives it a handle, links it into the lists, runs the hook, then calls the
// procedure directly with WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, in that order. The lock is
// held just for the class lookup and the linking.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // Each default turns into 0 on its own, and negative sizes do too, so the rect built below is
  // never inverted.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto queue = detail::CurrentQueuePtr();
  auto rec = std::make_shared<WindowRecord>();
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    rec->cls = detail::FindClassLocked(class_name);
    if (!rec->cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  }
  rec->queue = queue;
  rec->thread_id = queue->thread_id;
  // Relaxed is enough here: no other thread can reach the record before it gets its handle.
  rec->proc.store(rec->cls->wc.lpfnWndProc, std::memory_order_relaxed);
  rec->style = style;
  rec->ex_style = ex_style;
  rec->rect = RECT{x, y, x + width, y + height};
  rec->text = qor_platform::GbkToUtf16(title ? title : "");
  rec->instance = instance;
  // The class's extra window bytes start at zero; GetWindowLongPtr and SetWindowLongPtr address
  // them by byte offset.
  rec->extra.assign(static_cast<size_t>(rec->cls->wc.cbWndExtra), 0);
  rec->surface = qor_platform::MakeGdiWindowSurface();
  if (style & WS_CHILD) {
    // For a child the menu argument carries its id, which GWLP_ID reads back.
    rec->parent = parent;
    rec->id = static_cast<LONG_PTR>(menu);
  } else if (parent) {
    // Without WS_CHILD the parent argument names an owner, and the owner is the root above it:
    // passing a control inside a dialog makes the dialog the owner. GetAncestor takes the window
    // lock, so this must stay outside it.
    rec->owner = GetAncestor(parent, GA_ROOT);
  }
  qor_platform::HandleId id =
      qor_platform::HandleTable::Instance().Add(qor_platform::HandleKind::kWindow, rec);
  if (id == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND hwnd = qor_platform::HwndFromId(id);
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    rec->hwnd = hwnd;
    if (rec->parent) {
      // The check at the top was made without the lock, so the parent has to be found again before
      // the child is linked to it.
      auto p = FindWindowRecord(rec->parent);
      if (!p) {  // the parent went meanwhile
        // The handle has to be given back, but nothing has been linked or counted yet, so there is
        // no more to undo.
        qor_platform::HandleTable::Instance().Release(id, qor_platform::HandleKind::kWindow);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      p->children.push_back(hwnd);
    } else {
      detail::TopLevelWindowsLocked().push_back(hwnd);  // on top
    }
    // The sibling list, the queue's list and the class count belong together; TearDownLocked
    // undoes all three.
    queue->windows.push_back(hwnd);
    rec->cls->windows++;
  }
  if (NextWindowHook()) {
    // Moved out and cleared before the call, so it fires once and a window created inside the hook
    // does not set it off again. It runs before the window gets its first message from here.
    std::function<void(HWND)> hook = std::move(NextWindowHook());
    NextWindowHook() = nullptr;
    hook(hwnd);
  }
  CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title,
                  class_name, ex_style};
  // A 0 from WM_NCCREATE or a -1 from WM_CREATE refuses the window. After a refused WM_NCCREATE no
  // WM_CREATE is sent, but DestroyWindow still sends the destroy messages.
  if (!detail::CallProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      detail::CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;  // destroyed by its own WM_CREATE
  detail::CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  detail::CallProcedure(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (style & WS_VISIBLE) InvalidateRect(hwnd, nullptr, TRUE);
  return hwnd;
}

// Works just on the thread that created the window. Owned windows go first, then capture and focus
// are given up, then the window is hidden, and last come the destroy messages with the teardown.
BOOL DestroyWindow(HWND hwnd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  if (rec->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // A handler that calls DestroyWindow again on the same window gets TRUE here instead of
    // starting a second round.
    if (rec->destroying) return TRUE;
    rec->destroying = true;
    // Looks for owned windows among those of the same thread. They are gathered first and
    // destroyed later, since DestroyWindow takes this lock and changes this very list.
    for (HWND w : rec->queue->windows) {
      auto o = FindWindowRecord(w);
      if (o && o->owner == hwnd) owned.push_back(w);
    }
  }
  for (HWND w : owned) DestroyWindow(w);
  // Done while the handle is still valid and the parent chain still stands, which
  // IsSelfOrDescendant needs.
  if (detail::IsSelfOrDescendant(hwnd, GetCapture())) ReleaseCapture();
  if (detail::IsSelfOrDescendant(hwnd, GetFocus())) SetFocus(nullptr);
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // Handlers of the destroy messages already find the window hidden and with no painting due.
    rec->style &= ~WS_VISIBLE;
    detail::ClearUpdateLocked(*rec);
  }
  detail::SendDestroyMessages(hwnd);
  return TRUE;
}

// Stays true through the destroy messages; it turns false when TearDownLocked releases the handle.
BOOL IsWindow(HWND hwnd) {
  return hwnd && qor_platform::HandleTable::Instance().Contains(qor_platform::HandleIdOf(hwnd),
                                                                qor_platform::HandleKind::kWindow);
}

// Every window here belongs to this process, hence getpid. A handle that is gone gives 0 and
// leaves *process_id as it was.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) return 0;
  if (process_id) *process_id = static_cast<DWORD>(getpid());
  return rec->thread_id;
}

HWND GetParent(HWND hwnd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  // A popup without a parent answers with its owner; other top-level windows answer null even if
  // they have one.
  if (rec->parent) return rec->parent;
  return (rec->style & WS_POPUP) ? rec->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  // Any flag other than GA_PARENT climbs to the root. The climb follows parents and not owners, so
  // an owned dialog is its own root.
  if (flags == GA_PARENT) return rec->parent;
  while (rec->parent) {
    auto p = FindWindowRecord(rec->parent);
    if (!p) break;
    rec = p;
  }
  return rec->hwnd;
}

// The relation is to the siblings under one parent. A top-level window is treated as alone: it is
// its own first and last and has no next or previous.
HWND GetWindow(HWND hwnd, UINT cmd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  if (cmd == GW_OWNER) return rec->owner;
  if (cmd == GW_CHILD) return rec->children.empty() ? nullptr : rec->children.back();
  auto parent = FindWindowRecord(rec->parent);
  if (!parent) return cmd == GW_HWNDFIRST || cmd == GW_HWNDLAST ? hwnd : nullptr;
  const auto& list = parent->children;  // bottom first
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it == list.end()) return nullptr;
  // Next means one lower in the stack, which is a step towards the front of the list. With
  // children {11, 12, 13}, the first is 13, next after 13 is 12, previous before 12 is 13, and
  // next after 11 is null.
  switch (cmd) {
    case GW_HWNDFIRST: return list.back();
    case GW_HWNDLAST: return list.front();
    case GW_HWNDNEXT: return it == list.begin() ? nullptr : *(it - 1);
    case GW_HWNDPREV: return it + 1 == list.end() ? nullptr : *(it + 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Climbs from hwnd through its parents, so grandchildren count too, while a window is not its own
// child.
BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent || parent == hwnd) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  auto rec = FindWindowRecord(hwnd);
  while (rec && rec->parent) {
    if (rec->parent == parent) return TRUE;
    rec = FindWindowRecord(rec->parent);
  }
  return FALSE;
}

HWND SetParent(HWND child, HWND parent) {
  auto rec = detail::LiveWindow(child);
  if (!rec) return nullptr;
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old;
  bool visible;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // Climbs from the new parent: meeting the child there, or the child being the new parent
    // itself, would close a ring, and walks such as ScreenOriginLocked would never end.
    for (HWND up = parent; up;) {
      if (up == child) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto p = FindWindowRecord(up);
      up = p ? p->parent : nullptr;
    }
    old = rec->parent;
    if (old) {
      if (auto p = FindWindowRecord(old)) detail::EraseFrom(p->children, child);
    } else {
      detail::EraseFrom(detail::TopLevelWindowsLocked(), child);
    }
    // The window lands on top of its new siblings, or of the top-level windows for a null parent.
    // Its rect keeps its numbers, which now count from the new parent's corner.
    rec->parent = parent;
    if (parent) {
      if (auto p = FindWindowRecord(parent)) p->children.push_back(child);
    } else {
      detail::TopLevelWindowsLocked().push_back(child);
    }
    visible = detail::IsVisibleLocked(*rec);
  }
  if (visible) InvalidateRect(child, nullptr, TRUE);
  // Null is also the proper answer for a window that had no parent, so the last error is cleared
  // to tell that from a failure.
  SetLastError(ERROR_SUCCESS);
  return old;
}

BOOL GetWindowRect(HWND hwnd, RECT* screen) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec || !screen) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  // Windows have no frame here: this rect has the same size as the client rect, just placed on the
  // screen.
  POINT o = detail::ScreenOriginLocked(*rec);
  *screen = RECT{o.x, o.y, o.x + rec->rect.right - rec->rect.left, o.y + rec->rect.bottom - rec->rect.top};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* client) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec || !client) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  *client = RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
  return TRUE;
}

namespace {
// Moves p by the window's screen origin, times sign.
BOOL ShiftByOrigin(HWND hwnd, POINT* p, int sign) {
  // Client (0, 0) is the window's own corner, so one offset serves both directions.
  auto rec = detail::LiveWindow(hwnd);
  if (!rec || !p) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  POINT o = detail::ScreenOriginLocked(*rec);
  p->x += sign * o.x;
  p->y += sign * o.y;
  return TRUE;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* p) { return ShiftByOrigin(hwnd, p, 1); }
BOOL ScreenToClient(HWND hwnd, POINT* p) { return ShiftByOrigin(hwnd, p, -1); }

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  // Each holds the screen position of its window's corner; a null window stands for the screen and
  // stays at (0, 0). From a window at (100, 50) to one at (30, 20) the shift is (70, 30), so the
  // point (5, 5) becomes (75, 35).
  POINT a{0, 0}, b{0, 0};
  if ((from && !ClientToScreen(from, &a)) || (to && !ClientToScreen(to, &b))) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A shift of (0, 0) returns 0 just as a failure does; the cleared last error tells them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// Works out the new rect and stacking place under the lock, then tells surface and procedure
// outside it. The local r carries the values, so the messages report this call's result even if a
// handler moves the window again.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  bool moved = false, sized = false;
  RECT r;
  std::shared_ptr<qor_platform::WindowSurface> surface;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    r = rec->rect;
    int w = r.right - r.left, h = r.bottom - r.top;
    // Moved and sized are set for real changes alone, so a call that repeats the present place
    // sends neither WM_MOVE nor WM_SIZE.
    if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
      moved = true;
      r.left = x;
      r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      cx = std::max(cx, 0);
      cy = std::max(cy, 0);
      sized = cx != w || cy != h;
      w = cx;
      h = cy;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    rec->rect = r;
    if (!(flags & SWP_NOZORDER)) {
      // Stays null if the parent is gone, and the order is then left alone.
      std::vector<HWND>* list = nullptr;
      if (!rec->parent) {
        list = &detail::TopLevelWindowsLocked();
        // A top-level window joins or leaves the topmost ones.
        if (insert_after == HWND_TOPMOST()) rec->ex_style |= WS_EX_TOPMOST;
        if (insert_after == HWND_NOTOPMOST()) rec->ex_style &= ~WS_EX_TOPMOST;
      } else if (auto p = FindWindowRecord(rec->parent)) {
        list = &p->children;
      }
      if (list) {
        // Taken out before the search, so the position found stays valid for the insert, and a
        // window told to go after itself is not found and ends up on top.
        detail::EraseFrom(*list, hwnd);
        // Null (HWND_TOP) puts it on top, (HWND)1 (HWND_BOTTOM) at the bottom,
        // a sibling just below that sibling.
        auto at = std::find(list->begin(), list->end(), insert_after);
        if (insert_after == HWND_BOTTOM()) {
          list->insert(list->begin(), hwnd);
        } else if (at != list->end()) {
          // Inserting in front of the sibling in a list that runs from the bottom puts the window
          // just below it: in {11, 12, 13}, placing 13 after 12 gives {11, 13, 12}.
          list->insert(at, hwnd);
        } else {
          // Reached for a null, for the two topmost markers and for handles that are no sibling.
          // Topmost windows need no separate place in the list, as WindowFromPoint looks at them
          // in a pass of their own.
          list->push_back(hwnd);
        }
      }
    }
    // Painting still due must not reach past the new edges: an update ending at 300 ends at 200
    // once the width is 200.
    if (sized && rec->has_update) {
      rec->update.right = std::min(rec->update.right, w);
      rec->update.bottom = std::min(rec->update.bottom, h);
    }
    // Copied so that the surface outlives a SetWindowSurface by another thread while it is used
    // below.
    surface = rec->surface;
  }
  // The surface learns the new size before WM_SIZE goes out, so a handler that draws at once finds
  // it resized.
  if (sized && surface) surface->OnResize(hwnd, r.right - r.left, r.bottom - r.top);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
  if (sized)
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if ((moved || sized) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// SWP_NOZORDER makes the null insert_after count for nothing, so the window keeps its place in the
// stack.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
// Under the window lock: drops the update regions of a window and its children.
void ClearUpdateTreeLocked(WindowRecord& w) {
  detail::ClearUpdateLocked(w);
  for (HWND child : w.children) {
    if (auto c = FindWindowRecord(child)) ClearUpdateTreeLocked(*c);
  }
}
// Invalidates the window and its visible children (outside the lock).
void InvalidateTree(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  std::vector<HWND> children;
  if (auto rec = FindWindowRecord(hwnd)) {
    std::lock_guard<std::mutex> lock(WindowLock());
    // Copied because InvalidateRect and the recursion run without the lock.
    children = rec->children;
  }
  for (HWND child : children) InvalidateTree(child);
}
}  // namespace

// Returns whether the window's own visible bit was set before, not whether the call worked. Any
// command but SW_HIDE simply shows the window.
BOOL ShowWindow(HWND hwnd, int cmd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  bool show = cmd != SW_HIDE;
  bool was;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    was = (rec->style & WS_VISIBLE) != 0;
    // No change, so no message and no repaint.
    if (was == show) return was;
    if (show) {
      rec->style |= WS_VISIBLE;
    } else {
      rec->style &= ~WS_VISIBLE;
      // The children cannot be seen either while this window is hidden, so their pending painting
      // goes too; InvalidateTree asks for all of it again on showing.
      ClearUpdateTreeLocked(*rec);
    }
  }
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (show) InvalidateTree(hwnd);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  return detail::IsVisibleLocked(*rec);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  bool was_disabled;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    was_disabled = (rec->style & WS_DISABLED) != 0;
    // Both sides say "disabled", one for now and one as wished: a disabled window with enable
    // FALSE compares equal, and WM_ENABLE is not sent.
    if (was_disabled == !enable) return was_disabled;
    if (enable) {
      rec->style &= ~WS_DISABLED;
    } else {
      rec->style |= WS_DISABLED;
    }
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  // Looks at the window's own bit alone; unlike visibility, a disabled parent does not count.
  return (rec->style & WS_DISABLED) == 0;
}

namespace {
// Copies at most size - 1 bytes and the closing zero, and returns the bytes copied without that
// zero. For two double-byte characters and a size of 4, n is 3: the first takes end to 2, the
// second would reach 4, so 2 bytes are copied.
int CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min(static_cast<int>(text.size()), size - 1);
  // Do not cut a double-byte character in two.
  int end = 0;
  while (end < n) {
    int step = static_cast<int>(qor_platform::GbkCharSize(text, static_cast<size_t>(end)));
    if (end + step > n) break;
    end += step;
  }
  memcpy(buffer, text.data(), static_cast<size_t>(end));
  buffer[end] = 0;
  return end;
}
}  // namespace

// Narrow text is GBK on the way in and out, while the record keeps UTF-16. Null sets an empty
// title.
BOOL SetWindowText(HWND hwnd, const char* text) {
  return SetWindowTextW(hwnd, qor_platform::GbkToUtf16(text ? text : "").c_str());
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  std::string text;
  {
    std::lock_guard<std::mutex> lock(WindowLock());
    // Converted into a local under the lock, so the caller's buffer is written after it is
    // released.
    text = qor_platform::Utf16ToGbk(rec->text);
  }
  return CopyOut(text, buffer, size);
}

// Counts GBK bytes, not characters: a double-byte character counts 2. The closing zero is not
// included, so a buffer for the whole text needs one more.
int GetWindowTextLength(HWND hwnd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  return static_cast<int>(qor_platform::Utf16ToGbk(rec->text).size());
}

// Changes the record directly and sends no message, so any thread may call it without waiting for
// the window's owner.
BOOL SetWindowTextW(HWND hwnd, const char16_t* text) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> lock(WindowLock());
  rec->text = text ? text : u"";
  return TRUE;
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int size) {
  auto rec = detail::LiveWindow(hwnd);
  if (!buffer || size <= 0) return 0;
  // Emptied before the handle is judged, so a bad handle still leaves a terminated string.
  buffer[0] = 0;
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  // Counted in UTF-16 units. For a text that is one surrogate pair and a size of 2, n starts at 1,
  // the unit there is a high surrogate, and the result is an empty string.
  int n = std::min(static_cast<int>(rec->text.size()), size - 1);
  // Do not cut a surrogate pair in two.
  if (n > 0 && n < static_cast<int>(rec->text.size()) && rec->text[n - 1] >= 0xD800 &&
      rec->text[n - 1] < 0xDC00)
    --n;
  std::copy(rec->text.begin(), rec->text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int GetWindowTextLengthW(HWND hwnd) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  return static_cast<int>(rec->text.size());
}

int GetClassName(HWND hwnd, char* buffer, int size) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  return CopyOut(rec->cls->name, buffer, size);
}

namespace {
// The slot behind a plain window word, or null.
LONG_PTR* WordSlot(WindowRecord& rec, int index) {
  // Holds the words that are read and written with no further rule; the callers deal with the
  // others in their own cases. The pointer leads into the record, so it is good under the window
  // lock alone.
  switch (index) {
    case GWLP_USERDATA: return &rec.user_data;
    case GWLP_ID: return &rec.id;
    default: return nullptr;
  }
}
}  // namespace

// Named words have negative indexes; an index from 0 up is a byte offset into the class's extra
// window bytes.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(rec->proc.load(std::memory_order_acquire));
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(rec->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(rec->parent ? rec->parent : rec->owner);
    // Goes through LONG so that the 32 bits are sign-extended: a style with WS_POPUP, the top bit,
    // comes back negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(rec->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(rec->ex_style));
    default: break;
  }
  if (LONG_PTR* slot = WordSlot(*rec, index)) return *slot;
  // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 is the last one
  // accepted. The copy is by memcpy as the offset need not be aligned.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= rec->extra.size()) {
    LONG_PTR v;
    memcpy(&v, rec->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// Returns the previous value, which a caller that replaces the procedure needs for CallWindowProc.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> lock(WindowLock());
  LONG_PTR old;
  switch (index) {
    case GWLP_WNDPROC:
      // Refused so that the window keeps a procedure to call.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // An atomic exchange, because CallProcedure reads the procedure without taking the window
      // lock.
      old = reinterpret_cast<LONG_PTR>(rec->proc.exchange(reinterpret_cast<WNDPROC>(value), std::memory_order_acq_rel));
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(rec->instance);
      rec->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(rec->style);
      // Visibility changes go through ShowWindow.
      rec->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (rec->style & WS_VISIBLE);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(rec->ex_style);
      rec->ex_style = static_cast<DWORD>(value);
      return old;
    default: break;
  }
  if (LONG_PTR* slot = WordSlot(*rec, index)) {
    old = *slot;
    *slot = value;
    return old;
  }
  // Same range rule as in GetWindowLongPtr; the old bytes are read out before they are
  // overwritten.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= rec->extra.size()) {
    memcpy(&old, rec->extra.data() + index, sizeof old);
    memcpy(rec->extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

namespace {
// Right and bottom edges lie outside, so windows side by side share no point: one from 0 to 10
// holds 0 through 9.
bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Under the window lock: the deepest visible, enabled descendant of the
// window at a point of its client area (topmost child first), else the window.
HWND DeepestChildLocked(const WindowRecord& w, POINT client) {
  // The first child from the top that holds the point decides, and siblings below it are not
  // tried. The point is made relative to it for the next level: (15, 25) in a child at (10, 20)
  // becomes (5, 5). Hidden and disabled children let the point through.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    auto c = FindWindowRecord(*it);
    if (!c || c->destroying || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED) ||
        !Contains(c->rect, client))
      continue;
    return DeepestChildLocked(*c, POINT{client.x - c->rect.left, client.y - c->rect.top});
  }
  return w.hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT screen) {
  std::lock_guard<std::mutex> lock(WindowLock());
  const std::vector<HWND>& tops = detail::TopLevelWindowsLocked();
  // Two passes over the same list: topmost windows first, then the others, so a topmost window
  // wins wherever it stands in the list.
  for (bool topmost : {true, false}) {
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      auto w = FindWindowRecord(*it);
      if (!w || w->destroying || ((w->ex_style & WS_EX_TOPMOST) != 0) != topmost) continue;
      if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || !Contains(w->rect, screen)) continue;
      return DeepestChildLocked(*w, POINT{screen.x - w->rect.left, screen.y - w->rect.top});
    }
  }
  return nullptr;
}

// CWP_ALL skips nothing, so hidden and disabled children are found as well.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
  return ChildWindowFromPointEx(parent, client, CWP_ALL);
}

// Looks at direct children alone, unlike WindowFromPoint. A point outside the client area gives
// null; one inside that hits no child gives the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags) {
  auto rec = detail::LiveWindow(parent);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  if (!Contains(RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top}, client))
    return nullptr;
  for (auto it = rec->children.rbegin(); it != rec->children.rend(); ++it) {
    auto c = FindWindowRecord(*it);
    if (!c || c->destroying) continue;
    if (((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) ||
        ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) ||
        ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT)))
      continue;
    if (Contains(c->rect, client)) return c->hwnd;
  }
  return parent;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // CreateWindowEx destroys the window again on a 0 here, so procedures that pass the message on
    // depend on this TRUE.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Draws nothing of its own, but the pair marks the update region as painted; without it
      // WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto rec = FindWindowRecord(hwnd);
      if (!rec) return 0;
      HBRUSH brush;
      RECT client;
      {
        // Brush and size are copied so that the fill runs without the window lock.
        std::lock_guard<std::mutex> lock(WindowLock());
        brush = rec->cls->wc.hbrBackground;
        client = RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
      }
      // Without a class brush the answer 0 says that the background was not erased.
      if (!brush) return 0;
      // The class brush paints the background (a brush may be COLOR_* + 1).
      if (wParam) gdi::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_MOUSEWHEEL: {
      // An unhandled wheel message climbs parent by parent until a procedure handles it or a
      // top-level window is reached.
      HWND parent = nullptr;
      if (auto rec = FindWindowRecord(hwnd)) {
        std::lock_guard<std::mutex> lock(WindowLock());
        parent = rec->parent;
      }
      return parent ? SendMessage(parent, message, wParam, lParam) : 0;
    }
    default: return 0;
  }
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

// The defaults let a surface override just the steps it cares about; this BeginPaint offers no
// device context of its own.
WindowSurface::~WindowSurface() = default;
void WindowSurface::OnResize(win::HWND, int, int) {}
win::HDC WindowSurface::BeginPaint(win::HWND, const win::RECT&) { return nullptr; }
void WindowSurface::EndPaint(win::HWND, win::HDC) {}
void WindowSurface::OnDestroy(win::HWND) {}

// Takes the place of the surface made at creation. The new one is not told the present size; its
// first OnResize comes with the next change of size.
bool SetWindowSurface(win::HWND hwnd, std::shared_ptr<WindowSurface> surface) {
  auto rec = detail::LiveWindow(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> lock(WindowLock());
  rec->surface = std::move(surface);
  return true;
}

// Replaces a hook that is still waiting; an empty function cancels it.
void HookNextWindow(std::function<void(win::HWND)> hook) { win::NextWindowHook() = std::move(hook); }

// The caller shares ownership, so the surface stays usable even if the window is destroyed or
// given another one.
std::shared_ptr<WindowSurface> GetWindowSurface(win::HWND hwnd) {
  auto rec = FindWindowRecord(hwnd);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> lock(WindowLock());
  return rec->surface;
}

}  // namespace qor_platform
