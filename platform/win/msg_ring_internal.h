// A first-in first-out list of messages in one growing ring: posting and
// taking allocate nothing once the ring is big enough, so a posting thread
// and the taking thread do not meet in the allocator. Not part of the interface.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <utility>
#include <vector>

#include "platform/win/window_types.h"

namespace win {
namespace detail {

#if defined(__x86_64__) || defined(__i386__)
inline bool HasPrefetchW() {
  unsigned a, b, c, d;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW);
}
inline const bool kHasPrefetchW = HasPrefetchW();
#endif

// Asks for p's cache line in the state for writing, without waiting for it:
// a later write then finds it here rather than in the cache of the thread
// that last read it, which would hold the writer up at its next locked
// instruction.
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  if (kHasPrefetchW) asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1, 3);
#endif
}

class MsgRing {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // i counts from the oldest message.
  MSG& at(size_t i) { return buf_[(head_ + i) & (buf_.size() - 1)]; }
  MSG& front() { return at(0); }

  void push_back(const MSG& m) {
    if (size_ == buf_.size()) Grow();
    at(size_++) = m;
  }
  void push_front(const MSG& m) {
    if (size_ == buf_.size()) Grow();
    head_ = (head_ + buf_.size() - 1) & (buf_.size() - 1);
    ++size_;
    at(0) = m;
  }
  void pop_front() {
    head_ = (head_ + 1) & (buf_.size() - 1);
    --size_;
  }
  // Asks for the slot `ahead` places past the next free one, for writing.
  void PrefetchForPush(size_t ahead) const {
    if (size_ + ahead < buf_.size()) PrefetchForWrite(&buf_[(head_ + size_ + ahead) & (buf_.size() - 1)]);
  }
  // Removes message i, keeping the order of the rest.
  void erase(size_t i) {
    for (; i + 1 < size_; ++i) at(i) = at(i + 1);
    --size_;
  }
  void clear() { head_ = size_ = 0; }
  void swap(MsgRing& other) {
    buf_.swap(other.buf_);
    std::swap(head_, other.head_);
    std::swap(size_, other.size_);
  }

 private:
  void Grow() {
    std::vector<MSG> bigger(buf_.empty() ? 64 : buf_.size() * 2);
    for (size_t i = 0; i < size_; ++i) bigger[i] = at(i);
    buf_.swap(bigger);
    head_ = 0;
  }

  std::vector<MSG> buf_;  // a power of two long
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace detail
}  // namespace win
