#include "feedhub/callback/callback_cmd_memory_internal.h"

#include <atomic>
#include <new>

#include "feedhub/callback/callback_cmd_internal.h"
#include "platform/debug/poison.h"

namespace feedhub {

namespace {

struct Block {
  Block* next;
};

constexpr size_t kBlockBytes = sizeof(CallbackCmd);
static_assert(kBlockBytes >= sizeof(Block), "a block holds its link");

std::atomic<Block*> g_shared{nullptr};
// The blocks kept, on the shared stack and in the threads' own lists:
// counted up before a push and down as a block is handed out or freed, so
// never below what is kept.
std::atomic<size_t> g_spare_count{0};

// What lies beyond the link of a waiting block.
void Poison(Block* b) {
  QOR_POISON(reinterpret_cast<char*>(b) + sizeof(Block), kBlockBytes - sizeof(Block));
}

// The blocks a thread took from the shared stack and has not used yet;
// freed when the thread ends.
struct OwnList {
  Block* head = nullptr;
  ~OwnList() {
    while (Block* b = head) {
      head = b->next;
      g_spare_count.fetch_sub(1, std::memory_order_relaxed);
      QOR_UNPOISON(b, kBlockBytes);
      ::operator delete(b);
    }
  }
};

thread_local OwnList t_own;

}  // namespace

void* TakeCommandBlock() {
  OwnList& own = t_own;
  if (!own.head && g_shared.load(std::memory_order_relaxed))
    own.head = g_shared.exchange(nullptr, std::memory_order_acquire);
  if (Block* b = own.head) {
    own.head = b->next;
    g_spare_count.fetch_sub(1, std::memory_order_relaxed);
    QOR_UNPOISON(b, kBlockBytes);
    return b;
  }
  return ::operator new(kBlockBytes);
}

void GiveCommandBlock(void* block) {
  if (!block) return;
  if (g_spare_count.load(std::memory_order_relaxed) >= kSpareCommandBlocks) {
    ::operator delete(block);
    return;
  }
  g_spare_count.fetch_add(1, std::memory_order_relaxed);
  auto* b = static_cast<Block*>(block);
  Poison(b);
  Block* head = g_shared.load(std::memory_order_relaxed);
  do {
    b->next = head;
  } while (
      !g_shared.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

size_t SpareCommandBlocksForTest() { return g_spare_count.load(std::memory_order_relaxed); }

}  // namespace feedhub
