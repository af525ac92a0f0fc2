// The event thread of a kernel instance: runs libevent's loop over the
// instance's event base, every libevent callback, and the items other
// threads post to it, in posting order.
//
// Every socket write of the network layer happens on such a thread: inside
// libevent's loop (its writev) or OpenSSL's (its socket BIO), neither of
// which can pass MSG_NOSIGNAL. The thread keeps SIGPIPE blocked, so a write
// to a reset peer fails with EPIPE and the signal stays pending on it,
// never delivered: the host's disposition of the signal is left alone.
//
// Threads: SetUp, Start, Stop and CleanUp belong to the instance's owner;
// Post may come from any thread. libevent's thread support is on, so its
// objects may be made and changed from any thread. Locks: one mutex over the
// posted items, never held while one runs.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/win/thread.h"
#include "platform/win/types.h"

struct event;
struct event_base;

namespace qor_base {

class QorLog;

// Blocks SIGPIPE on the calling thread (an event thread, as it starts).
void BlockBrokenPipeSignal();

// Keeps what a thread let go at its stop may still use (the thread, its
// owner) for the rest of the process, where leak checkers see it held.
void KeepForLetGoThread(const void* object);

// Turns libevent's thread support on (pthreads' locks and condition
// variables), once, before the first locked libevent object of the process.
bool UseLibeventThreads();

class CEventThread {
 public:
  using PostedFn = void (*)(int arg, void* ptr);
  // How long Stop waits for the loop to end.
  static constexpr win::DWORD kStopWaitMs = 5000;

  explicit CEventThread(QorLog* log);
  // Stop and CleanUp.
  virtual ~CEventThread();
  CEventThread(const CEventThread&) = delete;
  CEventThread& operator=(const CEventThread&) = delete;

  // Turns on libevent's thread support, makes the event base and the wake
  // event. false, logged and cleaned up, on the first step that fails.
  bool SetUp();
  // false (logged) when the thread cannot be made.
  bool Start();
  // Leaves the loop and waits for the thread; one that does not end in time
  // is logged and let go.
  void Stop();
  // Runs the items still posted, frees the wake event and the base.
  void CleanUp();

  // Queues fn(arg, ptr) for the event thread: 0, or -1 (nothing queued)
  // when the thread is not running.
  int Post(PostedFn fn, int arg, void* ptr);

  event_base* base() const { return base_; }
  bool running() const { return running_.load(); }
  // The loop did not end within Stop's wait and was let go: this object and
  // the base must then never be freed. Set before Stop returns; the loop may
  // look at it from its own thread.
  bool abandoned() const { return abandoned_.load(); }
  bool IsEventThread() const;

  // For tests: the set-up step (1 to 4) that is to fail next, 0 for none.
  static void FailSetUpStepForTest(int step);

 private:
  struct Item {
    PostedFn fn;
    int arg;
    void* ptr;
  };
  static void OnWake(int fd, short what, void* self);
  uint32_t Loop();
  void RunPosted();

  QorLog* const log_;
  event_base* base_ = nullptr;
  event* wake_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> abandoned_{false};
  win::Thread thread_;
  std::atomic<win::DWORD> thread_id_{0};
  std::mutex queue_lock_;
  std::deque<Item> queue_;  // under queue_lock_
};

}  // namespace qor_base
