// Where memory blocks come from: each block carries a hidden head in front
// of its MemBlock (a reference count, the slots it has room for, and the
// marks of the series evaluator), and blocks whose last reference is dropped
// wait in a pool of the thread that dropped it, by size, for the next block
// of that size. A calculation pass allocates the same sizes as the pass
// before it, so after the first pass its blocks are memory already touched
// instead of fresh pages. Slots are 64-byte aligned.
//
// Memory: a block of kMapBytes or more is mapped on its own, 2 MiB aligned
// and marked for huge pages (so making one may wait while the kernel
// compacts memory, as the system's huge page policy allows), and unmapped
// when freed; smaller blocks come from the heap. Every page of a fresh block is touched when it is made, so
// a pooled block never grows the process when a later pass fills more of it
// than the pass that gave it back.
//
// Ownership: TakeBlock gives one reference; RetainBlock adds one and
// DeleteMemBlock (FreeMem) drops one, the last returning the block to the
// pool. Only blocks made by TakeBlock have a head: these routines must never
// see another pointer.
//
// Threads: the counts are atomic, so a block may be retained and released on
// any thread; the pool itself is per thread and needs no lock.
//
// Bounds: a pool keeps at most kPoolBytes in all and kPoolBlocksPerSize
// blocks of one size; the rest are freed at once. ReleasePooledBlocks
// empties the calling thread's pool (an environment does it when it is
// destroyed), and a thread's pool is emptied when the thread ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "exprfront/runtime_records.h"

namespace qor_formula {

constexpr size_t kPoolBytes = size_t{512} << 20;
constexpr int kPoolBlocksPerSize = 64;
// Blocks of this many bytes or more are mapped on their own.
constexpr size_t kMapBytes = size_t{2} << 20;

// The hidden head, directly in front of the MemBlock.
struct BlockHead {
  uint32_t magic;
  std::atomic<int32_t> refs;
  int32_t slots;  // room for this many slots
  uint32_t flags;  // the series sections' marks (series_section_internal.h)
  uint64_t pass;   // the pass of the environment whose open section made it
  void* section;   // the section that computes it later, or null
  int32_t node;    // its node in that section's graph
  char pad[20];
};
static_assert(sizeof(BlockHead) == 56, "slots start on a 64-byte line");

constexpr uint32_t kBlockMagic = 0x51424C4Bu;

inline BlockHead* HeadOf(const MemBlock* block) {
  return reinterpret_cast<BlockHead*>(const_cast<char*>(reinterpret_cast<const char*>(block)) -
                                      sizeof(BlockHead));
}

// A block with room for `slots` slots (at least 1); its type, count and slots
// are left as they were. Null when memory runs out.
MemBlock* TakeBlock(int slots);
// Gives back a block whose last reference is gone (its text buffer already
// freed).
void ReturnBlock(MemBlock* block);
void RetainBlock(const MemBlock* block);
// Drops one reference; true when it was the last.
bool ReleaseBlockReference(MemBlock* block);
inline int32_t BlockReferences(const MemBlock* block) {
  return HeadOf(block)->refs.load(std::memory_order_relaxed);
}

// Frees the blocks the calling thread's pool keeps.
void ReleasePooledBlocks();
// The bytes the calling thread's pool keeps.
size_t PooledBytes();
// The bytes of every thread's mapped blocks, in use or pooled.
size_t MappedBlockBytes();

}  // namespace qor_formula
