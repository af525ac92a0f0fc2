// The answers queued for their callbacks and not yet delivered, counted in
// bytes: each answer's table buffer size and kCallbackRecordBytes for its
// command. A peer that answers faster than the callbacks' thread takes the
// answers (a busy UI thread) would grow it without end; above
// kMostPendingCallbackBytes the watchers (the root proxies) are told to
// stop reading their links, down to the transports, so that the kernel's TCP
// window holds the peer back, and told to go on once what waits falls to
// kResumeCallbackBytes. Nothing is dropped. Real answers stay far below
// (docs/formats/packet-head.md): the largest the quote-server simulator
// sends is 7.7 MB.
//
// Threads: answers are counted in on the kernel command thread, counted out
// on whichever thread ends their command (the executor's, a window's);
// watchers are told on their kernel's command thread, by a command queued
// there, of the state at the time it runs. While the backlog does not hold,
// a thread counts answers out in batches of kSettleCallbackBytes, so that
// the two threads do not fight over the count at every answer: the count
// then stands above what waits by less than that for each such thread,
// never below it. While it holds, every answer is counted out at once, so
// the resume comes when it is due.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace feedhub {

constexpr size_t kMostPendingCallbackBytes = 64u << 20;
constexpr size_t kResumeCallbackBytes = kMostPendingCallbackBytes / 2;
// What an answer's command, its response record and their queue entry take
// beside the table, counted so that many small answers weigh too.
constexpr size_t kCallbackRecordBytes = 512;
constexpr size_t kSettleCallbackBytes = 64u << 10;

class CallbackBacklog {
 public:
  // hold: true to stop reading, false to go on.
  using Watcher = void (*)(bool hold, void* user);

  static CallbackBacklog& Instance();

  // An answer of `bytes` queued.
  void Queued(size_t bytes);
  // A queued answer of `bytes` delivered or dropped.
  void Done(size_t bytes);

  size_t bytes() const { return bytes_.load(); }
  bool held() const { return held_.load(); }

  // Kernel command thread: `watcher` is called there with every change of
  // the hold, and once at once when the backlog already holds. A token for
  // Unwatch; after Unwatch (on the same thread) the watcher is not called.
  int32_t Watch(void* kernel, Watcher watcher, void* user);
  void Unwatch(int32_t token);

  // Kernel command thread: runs the watcher of the token with the hold as
  // it stands, when it is still watching.
  void Tell(int32_t token);

 private:
  struct Watching {
    void* kernel;
    Watcher watcher;
    void* user;
  };
  // Takes what a thread counted out off the count.
  void Settle(size_t bytes);
  // Looks at the count again under the lock and, when the hold changes,
  // queues a command to each watcher's kernel.
  void Change();
  void Post(int32_t token, void* kernel);

  // Apart, so that the threads that count answers in and out find the hold,
  // which seldom changes, without fetching the count each time.
  alignas(64) std::atomic<size_t> bytes_{0};
  alignas(64) std::atomic<bool> held_{false};
  std::mutex lock_;  // guards the hold's changes and what follows
  std::map<int32_t, Watching> watching_;
  int32_t next_token_ = 1;
};

}  // namespace feedhub
