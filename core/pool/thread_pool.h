// qor_core::ThreadPool runs short work items on worker threads that wait on
// one completion port, so that items start in the order they were queued.
// It starts with twice the processors plus two workers (the base count),
// adds one whenever a worker takes an item while more wait and every other
// worker is busy with an item (up to a limit), and lets the extra ones go as
// they finish. A watch thread sets the limit from the machine's processor
// load every 200 ms: 60 (or the base count when higher) at up to 50 %, 15
// (or the base) at up to 80 %, the base above; it also starts a worker when
// items wait while every worker is busy with one.
//
// Init acts once per process; after UnInit the pool stays stopped. UnInit
// stops every worker, frees the items still queued (they never run), and
// waits up to about 15 s for the threads while it dispatches the calling
// thread's window messages; an item that never ends is left running.
//
// Threads: any thread may queue items; items run concurrently on the
// workers, each worker one at a time. Init and UnInit belong to the thread
// that starts and ends the runtime (the UI thread).
#pragma once

#include <cstdint>
#include <memory>

#include "base/runtime/lazy_singleton.h"
#include "qor_core_export.h"

namespace qor_core {

// The thread procedure of a work item: its result is not read.
using ThreadProc = uint32_t (*)(void* argument);

class QOR_CORE_API ThreadPool {
 public:
  static ThreadPool* GetInstance();
  // Stops the threads that are still there (without the wait of UnInit).
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // 1.
  int Init();
  // 1.
  int UnInit();
  // 1 when the item was queued; 0 when stopped, for a null procedure, and
  // when the port refuses it (logged "Run thread fail: <code>").
  int RunThread(ThreadProc procedure, void* argument);

  int32_t BaseCount() const;
  int32_t WorkerLimit() const;
  int32_t WorkerCount() const;
  // Items queued and not yet taken.
  int32_t WaitingCount() const;
  // Threads of the pool alive (workers and the watch thread).
  int32_t ThreadCount() const;

  // The limit for a processor load in percent.
  static int32_t LimitForLoad(int64_t load_percent, int32_t base);

 private:
  friend class qor_base::LazySingleton<ThreadPool>;
  ThreadPool();

  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The pool's RunThread with the arguments of CreateThread; the others are
// ignored and no thread id is written.
QOR_CORE_API int RunThread(void* security, uint32_t stack_size, ThreadProc procedure, void* argument,
                           uint32_t flags, uint32_t* thread_id);

}  // namespace qor_core
