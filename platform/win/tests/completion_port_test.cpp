/*
 * Tests CompletionPort as a queue of packets shared by threads: the order of delivery, one
 * receiver per packet, time-outs, batches, and the two ways of ending it. Keys count up from 1, so
 * a lost, doubled or misplaced packet shows as a wrong key. After Shutdown the queued packets are
 * still handed out before Get fails; Close is tested on an empty port with a thread waiting on it.
 */
#include "platform/win/completion_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/thread.h"

namespace {

TEST(CompletionPort, HandsPacketsOutFirstInFirstOut) {
  win::CompletionPort port;
  int item = 0;
  // Only packet 3 carries a pointer, so one handed out with the wrong key would be noticed.
  for (uintptr_t k = 1; k <= 5; ++k) ASSERT_TRUE(port.Post(8, k, k == 3 ? &item : nullptr));
  EXPECT_EQ(port.Pending(), 5u);
  for (uintptr_t k = 1; k <= 5; ++k) {
    win::CompletionPacket p;
    ASSERT_TRUE(port.Get(&p, 0));
    EXPECT_EQ(p.key, k);
    EXPECT_EQ(p.bytes, 8u);
    EXPECT_EQ(p.overlapped, k == 3 ? &item : nullptr);
  }
  win::CompletionPacket p;
  EXPECT_FALSE(port.Get(&p, 20));
  EXPECT_EQ(win::GetLastError(), win::WAIT_TIMEOUT);
}

TEST(CompletionPort, EveryPacketGoesToExactlyOneWorker) {
  win::CompletionPort port;
  std::mutex m;
  std::multiset<uintptr_t> seen;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      win::CompletionPacket p;
      // Key 0 is kept for ending a worker, which is why the real keys begin at 1.
      while (port.Get(&p, win::INFINITE) && p.key != 0) {
        std::lock_guard<std::mutex> lock(m);
        seen.insert(p.key);
      }
    });
  }
  for (uintptr_t k = 1; k <= 1000; ++k) port.Post(8, k, nullptr);
  // These go in after the thousand real packets, so first-in first-out order keeps the workers
  // running until the real ones are taken. A worker leaves its loop on the first empty packet, so
  // four packets end four workers.
  for (int w = 0; w < 4; ++w) port.Post(0, 0, nullptr);  // one empty packet ends one worker
  for (auto& t : workers) t.join();
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(*seen.begin(), 1u);
  EXPECT_EQ(*seen.rbegin(), 1000u);
  // A thousand entries, all different and between 1 and 1000, mean that each key was seen exactly
  // once.
  EXPECT_EQ(std::set<uintptr_t>(seen.begin(), seen.end()).size(), 1000u);
}

TEST(CompletionPort, CloseWakesWaitersAndRefusesPosts) {
  win::CompletionPort port;
  // Starts as true so that the false checked below can only have come from Get.
  std::atomic<bool> got{true};
  std::atomic<win::DWORD> error{0};
  std::thread waiter([&] {
    win::CompletionPacket p;
    got = port.Get(&p, win::INFINITE);
    error = win::GetLastError();
  });
  // Gives the waiter time to block in Get, so that Close has a sleeping thread to wake.
  win::Sleep(30);
  port.Close();
  waiter.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(error.load(), win::ERROR_ABANDONED_WAIT_0);
  EXPECT_FALSE(port.Post(8, 1, nullptr));
}

