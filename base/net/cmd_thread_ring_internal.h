// The commands a thread-mode command executor queued most recently, in
// queue order, each with the list it belongs to: a ring of kSlots between
// one queueing side (the threads that queue, one at a time under the
// executor's critical section) and one taking side (the worker, or whoever
// holds the worker's side lock). A worker that keeps up takes each command
// off the ring without the critical section, so the two sides share only
// the slot and the two positions, never a lock. A full ring refuses: the
// executor then queues behind it (cmd_thread.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/net/cmd_base.h"

namespace qor_base {

class CmdRing {
 public:
  static constexpr uint32_t kSlots = 512;

  // Queueing side: false when the ring is full.
  bool Push(CmdBase* cmd, int list) {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - seen_head_ == kSlots) {
      seen_head_ = head_.load(std::memory_order_acquire);
      if (tail - seen_head_ == kSlots) return false;
    }
    slots_[tail % kSlots] = reinterpret_cast<uintptr_t>(cmd) | static_cast<uintptr_t>(list);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Either side.
  bool empty() const { return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire); }
  uint32_t size() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_relaxed); }

  // Taking side: hands every command to to(cmd, list), oldest first.
  template <class To>
  void TakeAll(To&& to) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    if (head == tail) return;
    for (; head != tail; ++head) {
      const uintptr_t slot = slots_[head % kSlots];
      to(reinterpret_cast<CmdBase*>(slot & ~kListBits), static_cast<int>(slot & kListBits));
    }
    head_.store(tail, std::memory_order_release);
  }

 private:
  // A command is at least pointer-aligned: its low bits carry the list.
  static constexpr uintptr_t kListBits = 3;
  static_assert(alignof(CmdBase) > kListBits, "the list fits below a command's address");

  alignas(64) std::atomic<uint32_t> tail_{0};
  uint32_t seen_head_ = 0;  // queueing side: where the head stood when last read
  alignas(64) std::atomic<uint32_t> head_{0};
  alignas(64) uintptr_t slots_[kSlots] = {};
};

}  // namespace qor_base
