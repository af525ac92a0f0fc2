// One thread that runs posted closures, one at a time, in the order they were
// accepted: the thread under every part of the system that keeps its state on
// a thread of its own and is driven by queued calls.
//
// Threads
// - The owner is the thread that constructs the TaskThread. Start, a Stop that
//   waits, and the destructor belong to it (checked where debug checks are on).
// - Post, RunSync, Stopping, IsCurrentThread and ThreadId may be called from
//   any thread, closures on the task thread included.
// - RunOne belongs to the task thread: a closure calls it to run queued work
//   while it waits for something; elsewhere it returns false at once.
// - Stop may also be called by a closure on the task thread (see Stop).
//
// Ordering: one first-in, first-out queue. Closures run in the order their
// Post or RunSync was accepted, so those of one poster run in its order, and
// a closure posted by a closure runs after everything accepted before it. A
// RunSync waits behind what was queued before it.
//
// Closures: a posted closure belongs to the TaskThread once Post returns true
// and is destroyed on the task thread, after it has run or when it is
// dropped. A closure must not throw (an exception ends the process).
//
// Stop: see Stop. Whatever happens, every accepted closure is run or dropped
// exactly once, and every RunSync caller returns.
//
// Locks: one, inside the queue, held for an append or a take and never while
// a closure runs; a closure may therefore Post, RunSync (which runs inline),
// RunOne or Stop. Two task threads that RunSync each other from their closures
// wait on each other for ever, as any pair of blocking calls would.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/debug/thread_checker.h"
#include "platform/win/thread.h"
#include "platform/win/types.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API TaskThread {
 public:
  // What Stop does with the closures still queued.
  enum class Pending {
    kRun,   // run them, then end
    kDrop,  // destroy them unrun (RunSync callers get false), then end
  };

  // name: how the thread is named in the line written when it is let go.
  explicit TaskThread(std::string name);
  // Stop(Pending::kDrop, win::INFINITE) unless the owner has stopped it.
  // Never from a closure on the thread itself.
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // Starts the thread; a TaskThread runs once. false when it was started or
  // stopped before, or when no thread can be made (last error set).
  bool Start();

  // Queues the closure. false, with the closure left to the caller, when the
  // thread is not started, is stopping or has stopped, or for an empty one.
  bool Post(std::function<void()>&& task);

  // Runs the closure on the task thread and returns once it has run: true.
  // Called on the task thread it runs at once, inside the call. false, without
  // running it, when Post would refuse, when Stop drops it, and when Stop lets
  // the thread go before it has begun. The caller keeps the closure.
  bool RunSync(const std::function<void()>& task);

  // On the task thread: takes the next queued closure, waiting up to ms for
  // one, and runs it (or drops it once Stop has asked to drop). true when one
  // ran; false on time-out, once the queue is stopped and empty, after a drop,
  // and on any other thread.
  bool RunOne(win::DWORD ms);

  // Refuses every later Post and RunSync. With kRun, what was accepted before
  // still runs; with kDrop, what has not begun is dropped (once one Stop has
  // asked to drop, the rest is dropped). The closure running now finishes.
  // Then waits up to ms for the thread to end: true when it has ended. When
  // it does not end in time it is logged and let go as
  // win::Thread::JoinOrAbandon does; from then on it runs nothing more,
  // dropping each closure as it reaches it, and every RunSync caller still
  // waiting returns false at once. Later calls wait no more: they tell whether
  // it has ended since. Before Start: true, and the TaskThread never starts.
  // On the task thread (from a closure) Stop does not wait for itself: it
  // returns false at once, and the thread ends once that closure has returned
  // and the queue is run or dropped; a later Stop by the owner, or the
  // destructor, joins it.
  bool Stop(Pending pending, win::DWORD ms);

  // True once Stop has been called: a closure that waits for something, or
  // pumps RunOne, gives up then.
  bool Stopping() const;
  // True on the task thread (false before Start).
  bool IsCurrentThread() const;
  // The task thread's id (win::GetCurrentThreadId there); 0 before Start.
  win::DWORD ThreadId() const;

 private:
  struct State;  // shared with the thread, which may outlive the TaskThread when let go

  const std::string name_;
  qor_platform::ThreadChecker owner_;
  std::shared_ptr<State> state_;
  win::Thread thread_;
  bool let_go_ = false;
};

}  // namespace qor_base