TEST(CompletionPort, GetManyTakesTheOldestPacketsInOrderUpToItsRoom) {
  win::CompletionPort port;
  for (uintptr_t k = 1; k <= 5; ++k) ASSERT_TRUE(port.Post(0, k, nullptr));
  win::CompletionPacket batch[3];
  // A starting value that no call here can return, so an unwritten count would show.
  size_t taken = 9;
  ASSERT_TRUE(port.GetMany(batch, 3, &taken, 0));
  ASSERT_EQ(taken, 3u);
  for (uintptr_t i = 0; i < 3; ++i) EXPECT_EQ(batch[i].key, i + 1);
  ASSERT_TRUE(port.GetMany(batch, 3, &taken, 0));
  ASSERT_EQ(taken, 2u) << "what is there, without waiting for more";
  EXPECT_EQ(batch[0].key, 4u);
  EXPECT_EQ(batch[1].key, 5u);
  EXPECT_FALSE(port.GetMany(batch, 3, &taken, 10));
  EXPECT_EQ(win::GetLastError(), win::WAIT_TIMEOUT);
  EXPECT_EQ(taken, 0u);
  EXPECT_FALSE(port.GetMany(batch, 0, &taken, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST(CompletionPort, KeepsOrderWhileItsStorageGrowsAndShrinks) {
  win::CompletionPort port;
  uintptr_t posted = 0;
  uintptr_t expected = 0;
  // Takes exactly n packets in batches of at most 16 and checks that the keys go on from the last
  // one taken. A failed ASSERT leaves only this lambda, not the whole test.
  auto take = [&](size_t n) {
    win::CompletionPacket batch[16];
    while (n > 0) {
      size_t taken = 0;
      ASSERT_TRUE(port.GetMany(batch, std::min<size_t>(n, 16), &taken, 0));
      for (size_t i = 0; i < taken; ++i) ASSERT_EQ(batch[i].key, ++expected);
      n -= taken;
    }
  };
  // Taking some before posting more makes the queue wrap round before it grows.
  for (int round = 0; round < 3; ++round) {
    // A round posts 150 and takes 100, so 50, 100 and then 150 packets remain after the three
    // rounds.
    for (int i = 0; i < 50; ++i) port.Post(0, ++posted, nullptr);
    take(40);
    for (int i = 0; i < 100; ++i) port.Post(0, ++posted, nullptr);
    take(60);
  }
  for (int i = 0; i < 20000; ++i) port.Post(0, ++posted, nullptr);  // a burst, then empty
  // With the 150 left over, this takes 20150 packets.
  take(posted - expected);
  EXPECT_EQ(port.Pending(), 0u);
  // Posting again after the burst has drained checks that the queue still works once it has been
  // emptied.
  for (int i = 0; i < 10; ++i) port.Post(0, ++posted, nullptr);
  take(10);
  EXPECT_EQ(expected, posted);
}

TEST(CompletionPort, ShutdownRefusesPostsButHandsOutWhatIsQueuedThenEnds) {
  win::CompletionPort port;
  ASSERT_TRUE(port.Post(0, 1, nullptr));
  ASSERT_TRUE(port.Post(0, 2, nullptr));
  port.Shutdown();
  EXPECT_FALSE(port.Post(0, 3, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  win::CompletionPacket p;
  ASSERT_TRUE(port.Get(&p, 0));
  EXPECT_EQ(p.key, 1u);
  ASSERT_TRUE(port.Get(&p, win::INFINITE));
  EXPECT_EQ(p.key, 2u);
  // The wait has no time limit, so a port that did not end here would hang the test instead of
  // failing it.
  EXPECT_FALSE(port.Get(&p, win::INFINITE)) << "an empty port that is shut down never fills again";
  EXPECT_EQ(win::GetLastError(), win::ERROR_ABANDONED_WAIT_0);
}

TEST(CompletionPort, ShutdownWakesThreadsWaitingOnTheEmptyPort) {
  win::CompletionPort port;
  std::atomic<bool> got{true};
  std::atomic<win::DWORD> error{0};
  std::thread waiter([&] {
    win::CompletionPacket p;
    got = port.Get(&p, win::INFINITE);
    error = win::GetLastError();
  });
  win::Sleep(30);
  port.Shutdown();
  waiter.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(error.load(), win::ERROR_ABANDONED_WAIT_0);
}

}  // namespace
