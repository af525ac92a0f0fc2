/*
 * Checks the interlocked functions, first for their return values on one thread and then for lost
 * updates with eight threads on one counter.
 */
#include "platform/win/interlocked.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Interlocked, ReturnValuesFollowWindows) {
  int32_t v = 5;
  EXPECT_EQ(win::InterlockedIncrement(&v), 6);
  EXPECT_EQ(win::InterlockedDecrement(&v), 5);
  // The exchanging calls return the value from before the change, while increment and decrement
  // return the new one.
  EXPECT_EQ(win::InterlockedExchangeAdd(&v, 10), 5);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(win::InterlockedExchange(&v, 1), 15);
  EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 2), 1) << "no match: unchanged";
  EXPECT_EQ(v, 1);
  EXPECT_EQ(win::InterlockedCompareExchange(&v, 9, 1), 1);
  EXPECT_EQ(v, 9);
  int32_t top = 0x7FFFFFFF;
  EXPECT_EQ(win::InterlockedIncrement(&top), INT32_MIN) << "wraps as the 32-bit counter it is";
  // A value above 32 bits shows whether the 64-bit overload cuts its operand short.
  int64_t big = 1LL << 40;
  EXPECT_EQ(win::InterlockedIncrement(&big), (1LL << 40) + 1);
  int a = 0, b = 0;
  int* p = &a;
  EXPECT_EQ(win::InterlockedCompareExchange(&p, &b, &a), &a);
  EXPECT_EQ(p, &b);
}

TEST(Interlocked, CountsFromManyThreads) {
  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        win::InterlockedIncrement(&counter);
        win::InterlockedExchangeAdd(&counter, 2);
        win::InterlockedDecrement(&counter);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Each pass adds 1, adds 2 and takes 1 away, a net 2, so the total is 320000. One lost update
  // would change it.
  EXPECT_EQ(win::InterlockedRead(&counter), 8 * 20000 * 2);
}

}  // namespace
