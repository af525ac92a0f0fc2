#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "formula/runtime/block_pool_internal.h"
#include "platform/debug/poison.h"

namespace qor_formula {

namespace {

constexpr size_t kAlign = 64;

size_t BytesFor(int32_t slots) {
  const size_t bytes = sizeof(BlockHead) + 8 + 8 * static_cast<size_t>(slots);
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

bool Mapped(size_t bytes) { return bytes >= kMapBytes; }
size_t MappedLength(size_t bytes) { return (bytes + kMapBytes - 1) / kMapBytes * kMapBytes; }

std::atomic<size_t> g_mapped_bytes{0};

// A big block gets pages of its own, aligned so that the kernel can back it
// with huge pages: a fresh block then costs one fault per 2 MiB instead of
// one per 4 KiB, a pass over it fewer TLB misses, and its memory goes back to
// the system when it is freed.
void* MapBlock(size_t bytes) {
  const size_t length = MappedLength(bytes);
  void* raw =
      mmap(nullptr, length + kMapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (base + kMapBytes - 1) / kMapBytes * kMapBytes;
  if (aligned > base) munmap(raw, aligned - base);
  munmap(reinterpret_cast<void*>(aligned + length), base + kMapBytes - aligned);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, length, MADV_HUGEPAGE);
  // Touched now, in one call where the kernel can.
  if (madvise(block, length, MADV_POPULATE_WRITE) != 0) std::memset(block, 0, length);
  g_mapped_bytes.fetch_add(length, std::memory_order_relaxed);
  return block;
}

// Every page of a fresh block is touched before it serves: a block that a
// pass fills only in part would otherwise grow the process later, when the
// pool hands it to a pass that fills it all.
void* AllocateBlock(size_t bytes) {
  if (Mapped(bytes)) return MapBlock(bytes);
  void* block = std::aligned_alloc(kAlign, bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void FreeBlock(BlockHead* head) {
  const size_t bytes = BytesFor(head->slots);
  if (Mapped(bytes)) {
    munmap(head, MappedLength(bytes));
    g_mapped_bytes.fetch_sub(MappedLength(bytes), std::memory_order_relaxed);
  } else {
    std::free(head);
  }
}

MemBlock* BlockOf(BlockHead* head) {
  return reinterpret_cast<MemBlock*>(reinterpret_cast<char*>(head) + sizeof(BlockHead));
}

// The body a pooled block keeps untouchable: everything after its head.
void Poison(BlockHead* head) { QOR_POISON(BlockOf(head), BytesFor(head->slots) - sizeof(BlockHead)); }
void Unpoison(BlockHead* head) { QOR_UNPOISON(BlockOf(head), BytesFor(head->slots) - sizeof(BlockHead)); }

class Pool {
 public:
  ~Pool() { Clear(); }

  BlockHead* Take(int32_t slots) {
    for (Size& size : sizes_) {
      if (size.slots != slots || size.free.empty()) continue;
      BlockHead* head = size.free.back();
      size.free.pop_back();
      bytes_ -= BytesFor(slots);
      Unpoison(head);
      return head;
    }
    return nullptr;
  }

  // False when the pool is full for the size.
  bool Keep(BlockHead* head) {
    const size_t bytes = BytesFor(head->slots);
    if (bytes_ + bytes > kPoolBytes) return false;
    Size* size = nullptr;
    for (Size& known : sizes_)
      if (known.slots == head->slots) size = &known;
    if (!size) {
      sizes_.push_back(Size{head->slots, {}});
      size = &sizes_.back();
    }
    if (static_cast<int>(size->free.size()) >= kPoolBlocksPerSize) return false;
    size->free.push_back(head);
    bytes_ += bytes;
    Poison(head);
    return true;
  }

  void Clear() {
    for (Size& size : sizes_) {
      for (BlockHead* head : size.free) {
        Unpoison(head);
        FreeBlock(head);
      }
    }
    sizes_.clear();
    bytes_ = 0;
  }

  size_t bytes() const { return bytes_; }

 private:
  struct Size {
    int32_t slots;
    std::vector<BlockHead*> free;
  };
  std::vector<Size> sizes_;
  size_t bytes_ = 0;
};

// The thread's pool lives until the thread ends; a block released after that
// (by a static destroyed later) goes straight back to the heap.
thread_local Pool* t_pool = nullptr;
thread_local bool t_pool_gone = false;

struct PoolOwner {
  ~PoolOwner() {
    delete t_pool;
    t_pool = nullptr;
    t_pool_gone = true;
  }
};
thread_local PoolOwner t_pool_owner;

Pool* ThreadPool() {
  if (!t_pool && !t_pool_gone) {
    t_pool = new (std::nothrow) Pool();
    (void)&t_pool_owner;  // made with the pool, destroyed with the thread
  }
  return t_pool;
}

}  // namespace

MemBlock* TakeBlock(int slots) {
  if (slots < 1) slots = 1;
  Pool* pool = ThreadPool();
  BlockHead* head = pool ? pool->Take(slots) : nullptr;
  if (!head) {
    head = static_cast<BlockHead*>(AllocateBlock(BytesFor(slots)));
    if (!head) return nullptr;
    head->magic = kBlockMagic;
    new (&head->refs) std::atomic<int32_t>(0);
    head->slots = slots;
  }
  head->refs.store(1, std::memory_order_relaxed);
  head->flags = 0;
  head->pass = 0;
  head->section = nullptr;
  head->node = -1;
  return BlockOf(head);
}

void ReturnBlock(MemBlock* block) {
  BlockHead* head = HeadOf(block);
  Pool* pool = ThreadPool();
  if (pool && pool->Keep(head)) return;
  FreeBlock(head);
}

void RetainBlock(const MemBlock* block) { HeadOf(block)->refs.fetch_add(1, std::memory_order_relaxed); }

bool ReleaseBlockReference(MemBlock* block) {
  return HeadOf(block)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void ReleasePooledBlocks() {
  if (t_pool) t_pool->Clear();
}

size_t PooledBytes() { return t_pool ? t_pool->bytes() : 0; }

size_t MappedBlockBytes() { return g_mapped_bytes.load(std::memory_order_relaxed); }

}  // namespace qor_formula
