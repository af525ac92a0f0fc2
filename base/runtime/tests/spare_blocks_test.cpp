#include "base/runtime/spare_blocks.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using qor_base::GiveBytes;
using qor_base::kSpareBatch;
using qor_base::SpareBlocks;
using qor_base::TakeBytes;

constexpr size_t kBound = 256;

// One pool for the whole process: pools are never destroyed, and a repeated
// run must not make more of them.
SpareBlocks& Pool() {
  static auto* pool = new SpareBlocks(96, kBound);
  return *pool;
}

std::vector<void*> TakeOnThread(SpareBlocks& pool, size_t n) {
  std::vector<void*> taken;
  std::thread([&] {
    for (size_t i = 0; i < n; ++i) taken.push_back(pool.Take());
  }).join();
  return taken;
}

void GiveOnThread(SpareBlocks& pool, const std::vector<void*>& blocks) {
  std::thread([&] {
    for (void* b : blocks) pool.Give(b);
  }).join();
}

// Empties the pool (what earlier cases left kept goes back to the heap
// with the thread that took it), so that a case starts from nothing kept.
void Drain(SpareBlocks& pool) {
  std::thread([&] {
    std::vector<void*> held;
    while (pool.kept() > 0) held.push_back(pool.Take());
    for (void* b : held) std::free(b);
  }).join();
}

TEST(SpareBlocks, BlocksGivenOnOneThreadServeTakesOnAnother) {
  SpareBlocks& pool = Pool();
  Drain(pool);
  // Two batches and a part: the part waits with its thread until it ends.
  const size_t n = 2 * kSpareBatch + 5;
  std::vector<void*> first = TakeOnThread(pool, n);
  GiveOnThread(pool, first);
  EXPECT_EQ(pool.kept(), n);
  std::vector<void*> second = TakeOnThread(pool, n);
  EXPECT_EQ(std::set<void*>(second.begin(), second.end()), std::set<void*>(first.begin(), first.end()));
  EXPECT_EQ(pool.kept(), 0u);
  GiveOnThread(pool, second);
  Drain(pool);
}

TEST(SpareBlocks, AThreadTakesWhatItGaveItselfFirst) {
  SpareBlocks& pool = Pool();
  Drain(pool);
  std::thread([&] {
    void* a = pool.Take();
    void* b = pool.Take();
    pool.Give(a);
    pool.Give(b);
    EXPECT_EQ(pool.Take(), b);
    EXPECT_EQ(pool.Take(), a);
    std::free(a);
    std::free(b);
  }).join();
  EXPECT_EQ(pool.kept(), 0u);
}

// A thread that takes a block for every one it frees (the delivery thread: a
// table made for every packet freed) serves itself from the stack it took
// before its own frees, which it hands on: the stack is not left idle with
// it while another thread's takes go to the heap.
TEST(SpareBlocks, AThreadThatAlsoFreesLeavesNoTakenStackIdle) {
  SpareBlocks& pool = Pool();
  Drain(pool);
  std::vector<void*> blocks = TakeOnThread(pool, 2 * kSpareBatch);
  GiveOnThread(pool, blocks);
  const std::set<void*> known(blocks.begin(), blocks.end());
  std::atomic<int> step{0};
  std::thread cycler([&] {
    void* held = pool.Take();
    for (size_t i = 0; i < 2 * kSpareBatch; ++i) {
      void* next = pool.Take();
      pool.Give(held);
      held = next;
    }
    step = 1;
    while (step != 2) std::this_thread::yield();
    pool.Give(held);
  });
  while (step != 1) std::this_thread::yield();
  std::vector<void*> other = TakeOnThread(pool, kSpareBatch);
  step = 2;
  cycler.join();
  for (void* b : other) EXPECT_EQ(known.count(b), 1u);
  GiveOnThread(pool, other);
  Drain(pool);
}

TEST(SpareBlocks, KeepsNoMoreThanItsBound) {
  SpareBlocks& pool = Pool();
  Drain(pool);
  std::vector<void*> many = TakeOnThread(pool, kBound + 3 * kSpareBatch + 7);
  GiveOnThread(pool, many);
  EXPECT_EQ(pool.kept(), kBound);
  // A thread that took the whole stack and ends gives back what it holds.
  std::thread([&] { pool.Give(pool.Take()); }).join();
  EXPECT_EQ(pool.kept(), 1u);
  Drain(pool);
}

