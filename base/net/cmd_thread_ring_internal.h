// The commands a thread-mode command executor queued most recently, in
// queue order, each with the list it belongs to: a ring of kSlots between
// one queueing side (the threads that queue, one at a time under the
// executor's critical section) and one taking side (the worker, or whoever
// holds the worker's side lock). A slot holds a command or nothing, so the
// two sides share only the slots: a worker that keeps up takes each command
// as it comes, without the critical section, and its sender touches one
// line the worker holds. A full ring refuses: the executor then queues
// behind it (cmd_thread.cpp).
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
    std::atomic<uintptr_t>& slot = slots_[tail_ % kSlots];
    if (slot.load(std::memory_order_acquire) != 0) return false;
    slot.store(reinterpret_cast<uintptr_t>(cmd) | static_cast<uintptr_t>(list), std::memory_order_release);
    ++tail_;
    return true;
  }

  // Taking side, or the queueing side under the side lock.
  bool empty() const { return slots_[head_.load(std::memory_order_relaxed) % kSlots].load(std::memory_order_acquire) == 0; }
  uint32_t size() const {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    uint32_t n = 0;
    while (n < kSlots && slots_[(head + n) % kSlots].load(std::memory_order_acquire) != 0) ++n;
    return n;
  }

  // Taking side: hands every command to to(cmd, list), oldest first, at most
  // a ring's worth.
  template <class To>
  void TakeAll(To&& to) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    for (uint32_t n = 0; n < kSlots; ++n, ++head) {
      std::atomic<uintptr_t>& slot = slots_[head % kSlots];
      const uintptr_t held = slot.load(std::memory_order_acquire);
      if (held == 0) break;
      slot.store(0, std::memory_order_release);
      to(reinterpret_cast<CmdBase*>(held & ~kListBits), static_cast<int>(held & kListBits));
    }
    head_.store(head, std::memory_order_relaxed);
  }

 private:
  // A command is at least pointer-aligned: its low bits carry the list.
  static constexpr uintptr_t kListBits = 3;
  static_assert(alignof(CmdBase) > kListBits, "the list fits below a command's address");

  alignas(64) uint32_t tail_ = 0;  // queueing side
  // Taking side; atomic because the worker reads it while it spins and a
  // thread holding the side lock may move it meanwhile.
  alignas(64) std::atomic<uint32_t> head_{0};
  alignas(64) std::atomic<uintptr_t> slots_[kSlots] = {};
};

}  // namespace qor_base
