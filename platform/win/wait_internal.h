// The one waiting primitive under events, thread ends and the pumping wait.
// Not part of the interface.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "platform/win/critical_section.h"
#include "platform/win/event.h"

namespace win {
namespace detail {

// Someone who sleeps until poked. Events poke their registered waiters when
// set; a thread's message queue pokes its own waiter when something arrives.
struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  // Changed under mutex; atomic so that a thread about to sleep may look
  // without the lock while it spins.
  std::atomic<bool> poked{false};

  // spin_on_lock: the lock is one that two busy threads meet on all the
  // time (a message queue's), held for a few instructions at a time: a
  // thread that finds it held spins a moment before it sleeps, as sleeping
  // on it costs the holder a system call to wake the sleeper.
  explicit Waiter(bool spin_on_lock = false) {
    if (spin_on_lock) qor_platform::SpinBeforeSleeping(mutex);
  }

  void Poke() {
    std::lock_guard<std::mutex> lock(mutex);
    poked = true;
    cv.notify_one();  // one thread sleeps on a waiter
  }
};

using Clock = std::chrono::steady_clock;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins a few microseconds until done() holds, before a thread goes to sleep:
// a message often follows a message or an answer comes at once, and a sleeper
// costs the thread that wakes it a system call and itself a rescheduling.
// Nothing spins on a single processor. The last look's result.
template <typename Done>
bool SpinBriefly(Done done) {
  static const bool worth_it = std::thread::hardware_concurrency() > 1;
  if (!worth_it) return done();
  const auto until = Clock::now() + std::chrono::microseconds(20);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      CpuRelax();
    }
    if (Clock::now() >= until) return done();
  }
}

// Takes a lock that is held for a few instructions at a time, trying a
// moment before sleeping on it: a thread that sleeps on a lock costs the
// holder a system call to wake it, and the poster and the owner of a queue
// meet on its lock all the time.
inline void LockBriefly(std::unique_lock<std::mutex>& lock) {
  for (int i = 0; i < 128; ++i) {
    if (lock.try_lock()) return;
    CpuRelax();
  }
  lock.lock();
}

// Called with waiter.mutex held: true when the wait is satisfied by something
// other than the events; may bring *wake_by forward (a timer falling due).
using ReadyCheck = std::function<bool(Clock::time_point* wake_by)>;

// Waits for the events (any or all) or for ready; returns WAIT_OBJECT_0 + i,
// WAIT_OBJECT_0 + count when ready fired, or WAIT_TIMEOUT.
DWORD WaitOn(DWORD count, Event* const* events, bool wait_all, DWORD ms, Waiter& waiter, const ReadyCheck& ready);

}  // namespace detail
}  // namespace win
