// The worker of a thread-mode command executor: four queues (synchronous
// commands, then priorities 0 to 2), a sequence counter and one thread.
//
// The queues, the counter and the state live in a record shared with the
// thread, so a worker that does not end within Stop's wait, and is let go,
// never touches freed memory: it finishes the command it is running and
// then runs nothing more.
//
// Two sides, so that a command crosses few cache lines between the threads
// that queue and the worker. Queueing threads, one at a time under a small
// push lock, put each command in a ring (cmd_thread_ring_internal.h) or,
// while it is full and until the worker has taken what overflowed, at the
// back of the queued lists under the critical section too. A command,
// synchronous or not, that finds room in the ring takes neither the critical
// section nor a fence: a worker about to sleep says so and fences every thread of
// the process (membarrier), so that its sender sees the flag or the worker
// sees the command. The worker moves what is queued into lists
// of its own under a lock of its own side, and runs from those: before
// every command it looks at the ring's next slot and at one word, the
// queued lists that got commands since it last took them, and takes again
// when something may come before the list it would run next. A worker that
// keeps up takes each command off the ring without the critical section.
//
// A synchronous caller queues its command in the synchronous list with
// result_out pointing into a wait record on its own stack; it spins on the
// record's state, then sleeps on the record's own condition, which the
// worker signals only when the caller said it sleeps. wait_event stays
// unset: nothing here uses it. The worker takes the command's tail
// (cmd_base.h) before it releases the caller and runs it after, before it
// looks at the lists again; Stop waits for it like any running command.
//
// Locks: the worker's side lock, then the critical section, then the push
// lock; none is held while a command runs or a dropped command is deleted.
#pragma once

#include <cstdint>
#include <memory>

#include "base/net/cmd_base.h"
#include "base/runtime/critical_section.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/types.h"

namespace qor_base {

class QorLog;

class CCmdThread {
 public:
  enum State { kIdle = 0, kStopping = 1, kRunning = 2 };
  static constexpr int kLists = 4;
  // Commands one pass takes from each list, in list order.
  static constexpr int kQuota[kLists] = {1000000, 20, 20, 20};
  // How long Stop waits for the worker.
  static constexpr win::DWORD kStopWaitMs = 3000;

  explicit CCmdThread(QorLog* log);
  // Stops the worker when it runs.
  virtual ~CCmdThread();
  CCmdThread(const CCmdThread&) = delete;
  CCmdThread& operator=(const CCmdThread&) = delete;

  // From idle only; false (logged) when the thread cannot be made.
  bool Start();
  // From running only: the worker ends after the command it runs; every
  // queued command is dropped (synchronous callers are released with 0).
  // On the worker thread itself it does not wait for itself.
  bool Stop();

  int Async(CmdBase* cmd, int priority);
  int Sync(CmdBase* cmd);
  int Cancel(int seq_no);
  int DispatchOne(win::DWORD ms);

  bool IsWorkerThread() const;

  // For tests: the number the next asynchronous command is given is one
  // above value; the commands queued; the state.
  void SetSequenceForTest(int32_t value);
  size_t QueuedForTest() const;
  int StateForTest() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  win::Thread thread_;
};

}  // namespace qor_base
