#include "platform/win/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, OwnerEntersAgainAndOthersWait) {
  win::CriticalSection cs(4000);
  cs.Enter();
  cs.Enter();  // recursive
  std::atomic<bool> other_got_it{true};
  std::thread([&] { other_got_it = cs.TryEnter(); }).join();
  EXPECT_FALSE(other_got_it);
  cs.Leave();
  std::thread([&] { other_got_it = cs.TryEnter(); }).join();
  EXPECT_FALSE(other_got_it) << "still held once";
  cs.Leave();
  std::thread([&] {
    other_got_it = cs.TryEnter();
    if (other_got_it) cs.Leave();
  }).join();
  EXPECT_TRUE(other_got_it);
}

// Without a spin count the threads sleep on the lock at once; with one they
// try first, so that a lock let go while they try is taken without sleeping.
TEST(CriticalSection, GuardsAPlainCounterAcrossThreads) {
  for (win::DWORD spin : {0u, 4000u, 0x80000000u | 4000u}) {
    win::CriticalSection cs(spin);
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 10000; ++i) {
          win::CriticalSectionLock outer(cs);
          win::CriticalSectionLock inner(cs);
          ++counter;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000) << "spin count " << spin;
  }
}

// A holder that keeps the lock past every try: the waiter sleeps, and is
// woken when the lock is let go.
TEST(CriticalSection, AWaiterThatSpunOutSleepsUntilTheLockIsFree) {
  win::CriticalSection cs(4000);
  cs.Enter();
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    win::CriticalSectionLock lock(cs);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  cs.Leave();
  waiter.join();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(cs.TryEnter()) << "free again once the waiter left";
  cs.Leave();
}

}  // namespace
