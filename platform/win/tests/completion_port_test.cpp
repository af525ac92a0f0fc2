#include "platform/win/completion_port.h"

#include <gtest/gtest.h>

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
      while (port.Get(&p, win::INFINITE) && p.key != 0) {
        std::lock_guard<std::mutex> lock(m);
        seen.insert(p.key);
      }
    });
  }
  for (uintptr_t k = 1; k <= 1000; ++k) port.Post(8, k, nullptr);
  for (int w = 0; w < 4; ++w) port.Post(0, 0, nullptr);  // one empty packet ends one worker
  for (auto& t : workers) t.join();
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(*seen.begin(), 1u);
  EXPECT_EQ(*seen.rbegin(), 1000u);
  EXPECT_EQ(std::set<uintptr_t>(seen.begin(), seen.end()).size(), 1000u);
}

TEST(CompletionPort, CloseWakesWaitersAndRefusesPosts) {
  win::CompletionPort port;
  std::atomic<bool> got{true};
  std::atomic<win::DWORD> error{0};
  std::thread waiter([&] {
    win::CompletionPacket p;
    got = port.Get(&p, win::INFINITE);
    error = win::GetLastError();
  });
  win::Sleep(30);
  port.Close();
  waiter.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(error.load(), win::ERROR_ABANDONED_WAIT_0);
  EXPECT_FALSE(port.Post(8, 1, nullptr));
}

}  // namespace
