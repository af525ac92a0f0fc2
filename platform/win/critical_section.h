// A recursive lock with the manners of a Win32 critical section: the owning
// thread may enter again, and a spin count is accepted and ignored (the mutex
// already spins briefly before it sleeps).
#pragma once

#include <mutex>

#include "platform/win/types.h"

namespace win {

class CriticalSection {
 public:
  explicit CriticalSection(DWORD spin_count = 0) { (void)spin_count; }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

  // BasicLockable, so std::lock_guard and std::unique_lock work too.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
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
