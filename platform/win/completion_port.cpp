/*
 * Passes packets from posting threads to waiting ones through a growing ring buffer, guarded by
 * one mutex and one condition variable. Post adds a packet behind the queued ones and wakes one
 * waiter; Get is GetMany with room for one. Close drops the queue at once, while Shutdown lets it
 * drain, and both wake all waiters so that they can see the change.
 */
#include "platform/win/completion_port.h"

#include <algorithm>
#include <chrono>

#include "platform/win/last_error.h"

namespace win {

namespace {
constexpr size_t kFirstRing = 64;
constexpr size_t kKeptRing = 4096;  // a ring larger than this shrinks back once empty
}  // namespace

CompletionPort::CompletionPort() = default;

CompletionPort::~CompletionPort() { Close(); }

void CompletionPort::Grow() {
  // Called with mutex_ held. Doubling keeps the size a power of two, which the index masks rely
  // on.
  std::vector<CompletionPacket> larger(ring_.empty() ? kFirstRing : 2 * ring_.size());
  // Copies in queue order, so that the oldest packet lands at 0: with head_ 62 in a ring of 64,
  // slots 62, 63, 0 become 0, 1, 2.
  for (size_t i = 0; i < count_; ++i) larger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
  ring_.swap(larger);
  head_ = 0;
}

bool CompletionPort::Post(DWORD bytes, uintptr_t key, void* overlapped) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || shut_down_) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // A new port has an empty ring, so 0 == 0 makes the first post allocate it before the mask is
    // used.
    if (count_ == ring_.size()) Grow();
    ring_[(head_ + count_) & (ring_.size() - 1)] = CompletionPacket{bytes, key, overlapped};
    ++count_;
  }
  cv_.notify_one();
  return true;
}

bool CompletionPort::Get(CompletionPacket* packet, DWORD ms) {
  size_t taken = 0;
  return GetMany(packet, 1, &taken, ms);
}

bool CompletionPort::GetMany(CompletionPacket* packets, size_t capacity, size_t* taken, DWORD ms) {
  *taken = 0;
  if (capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return closed_ || shut_down_ || count_ > 0; };
  if (ms == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    SetLastError(WAIT_TIMEOUT);
    return false;
  }
  // Having got past the wait, an empty queue can only mean Shutdown. Packets left after Shutdown
  // are still handed out below.
  if (closed_ || count_ == 0) {
    SetLastError(ERROR_ABANDONED_WAIT_0);
    return false;
  }
  const size_t n = std::min(capacity, count_);
  const size_t mask = ring_.size() - 1;
  for (size_t i = 0; i < n; ++i) packets[i] = ring_[(head_ + i) & mask];
  // Wraps around the end: head_ 62 with 3 taken from a ring of 64 becomes 1.
  head_ = (head_ + n) & mask;
  count_ -= n;
  if (count_ == 0 && ring_.size() > kKeptRing) {
    // Swapping with a small new vector frees the large buffer, which clear() would keep.
    std::vector<CompletionPacket>(kFirstRing).swap(ring_);
    head_ = 0;
  }
  *taken = n;
  return true;
}

void CompletionPort::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    count_ = 0;
    std::vector<CompletionPacket>().swap(ring_);
    head_ = 0;
  }
  cv_.notify_all();
}

void CompletionPort::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_down_ = true;
  }
  cv_.notify_all();
}

size_t CompletionPort::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

}  // namespace win
