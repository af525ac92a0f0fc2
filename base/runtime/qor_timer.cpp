/*
 * Drives repeating window timers for slots that each hold one id and one window. A start settles
 * the window, draws a new id, files the callback and user pointer under it in a process-wide map,
 * then arms the window timer. Ticks come back through the static TimerProc, which finds the
 * callback by id alone. A stop disarms the timer and erases the entry.
 */
#include "base/runtime/qor_timer.h"

#include "platform/mfc/wnd.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace qor_base {

namespace {
win::HWND g_timer_window = nullptr;
mfc::CWnd* g_timer_window_object = nullptr;
constexpr uint32_t kFirstTimerID = 10000;
}  // namespace

uint32_t QorTimer::m_iTimerID = kFirstTimerID;
std::unordered_map<uint32_t, S_EXCUTE_FUNC> QorTimer::m_mTimer;

void SetTimerWnd(win::HWND wnd) {
  // Each form clears the other, so at most one shared window is set.
  g_timer_window = wnd;
  g_timer_window_object = nullptr;
}

void SetTimerWnd(mfc::CWnd* wnd) {
  g_timer_window = nullptr;
  g_timer_window_object = wnd;
}

QorTimer::QorTimer() : id_(0), window_(nullptr) {}

QorTimer::~QorTimer() { KillTimer(); }

int QorTimer::RegisterWnd(win::HWND wnd, mfc::CWnd* object) {
  if (window_ || window_object_) return 0;
  window_ = wnd;
  window_object_ = object;
  return 1;
}

// Reads the kept object at each call, so the object must outlive a running slot: KillTimer, and so
// the destructor, comes through here.
win::HWND QorTimer::Handle() const { return window_object_ ? window_object_->m_hWnd : window_; }

void QorTimer::CreateProcFun(uint32_t id, void (*callback)(void*), void* user) {
  if (callback && user) RegFunction(id, S_EXCUTE_FUNC{callback, user});
}

bool QorTimer::SetQorTimer(uint32_t id, unsigned int elapse) {
  win::HWND window = Handle();
  if (id < kFirstTimerID || elapse < 1 || !win::IsWindow(window)) return false;
  return win::SetTimer(window, id, elapse, &QorTimer::TimerProc) != 0;
}

int QorTimer::StopTimer() {
  uint32_t id = id_;
  id_ = 0;
  win::HWND window = Handle();
  if (!win::IsWindow(window)) return 0;
  return win::KillTimer(window, id) ? 1 : 0;
}

unsigned int QorTimer::SetTimer(win::HWND wnd, void* user, void (*callback)(void*), unsigned int elapse) {
  return Start(wnd, nullptr, user, callback, elapse);
}

unsigned int QorTimer::SetTimer(mfc::CWnd* wnd, void* user, void (*callback)(void*),
                                unsigned int elapse) {
  return Start(nullptr, wnd, user, callback, elapse);
}

unsigned int QorTimer::Start(win::HWND wnd, mfc::CWnd* object, void* user, void (*callback)(void*),
                             unsigned int elapse) {
  // The shared window, when one is set, else the one given.
  if (g_timer_window || g_timer_window_object) {
    wnd = g_timer_window;
    object = g_timer_window_object;
  }
  if (!wnd && !object) return 0;
  RegisterWnd(wnd, object);
  if (id_ != 0) return 0;
  uint32_t id = GetTimerID();
  CreateProcFun(id, callback, user);
  id_ = id;
  // The result is not passed on: with an elapse of 0 the id is still returned, and the slot counts
  // as running until KillTimer.
  SetQorTimer(id, elapse);
  return id;
}

void QorTimer::KillTimer() {
  if (id_ == 0) return;
  // Copied because StopTimer clears id_. The entry is erased even when the window is already gone.
  uint32_t id = id_;
  StopTimer();
  DestroyReg(id);
}

void QorTimer::TimerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
  auto it = m_mTimer.find(static_cast<uint32_t>(id));
  if (it == m_mTimer.end()) return;
  // The entry may go while the callback runs (it may kill its own timer).
  S_EXCUTE_FUNC func = it->second;
  // Lives on this stack frame, so the callback must not keep the pointer.
  QorTimerTick tick{func.user, static_cast<uint32_t>(id)};
  func.callback(&tick);
}

}  // namespace qor_base
