// The one waiting primitive under events, thread ends and the pumping wait.
// Not part of the interface.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/win/event.h"

namespace win {
namespace detail {

// Someone who sleeps until poked. Events poke their registered waiters when
// set; a thread's message queue pokes its own waiter when something arrives.
struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool poked = false;  // under mutex

  void Poke() {
    std::lock_guard<std::mutex> lock(mutex);
    poked = true;
    cv.notify_one();  // one thread sleeps on a waiter
  }
};

using Clock = std::chrono::steady_clock;

// Called with waiter.mutex held: true when the wait is satisfied by something
// other than the events; may bring *wake_by forward (a timer falling due).
using ReadyCheck = std::function<bool(Clock::time_point* wake_by)>;

// Waits for the events (any or all) or for ready; returns WAIT_OBJECT_0 + i,
// WAIT_OBJECT_0 + count when ready fired, or WAIT_TIMEOUT.
DWORD WaitOn(DWORD count, Event* const* events, bool wait_all, DWORD ms, Waiter& waiter, const ReadyCheck& ready);

}  // namespace detail
}  // namespace win
