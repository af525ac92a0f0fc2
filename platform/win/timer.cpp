/*
 * Keeps timers in a list inside each thread's queue, guarded by the queue's waiter mutex, and
 * turns due ones into WM_TIMER messages. SetTimer adds or rearms an entry and wakes the owning
 * thread. TimersDueLocked flags due timers and finds the next due time, RealWakeFor turns such a
 * tick time into a real deadline, and TakeTimer builds the message and rearms the timer.
 */
#include "platform/win/timer.h"

#include <algorithm>
#include <atomic>

#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_ids.h"
#include "platform/win/window_internal.h"

namespace win {

namespace detail {

namespace {
// Ids of thread timers, kept clear of the small ids windows choose.
std::atomic<UINT_PTR> g_next_thread_timer{0x7FFF0001};
}  // namespace

void KillWindowTimers(ThreadQueue& q, HWND hwnd) {
  std::lock_guard<std::mutex> lock(q.waiter.mutex);
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
}

TIMERPROC FindTimerProc(ThreadQueue& q, HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(q.waiter.mutex);
  for (const Timer& t : q.timers)
    if (t.hwnd == hwnd && t.id == id) return t.proc;
  return nullptr;
}

// The caller holds q.waiter.mutex and sets *next_due beforehand, since it is only ever lowered
// here. True means that a timer became due which was not announced before; one already announced
// neither counts again nor lowers *next_due.
bool TimersDueLocked(ThreadQueue& q, uint64_t now, uint64_t* next_due) {
  bool fresh = false;
  for (Timer& t : q.timers) {
    if (t.due <= now) {
      if (!t.announced) {
        t.announced = true;
        q.change_bits |= QS_TIMER;
        fresh = true;
      }
    } else if (t.due < *next_due) {
      *next_due = t.due;
    }
  }
  return fresh;
}

Clock::time_point RealWakeFor(uint64_t due, uint64_t now) {
  // A test may run the tick clock scaled, stopped or moved: look again soon.
  if (qor_platform::ClockAdjusted(qor_platform::ClockKind::kTick))
    return Clock::now() + std::chrono::milliseconds(1);
  // With due 1500 and now 1200 the wake-up is 300 ms away. A due time already past gives 0,
  // because the unsigned subtraction would wrap to a huge wait.
  return Clock::now() + std::chrono::milliseconds(due > now ? due - now : 0);
}

bool TakeTimer(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* out) {
  if (!MessageInRange(WM_TIMER, min, max)) return false;
  uint64_t now = GetTickCount64();
  std::lock_guard<std::mutex> lock(q.waiter.mutex);
  Timer* best = nullptr;
  for (Timer& t : q.timers) {
    if (t.due > now || !MatchesWindow(t.hwnd, filter)) continue;
    // The longest overdue timer goes first; on a tie the one earlier in the list.
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
             POINT{0, 0}};
  if (remove) {
    // Counted from now and not from the old due time: with period 100 and due 1000, a timer taken
    // at 1350 is next due at 1450, so missed periods are dropped.
    best->due = now + best->period;
    best->announced = false;
  }
  return true;
}

}  // namespace detail

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  ms = std::min(std::max(ms, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
  std::shared_ptr<detail::ThreadQueue> q;
  if (hwnd) {
    auto rec = detail::LiveWindow(hwnd);
    if (!rec) return 0;
    q = rec->queue;
  } else {
    q = detail::CurrentQueuePtr();
  }
  uint64_t due = GetTickCount64() + ms;
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> lock(q->waiter.mutex);
    // The queue can end between the window look-up and this lock, so its state is tested again
    // here.
    if (!q->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || id); });
    if (it != q->timers.end()) {
      it->period = ms;
      it->proc = proc;
      it->due = due;
      it->announced = false;
      // Zero means failure to the caller, so a window timer with id 0 reports 1 while its entry
      // keeps id 0.
      result = hwnd ? (id ? id : 1) : id;
    } else {
      if (!hwnd) id = detail::g_next_thread_timer.fetch_add(1, std::memory_order_relaxed);
      q->timers.push_back(detail::Timer{hwnd, id, ms, proc, due, false});
      result = hwnd ? (id ? id : 1) : id;
    }
  }
  detail::Wake(*q, 0);  // a waiting thread works out its next wake-up again
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<detail::ThreadQueue> q;
  if (hwnd) {
    auto rec = detail::LiveWindow(hwnd);
    if (!rec) return FALSE;
    q = rec->queue;
  } else {
    q = detail::CurrentQueuePtr();
  }
  std::lock_guard<std::mutex> lock(q->waiter.mutex);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  return TRUE;
}

}  // namespace win
