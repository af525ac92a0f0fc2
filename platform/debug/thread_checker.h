// A check that a thread-affine object is used on one thread only.
//
// A ThreadChecker belongs to the thread that constructs it. DetachFromThread
// lets it go; the next thread that asks CalledOnValidThread becomes its thread,
// so an object made on one thread and used on another detaches in its
// constructor (or just before it is handed over) and binds on first use.
// Asking from several threads at once binds exactly one of them.
//
// The checker is one atomic word in every build; the check itself goes through
// QOR_DCHECK_CALLED_ON_VALID_THREAD, which is compiled out where debug checks
// are off (platform/debug/check.h), so it costs nothing there.
#pragma once

#include <atomic>

#include "platform/debug/check.h"
#include "platform/win/thread.h"
#include "platform/win/types.h"

namespace qor_platform {

class ThreadChecker {
 public:
  ThreadChecker() : thread_(win::GetCurrentThreadId()) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // True on the checker's thread; on a detached checker binds the caller first.
  bool CalledOnValidThread() const {
    const win::DWORD me = win::GetCurrentThreadId();
    win::DWORD bound = thread_.load(std::memory_order_relaxed);
    if (bound == 0 && thread_.compare_exchange_strong(bound, me, std::memory_order_relaxed)) return true;
    return bound == me;
  }

  void DetachFromThread() { thread_.store(0, std::memory_order_relaxed); }

 private:
  mutable std::atomic<win::DWORD> thread_;  // 0 while detached; ids are never 0
};

}  // namespace qor_platform

#define QOR_DCHECK_CALLED_ON_VALID_THREAD(checker) \
  QOR_DCHECK_MSG((checker).CalledOnValidThread(), "called on the wrong thread")
