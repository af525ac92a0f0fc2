#include "base/runtime/spare_blocks.h"

#include <malloc.h>

#include <cstdlib>

#include "platform/debug/check.h"
#include "platform/debug/poison.h"

namespace qor_base {

namespace {

// The number of bits up to the highest one set: 0 for 0, 1 for 1, 7 for 64.
constexpr int BitWidth(size_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

constexpr int kMostPools = 16;
constexpr int kClasses = BitWidth(kLargestSpareClass) - BitWidth(kSmallestSpareClass) + 1;
constexpr int kSmallestShift = BitWidth(kSmallestSpareClass) - 1;

std::atomic<SpareBlocks*> g_pools[kMostPools];
std::atomic<int> g_next_index{0};

int NextIndex(SpareBlocks* pool) {
  const int index = g_next_index.fetch_add(1);
  QOR_DCHECK_MSG(index < kMostPools, "more spare block pools than the threads' lists hold");
  if (index >= kMostPools) return -1;
  g_pools[index].store(pool);
  return index;
}

// A thread's blocks of one pool: those it took from the shared stack and has
// not handed out (counted in the pool's kept_), and those it freed and holds
// to hand on (not counted). owed: blocks handed out from `own` still
// counted, taken off kept_ a batch at a time (and whenever `own` runs out),
// so that a take costs no locked instruction on the line the givers' hand-ons
// touch; kept_ then counts at most kSpareBatch - 1 blocks too many a thread.
struct Held {
  void* own;
  void* first;
  void* last;
  size_t n;
  size_t owed;
};

// Plain thread-locals, so that reaching them costs no guard; the ender's
// destructor gives them back when the thread ends, and from then on the
// thread goes to the heap directly.
enum ThreadState { kUnused = 0, kLive, kEnded };
struct ThreadLists {
  int state;
  Held held[kMostPools];
};
thread_local ThreadLists t_lists;
// The live thread's lists, null before its first take or give and once it
// is ending. Every take and give reads it: in the static TLS block, where a
// fs-relative load reaches it, rather than through __tls_get_addr, which a
// shared library's thread-locals otherwise cost on every access. A library
// loaded later (dlopen) finds room there for one pointer.
thread_local Held* t_held __attribute__((tls_model("initial-exec"))) = nullptr;

// Without AddressSanitizer both do nothing; kept blocks keep their first
// word, the link, unpoisoned.
inline void Poison(void* b, size_t bytes) {
  QOR_POISON(static_cast<char*>(b) + sizeof(void*), bytes - sizeof(void*));
}
inline void Unpoison(void* b, size_t bytes) { QOR_UNPOISON(b, bytes); }

// The next block was last written by the thread that freed it: fetched now
// for writing, its first lines are here by the next take.
inline void Prefetch(void* block, size_t bytes) {
  constexpr size_t kLine = 64, kMostLines = 4;
  const size_t fetched = bytes < kLine * kMostLines ? bytes : kLine * kMostLines;
  for (size_t at = 0; at < fetched; at += kLine) __builtin_prefetch(static_cast<char*>(block) + at, 1);
}

}  // namespace

struct SpareThreadEnd {
  bool armed = false;
  ~SpareThreadEnd() {
    ThreadLists& lists = t_lists;
    lists.state = kEnded;
    t_held = nullptr;
    for (int i = 0; i < kMostPools; ++i) {
      SpareBlocks* pool = g_pools[i].load();
      if (!pool) continue;
      Held& held = lists.held[i];
      using Block = SpareBlocks::Block;
      pool->Settle(held.owed);
      held.owed = 0;
      if (held.n) pool->HandOn(static_cast<Block*>(held.first), static_cast<Block*>(held.last), held.n);
      while (auto* b = static_cast<Block*>(held.own)) {
        held.own = b->next;
        pool->kept_.fetch_sub(1, std::memory_order_relaxed);
        pool->Free(b);
      }
      held = Held{};
    }
  }
};

namespace {

thread_local SpareThreadEnd t_end;

}  // namespace

namespace {

// A thread's first take or give: its lists from now on, or null once the
// thread is ending.
__attribute__((noinline)) Held* ArmThread() {
  ThreadLists& lists = t_lists;
  if (lists.state == kEnded) return nullptr;
  lists.state = kLive;
  t_end.armed = true;  // makes the ender, which runs at the thread's end
  t_held = lists.held;
  return lists.held;
}

// The thread's lists, or null once the thread is ending.
inline Held* ThreadHeld() {
  Held* held = t_held;
  if (__builtin_expect(held != nullptr, 1)) return held;
  return ArmThread();
}

}  // namespace

SpareBlocks::SpareBlocks(size_t block_bytes, size_t most_kept)
    : block_bytes_(block_bytes < sizeof(Block) ? sizeof(Block) : block_bytes),
      most_kept_(most_kept),
      index_(NextIndex(this)) {}

void SpareBlocks::Free(Block* b) {
  Unpoison(b, block_bytes_);
  std::free(b);
}

void SpareBlocks::Settle(size_t handed_out) {
  if (handed_out) kept_.fetch_sub(handed_out, std::memory_order_relaxed);
}

void* SpareBlocks::Take() {
  Held* lists = index_ >= 0 ? ThreadHeld() : nullptr;
  if (!lists) return std::malloc(block_bytes_);
  Held& held = lists[index_];
  // Blocks taken from the shared stack serve first: a thread that also frees
  // would otherwise serve itself from its own frees and leave the stack it
  // took idle while the other takers find the shared one empty and go to the
  // heap. Then what this thread freed last, the warmest.
  if (!held.own) {
    if (auto* b = static_cast<Block*>(held.first)) {
      held.first = b->next;
      if (--held.n == 0) held.last = nullptr;
      Unpoison(b, block_bytes_);
      return b;
    }
    if (shared_.load(std::memory_order_relaxed)) held.own = shared_.exchange(nullptr, std::memory_order_acquire);
  }
  if (auto* b = static_cast<Block*>(held.own)) {
    held.own = b->next;
    if (held.own) Prefetch(held.own, block_bytes_);
    if (++held.owed == kSpareBatch || !held.own) {
      Settle(held.owed);
      held.owed = 0;
    }
    Unpoison(b, block_bytes_);
    return b;
  }
  return std::malloc(block_bytes_);
}

void SpareBlocks::Give(void* block) {
  if (!block) return;
  Held* lists = index_ >= 0 ? ThreadHeld() : nullptr;
  if (!lists) {
    std::free(block);
    return;
  }
  Held& held = lists[index_];
  auto* b = static_cast<Block*>(block);
  b->next = static_cast<Block*>(held.first);
  Poison(b, block_bytes_);
  held.first = b;
  if (!held.last) held.last = b;
  if (++held.n < kSpareBatch) return;
  // What this thread has handed out is no longer kept: room for the batch.
  Settle(held.owed);
  held.owed = 0;
  HandOn(static_cast<Block*>(held.first), static_cast<Block*>(held.last), held.n);
  held.first = held.last = nullptr;
  held.n = 0;
}

void SpareBlocks::HandOn(Block* first, Block* last, size_t n) {
  // Room reserved in the count first, so that hand-ons at once keep no more
  // than the bound together.
  size_t kept = kept_.load(std::memory_order_relaxed);
  size_t keep;
  do {
    const size_t room = kept < most_kept_ ? most_kept_ - kept : 0;
    keep = n < room ? n : room;
  } while (keep > 0 &&
           !kept_.compare_exchange_weak(kept, kept + keep, std::memory_order_relaxed, std::memory_order_relaxed));
  for (; n > keep; --n) {
    Block* b = first;
    first = b->next;
    Free(b);
  }
  if (n == 0) return;
  Block* head = shared_.load(std::memory_order_relaxed);
  do {
    last->next = head;
  } while (!shared_.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

namespace {

std::atomic<SpareBlocks* const*> g_classes{nullptr};

__attribute__((noinline)) SpareBlocks* const* MakeClasses() {
  static SpareBlocks* const* classes = [] {
    auto** made = new SpareBlocks*[kClasses];
    for (int c = 0; c < kClasses; ++c) {
      const size_t bytes = kSmallestSpareClass << c;
      made[c] = new SpareBlocks(bytes, kSpareBytesPerClass / bytes);
    }
    return made;
  }();
  g_classes.store(classes, std::memory_order_release);
  return classes;
}

// Made once, on first use (which may come before this file's statics are
// set up): after that a plain load, with no guard to test or call to make.
inline SpareBlocks* const* Classes() {
  SpareBlocks* const* classes = g_classes.load(std::memory_order_acquire);
  return __builtin_expect(classes != nullptr, 1) ? classes : MakeClasses();
}

// The class whose blocks hold `bytes`; -1 above the largest.
int ClassFor(size_t bytes) {
  if (bytes <= kSmallestSpareClass) return 0;
  if (bytes > kLargestSpareClass) return -1;
  return BitWidth(bytes - 1) - kSmallestShift;
}

// The class a block of `usable` bytes serves: the largest it holds. A block
// larger than the largest class by more than the heap's own rounding serves
// none: no take asks for it, so it would only fill that class. So a class
// keeps no more bytes than its bound says, give or take half.
int ClassOf(size_t usable) {
  if (usable < kSmallestSpareClass || usable >= kLargestSpareClass + kSmallestSpareClass) return -1;
  return BitWidth(usable) - 1 - kSmallestShift;
}

}  // namespace

void* TakeBytes(size_t bytes) {
  const int c = ClassFor(bytes);
  if (c < 0) return std::malloc(bytes);
  return Classes()[c]->Take();
}

void GiveBytes(void* block) {
  if (!block) return;
  const int c = ClassOf(malloc_usable_size(block));
  if (c < 0) {
    std::free(block);
    return;
  }
  Classes()[c]->Give(block);
}

void GiveBytes(void* block, size_t bytes) {
  if (!block) return;
  // TakeBytes(bytes) served it from this class, or from malloc above them.
  const int c = ClassFor(bytes);
  if (c < 0) {
    std::free(block);
    return;
  }
  Classes()[c]->Give(block);
}

size_t SpareBytesKeptForTest(size_t bytes) {
  const int c = ClassFor(bytes);
  return c < 0 ? 0 : Classes()[c]->kept();
}

}  // namespace qor_base
