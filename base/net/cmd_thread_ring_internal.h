// The commands a thread-mode command executor queued most recently, in
// queue order, each with the list it belongs to: a ring of kSlots between
// one queueing side (the threads that queue, one at a time under the
// executor's critical section) and one taking side (the worker, or whoever
// holds the worker's side lock). A filled slot is the signal: the taking side
// reads slots, never the queueing side's count.
//
// A worker that keeps up reads each slot a moment after its sender wrote it,
// so the two sides must not also write one line in turn: the taking side
// clears the slots it took a whole line at a time, once it has moved past
// that line, and says so in `cleared_`. The queueing side never reads a slot:
// it fills slots up to a ring's length past what was cleared, and looks at
// `cleared_` only when its own copy says the ring is full. A full ring
// refuses: the executor then queues behind it (cmd_thread.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/net/cmd_base.h"

namespace qor_base {

class CmdRing {
 public:
  static constexpr uint32_t kSlots = 512;

  // Queueing side.
  bool Full() {
    if (tail_ - seen_cleared_ < kSlots) return false;
    seen_cleared_ = cleared_.load(std::memory_order_acquire);
    return tail_ - seen_cleared_ >= kSlots;
  }
  // Queueing side: false when the ring is full.
  bool Push(CmdBase* cmd, int list) {
    if (Full()) return false;
    slots_[tail_ % kSlots].store(reinterpret_cast<uintptr_t>(cmd) | static_cast<uintptr_t>(list),
                                 std::memory_order_release);
    ++tail_;
    return true;
  }

  // Taking side, or the queueing side under the side lock.
  bool empty() const { return slots_[head_.load(std::memory_order_relaxed) % kSlots].load(std::memory_order_acquire) == 0; }
  uint32_t size() const {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t most = Fillable(head);
    uint32_t n = 0;
    while (n < most && slots_[(head + n) % kSlots].load(std::memory_order_acquire) != 0) ++n;
    return n;
  }

  // Taking side: hands every command to to(cmd, list), oldest first, at most
  // a ring's worth.
  template <class To>
  void TakeAll(To&& to) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    for (uint32_t n = Fillable(head); n > 0; --n, ++head) {
      const uintptr_t held = slots_[head % kSlots].load(std::memory_order_acquire);
      if (held == 0) break;
      to(reinterpret_cast<CmdBase*>(held & ~kListBits), static_cast<int>(held & kListBits));
    }
    head_.store(head, std::memory_order_relaxed);
    // The lines wholly behind head are the taking side's alone until cleared.
    const uint32_t line_start = head - head % kPerLine;
    uint32_t cleared = cleared_.load(std::memory_order_relaxed);
    if (cleared == line_start) return;
    for (; cleared != line_start; ++cleared) slots_[cleared % kSlots].store(0, std::memory_order_relaxed);
    cleared_.store(cleared, std::memory_order_release);
  }

 private:
  // A command is at least pointer-aligned: its low bits carry the list.
  static constexpr uintptr_t kListBits = 3;
  static_assert(alignof(CmdBase) > kListBits, "the list fits below a command's address");
  static constexpr uint32_t kPerLine = 64 / sizeof(uintptr_t);
  static_assert(kSlots % kPerLine == 0, "the ring is whole lines");

  // Taking side: the slots from head that may hold commands; those after
  // them were taken and are not cleared yet.
  uint32_t Fillable(uint32_t head) const {
    return cleared_.load(std::memory_order_relaxed) + kSlots - head;
  }

  alignas(64) uint32_t tail_ = 0;  // queueing side
  uint32_t seen_cleared_ = 0;      // queueing side: cleared_ when last read
  // Taking side; atomic because the worker reads it while it spins and a
  // thread holding the side lock may move it meanwhile.
  alignas(64) std::atomic<uint32_t> head_{0};
  // Taking side: every slot before it is empty; written after the slots.
  std::atomic<uint32_t> cleared_{0};
  alignas(64) std::atomic<uintptr_t> slots_[kSlots] = {};
};

}  // namespace qor_base
