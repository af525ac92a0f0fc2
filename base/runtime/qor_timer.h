// Repeating timers that tick on a window's message loop and call a plain
// function with a user pointer. One QorTimer is one timer slot; ids come from
// one process-wide counter starting at 10000 and are never reused. Used on
// the thread that owns the timer windows only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/win/window_types.h"
#include "qor_base_export.h"

namespace mfc {
class CWnd;
}

namespace qor_base {

// The callback and its user pointer. The callback's argument points to a
// QorTimerTick made for the call.
struct S_EXCUTE_FUNC {
  void (*callback)(void*);
  void* user;
};

struct QorTimerTick {
  void* user;
  uint32_t id;
};

class QOR_BASE_API QorTimer {
 public:
  QorTimer();
  virtual ~QorTimer();

  // Starts the timer on the shared timer window when one is set, else on
  // `wnd`; the first window the slot gets stays its window. Returns the new
  // id, or 0 when the slot is running or there is no window. Without both
  // user and callback, or with an elapse of 0, nothing is called.
  unsigned int SetTimer(win::HWND wnd, void* user, void (*callback)(void*), unsigned int elapse);
  // The same with a window object: the slot keeps the object, whose window
  // (its m_hWnd when the timer starts or stops) carries the timer; an object
  // without a window counts as a window, and starts nothing.
  unsigned int SetTimer(mfc::CWnd* wnd, void* user, void (*callback)(void*), unsigned int elapse);
  unsigned int SetTimer(std::nullptr_t, void* user, void (*callback)(void*), unsigned int elapse) {
    return SetTimer(static_cast<win::HWND>(nullptr), user, callback, elapse);
  }
  void KillTimer();
  unsigned int GetCurrentTimerID() const { return id_; }

  static void TimerProc(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD time);

  static uint32_t m_iTimerID;
  static std::unordered_map<uint32_t, S_EXCUTE_FUNC> m_mTimer;

 private:
  QorTimer(const QorTimer&) = delete;
  QorTimer& operator=(const QorTimer&) = delete;

  static uint32_t GetTimerID() { return m_iTimerID++; }
  static void RegFunction(uint32_t id, const S_EXCUTE_FUNC& func) { m_mTimer[id] = func; }
  static void CreateProcFun(uint32_t id, void (*callback)(void*), void* user);
  static void DestroyReg(uint32_t id) { m_mTimer.erase(id); }
  static void InitTimerGovernor() { m_mTimer.clear(); }
  bool SetQorTimer(uint32_t id, unsigned int elapse);
  int StopTimer();
  int RegisterWnd(win::HWND wnd, mfc::CWnd* object);
  unsigned int Start(win::HWND wnd, mfc::CWnd* object, void* user, void (*callback)(void*),
                     unsigned int elapse);
  // The kept window's handle: the window, or the kept object's window now.
  win::HWND Handle() const;

  uint32_t id_;
  win::HWND window_;
  mfc::CWnd* window_object_ = nullptr;
};

// The window every later start uses; null clears it. The object form keeps
// the object and uses its window as it is at each start.
QOR_BASE_API void SetTimerWnd(win::HWND wnd);
QOR_BASE_API void SetTimerWnd(mfc::CWnd* wnd);
inline void SetTimerWnd(std::nullptr_t) { SetTimerWnd(static_cast<win::HWND>(nullptr)); }

}  // namespace qor_base
