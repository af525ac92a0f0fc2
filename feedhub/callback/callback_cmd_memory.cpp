#include "feedhub/callback/callback_cmd_memory_internal.h"

#include <atomic>
#include <new>

#include "feedhub/callback/callback_cmd_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QOR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QOR_POISON(p, n) ((void)(p), (void)(n))
#define QOR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace feedhub {

namespace {

struct Block {
  Block* next;
};

constexpr size_t kBlockBytes = sizeof(CallbackCmd);
static_assert(kBlockBytes >= sizeof(Block), "a block holds its link");

std::atomic<Block*> g_shared{nullptr};
// Counted up before a push and down after a take, so never below what the
// stack holds.
std::atomic<size_t> g_shared_count{0};

// What lies beyond the link of a waiting block.
void Poison(Block* b) { QOR_POISON(reinterpret_cast<char*>(b) + sizeof(Block), kBlockBytes - sizeof(Block)); }

// Pushes the chain first..last of n blocks onto the shared stack.
void PushShared(Block* first, Block* last, size_t n) {
  g_shared_count.fetch_add(n, std::memory_order_relaxed);
  Block* head = g_shared.load(std::memory_order_relaxed);
  do {
    last->next = head;
  } while (!g_shared.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

// The blocks a thread took from the shared stack and has not used yet.
struct OwnList {
  Block* head = nullptr;
  ~OwnList() {
    while (head) {
      Block* b = head;
      head = b->next;
      GiveCommandBlock(b);
    }
  }
};

thread_local OwnList t_own;

}  // namespace

void* TakeCommandBlock() {
  OwnList& own = t_own;
  if (!own.head && g_shared.load(std::memory_order_relaxed)) {
    own.head = g_shared.exchange(nullptr, std::memory_order_acquire);
    size_t n = 0;
    for (Block* b = own.head; b; b = b->next) ++n;
    g_shared_count.fetch_sub(n, std::memory_order_relaxed);
  }
  if (Block* b = own.head) {
    own.head = b->next;
    QOR_UNPOISON(b, kBlockBytes);
    return b;
  }
  return ::operator new(kBlockBytes);
}

void GiveCommandBlock(void* block) {
  if (!block) return;
  if (g_shared_count.load(std::memory_order_relaxed) >= kSpareCommandBlocks) {
    QOR_UNPOISON(block, kBlockBytes);
    ::operator delete(block);
    return;
  }
  auto* b = static_cast<Block*>(block);
  Poison(b);
  PushShared(b, b, 1);
}

size_t SpareCommandBlocksForTest() { return g_shared_count.load(std::memory_order_relaxed); }

}  // namespace feedhub
