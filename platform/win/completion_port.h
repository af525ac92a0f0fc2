// A completion-port queue: packets of (byte count, key, overlapped pointer)
// handed out first in, first out to the threads that wait for them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

struct CompletionPacket {
  DWORD bytes = 0;
  uintptr_t key = 0;
  void* overlapped = nullptr;
};

class QOR_PLATFORM_API CompletionPort {
 public:
  CompletionPort();
  ~CompletionPort();
  CompletionPort(const CompletionPort&) = delete;
  CompletionPort& operator=(const CompletionPort&) = delete;

  // false (ERROR_INVALID_HANDLE) once the port is closed.
  bool Post(DWORD bytes, uintptr_t key, void* overlapped);
  // Takes the oldest packet, waiting up to ms. false with WAIT_TIMEOUT as the
  // last error on time-out, with ERROR_ABANDONED_WAIT_0 when the port is closed
  // (also for threads already waiting).
  bool Get(CompletionPacket* packet, DWORD ms);
  // Get for up to `capacity` packets at once: takes the oldest ones queued,
  // in order, waiting up to ms for the first; *taken is how many. Failures as
  // Get (*taken 0); ERROR_INVALID_PARAMETER for no room.
  bool GetMany(CompletionPacket* packets, size_t capacity, size_t* taken, DWORD ms);
  // Wakes every waiter and refuses further posts; queued packets are dropped.
  void Close();
  // Refuses further posts but goes on handing out what is queued; once that
  // is taken, Get fails with ERROR_ABANDONED_WAIT_0 as after Close (threads
  // already waiting on the empty port included).
  void Shutdown();
  size_t Pending() const;

 private:
  void Grow();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  // A ring of queued packets, oldest at head_: posting and taking allocate
  // nothing under the lock once it is large enough. Its size is a power of two.
  std::vector<CompletionPacket> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool closed_ = false;     // nothing more goes in or comes out
  bool shut_down_ = false;  // nothing more goes in
};

}  // namespace win