TEST(SpareBlocks, TakersAndGiversAtOnceNeverShareABlock) {
  // Two threads take blocks, stamp them and hand them over; two others check
  // the stamp and give them back. A block handed out twice is stamped over.
  static auto* pool = new SpareBlocks(64, 512);
  constexpr int kEach = 30000;
  std::atomic<void*> slots[2][64] = {};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto* b = static_cast<int*>(pool->Take());
        for (int w = 0; w < 16; ++w) b[w] = i;
        std::atomic<void*>& slot = slots[t][i % 64];
        void* expected = nullptr;
        while (!slot.compare_exchange_weak(expected, b)) expected = nullptr;
      }
    });
    threads.emplace_back([&, t] {
      for (int got = 0; got < kEach;) {
        for (auto& slot : slots[t]) {
          if (auto* b = static_cast<int*>(slot.exchange(nullptr))) {
            for (int w = 1; w < 16; ++w)
              if (b[w] != b[0]) wrong.fetch_add(1);
            pool->Give(b);
            ++got;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(pool->kept(), pool->most_kept());
}

TEST(SpareBytes, InterchangeableWithMallocAndFree) {
  struct Case {
    size_t bytes;
    bool kept;  // whether a class serves it
  };
  // Above the largest class a block is kept only as far as the heap rounds
  // that class's own blocks up: none asks for more.
  const Case cases[] = {{1, false},    {64, true},   {65, true},    {219, true},
                        {4096, true},  {4097, true}, {5000, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A block from TakeBytes holds what was asked and may go to free.
    void* block = TakeBytes(c.bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc_usable_size(block), c.bytes);
    std::memset(block, 0x5a, c.bytes);
    std::free(block);
    // A block from malloc may go to GiveBytes; what it keeps serves a
    // request its size holds, on another thread.
    const size_t served = std::min(c.bytes / 2 + 1, qor_base::kLargestSpareClass);
    const size_t kept_before = qor_base::SpareBytesKeptForTest(served);
    std::vector<void*> given;
    for (size_t i = 0; i < kSpareBatch; ++i) given.push_back(std::malloc(c.bytes));
    std::thread([&] {
      for (void* b : given) GiveBytes(b);
    }).join();
    EXPECT_EQ(qor_base::SpareBytesKeptForTest(served), kept_before + (c.kept ? kSpareBatch : 0));
    std::thread([&] {
      std::vector<void*> taken;
      bool reused = false;
      for (size_t i = 0; i < kSpareBatch; ++i) {
        void* b = TakeBytes(served);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(malloc_usable_size(b), served);
        std::memset(b, 0x33, served);
        for (void* g : given) reused = reused || g == b;
        taken.push_back(b);
      }
      for (void* b : taken) std::free(b);
      if (c.kept) {
        EXPECT_TRUE(reused) << c.bytes;
      }
    }).join();
  }
  GiveBytes(nullptr);
}

// A block given back with the size it was taken with serves a take of that
// size on another thread; one above the classes goes back to the heap.
TEST(SpareBytes, BlocksGivenWithTheirTakenSizeServeTheNextTake) {
  for (size_t bytes : {size_t{40}, size_t{219}, size_t{3000}, size_t{5000}}) {
    SCOPED_TRACE(bytes);
    const bool kept = bytes <= qor_base::kLargestSpareClass;
    std::vector<void*> given;
    std::thread([&] {
      for (size_t i = 0; i < kSpareBatch; ++i) given.push_back(TakeBytes(bytes));
      for (void* b : given) GiveBytes(b, bytes);
    }).join();
    EXPECT_GE(qor_base::SpareBytesKeptForTest(bytes), kept ? kSpareBatch : 0);
    // The batch handed on last is the first taken.
    std::thread([&] {
      std::vector<void*> taken;
      for (size_t i = 0; i < kSpareBatch; ++i) {
        taken.push_back(TakeBytes(bytes));
        EXPECT_GE(malloc_usable_size(taken.back()), bytes);
        std::memset(taken.back(), 0x44, bytes);
      }
      if (kept) {
        EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()), std::set<void*>(given.begin(), given.end()));
      }
      for (void* b : taken) GiveBytes(b, bytes);
    }).join();
  }
  GiveBytes(nullptr, 64);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SpareBlocks, KeptBlocksArePoisoned) {
  SpareBlocks& pool = Pool();
  Drain(pool);
  std::thread([&] {
    auto* b = static_cast<char*>(pool.Take());
    pool.Give(b);
    EXPECT_TRUE(__asan_address_is_poisoned(b + 8));
    EXPECT_TRUE(__asan_address_is_poisoned(b + pool.block_bytes() - 1));
    EXPECT_EQ(pool.Take(), b);
    EXPECT_FALSE(__asan_address_is_poisoned(b + pool.block_bytes() - 1));
    std::free(b);
  }).join();
}
#endif

}  // namespace
