// Freed heap blocks kept for the next allocation, for memory that one thread
// allocates and another frees at a high rate (a packet made on the event
// thread and freed on the command thread, a table made there and freed on
// the callback executor's). Through malloc alone every such block costs the
// allocating thread a refill from its arena and the freeing thread that
// arena's lock, which the two then fight over.
//
// SpareBlocks keeps blocks of one size. A thread that frees a block puts it
// on a short list of its own; kSpareBatch of them go onto one shared stack
// together. A thread that allocates takes the whole shared stack at once into
// a list of its own and serves itself from that, so no block is popped one
// by one from the shared stack and none can be handed out twice. Until that
// list is used up it serves first, so that a thread which also frees blocks
// of the size does not leave it idle while other threads find the stack
// empty; then a block the same thread freed and has not handed on yet.
//
// TakeBytes and GiveBytes keep byte blocks of any size in size classes of
// SpareBlocks and are interchangeable with malloc and free: a block from
// TakeBytes may be freed with free, and GiveBytes takes any block from
// malloc (it reads the block's size from the heap).
//
// Bounds: a SpareBlocks keeps at most its most_kept blocks on the shared
// stack and in the taking threads' lists together, beside at most
// kSpareBatch - 1 blocks a freeing thread holds to hand on; past that a
// freed block goes back to the heap, as a thread's lists do when the thread
// ends. A size class of TakeBytes keeps at most kSpareBytesPerClass bytes of
// blocks: as much as a connection's undelivered input may hold
// (base/net/bounds_internal.h). A stream's packets, and the tables made of
// them, are that much in flight when its reading pauses; they come back while
// it is paused and are taken again when it resumes, and a smaller bound sends
// each of them to the heap and back (freed on one thread into the arena that
// another allocates from, under that arena's lock). Kept blocks are poisoned
// under AddressSanitizer, so a use after free is still caught.
//
// Threads: any. A SpareBlocks is never destroyed (threads' lists outlive
// any order of static destruction): make it with new and keep it.
#pragma once

#include <atomic>
#include <cstddef>

#include "qor_base_export.h"

namespace qor_base {

struct SpareThreadEnd;

constexpr size_t kSpareBatch = 32;
constexpr size_t kSpareBytesPerClass = 16u << 20;
// The size classes of TakeBytes: powers of two from the smallest to the
// largest; a larger block goes to and from the heap directly.
constexpr size_t kSmallestSpareClass = 64;
constexpr size_t kLargestSpareClass = 4096;

class QOR_BASE_API SpareBlocks {
 public:
  // block_bytes is at least the size of a pointer.
  SpareBlocks(size_t block_bytes, size_t most_kept);
  SpareBlocks(const SpareBlocks&) = delete;
  SpareBlocks& operator=(const SpareBlocks&) = delete;

  // A block of block_bytes from malloc, kept or new; null when the heap has
  // none.
  void* Take();
  // Keeps a block from Take (or malloc, of at least block_bytes) or frees
  // it; null is ignored.
  void Give(void* block);

  size_t block_bytes() const { return block_bytes_; }
  size_t most_kept() const { return most_kept_; }
  // The blocks kept now on the shared stack and in the taking threads' lists,
  // and up to kSpareBatch - 1 a taking thread has handed out from its list
  // since it last took them off the count (none once its list is empty or
  // the thread has ended).
  size_t kept() const { return kept_.load(std::memory_order_relaxed); }

 private:
  struct Block {
    Block* next;
  };
  friend struct SpareThreadEnd;  // gives a thread's lists back when it ends

  // Takes blocks a thread has handed out off the count.
  void Settle(size_t handed_out);
  // Moves the freeing thread's held blocks onto the shared stack, as far as
  // the bound lets, and frees the others.
  void HandOn(Block* first, Block* last, size_t n);
  void Free(Block* b);

  const size_t block_bytes_;
  const size_t most_kept_;
  const int index_;  // of this pool in the threads' lists; -1: none, no keeping
  // One cache line for the two that every hand-on and take touch.
  alignas(64) std::atomic<Block*> shared_{nullptr};
  // Counted up before a push and down as a block is freed or after it is
  // handed out, so never below what is kept.
  std::atomic<size_t> kept_{0};
};

// A block of at least `bytes` from malloc, kept or new; null when the heap
// has none.
QOR_BASE_API void* TakeBytes(size_t bytes);
// Keeps or frees a block from TakeBytes or malloc; null is ignored.
QOR_BASE_API void GiveBytes(void* block);
// The same for a block from TakeBytes(bytes), whose size need not be asked
// of the heap.
QOR_BASE_API void GiveBytes(void* block, size_t bytes);
// For tests: the blocks the class that serves `bytes` keeps now (0 for a
// size no class serves).
QOR_BASE_API size_t SpareBytesKeptForTest(size_t bytes);

// A unique_ptr deleter that gives the block back through GiveBytes.
struct GiveBytesFree {
  void operator()(void* block) const { GiveBytes(block); }
};

}  // namespace qor_base
