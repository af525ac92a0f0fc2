// A recursive lock with the manners of a Win32 critical section: the owning
// thread may enter again, and a thread that finds it held tries again up to
// its spin count before it sleeps (none on a single processor; past the
// count, glibc's adaptive mutex spins a moment more), as sleeping on a lock
// held for a few instructions or one system call costs the holder another
// system call to wake the sleeper.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/win/types.h"

namespace qor_platform {

// Makes a std::mutex that has not been used yet spin a moment before it
// sleeps.
inline void SpinBeforeSleeping(std::mutex& mutex) {
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(mutex.native_handle(), &attr);
  pthread_mutexattr_destroy(&attr);
#else
  (void)mutex;
#endif
}

}  // namespace qor_platform

namespace win {

class CriticalSection {
 public:
  // As on Windows, the count is the low 24 bits (the high bit once asked for
  // an event made in advance).
  explicit CriticalSection(DWORD spin_count = 0)
      : spin_count_(Processors() > 1 ? spin_count & 0x00FFFFFF : 0) {
    qor_platform::SpinBeforeSleeping(mutex_);
  }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() {
    const uintptr_t me = Self();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    // Looks before it tries, so that the spinners leave the lock's line to
    // its holder until it is let go.
    for (DWORD i = 0; i < spin_count_; ++i) {
      if (owner_.load(std::memory_order_relaxed) == 0 && mutex_.try_lock()) {
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
        return;
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    mutex_.lock();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }
  bool TryEnter() {
    const uintptr_t me = Self();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    if (!mutex_.try_lock()) return false;
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }
  void Leave() {
    if (--depth_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    mutex_.unlock();
  }

  // BasicLockable, so std::lock_guard and std::unique_lock work too.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  static uintptr_t Self() { return static_cast<uintptr_t>(pthread_self()); }
  static unsigned Processors() {
    static const unsigned n = std::thread::hardware_concurrency();
    return n;
  }

  const DWORD spin_count_;  // tries before sleeping; none on one processor
  std::mutex mutex_;
  // The owning thread, 0 when free: only the owner ever finds its own id.
  std::atomic<uintptr_t> owner_{0};
  int depth_ = 0;  // the owner's own
};

// Enters on construction, leaves on destruction.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace win
