#include "platform/win/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/thread.h"

namespace {

using win::WAIT_OBJECT_0;
using win::DWORD;
using win::WAIT_TIMEOUT;

TEST(Event, AutomaticResetLetsOneWaiterThroughPerSet) {
  win::Event e(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (e.Wait(2000) == WAIT_OBJECT_0) ++released;
    });
  }
  win::Sleep(50);
  e.Set();
  win::Sleep(100);
  EXPECT_EQ(released.load(), 1);
  // A second Set while the event is still set adds nothing: wait for each.
  for (int expected = 2; expected <= 3; ++expected) {
    e.Set();
    for (int i = 0; i < 500 && released.load() < expected; ++i) win::Sleep(2);
    EXPECT_EQ(released.load(), expected);
  }
  for (auto& t : waiters) t.join();
}

// Two threads hand a turn back and forth: most sets come while the other
// waits spinning, not yet registered, and every hundredth comes late enough
// that it sleeps. None may be lost (the wait would time out) or taken twice
// (a turn would run ahead of its partner).
TEST(Event, SetsMetWhileSpinningOrSleepingAreNeitherLostNorDoubled) {
  win::Event ping(false, false), pong(false, false);
  constexpr int kRounds = 5000;
  std::atomic<int> turn{0};
  std::atomic<bool> failed{false};
  std::thread partner([&] {
    for (int i = 0; i < kRounds && !failed; ++i) {
      if (ping.Wait(2000) != WAIT_OBJECT_0 || turn.load() != 2 * i + 1) failed = true;
      turn.store(2 * i + 2);
      if (i % 100 == 99) win::Sleep(1);
      pong.Set();
    }
  });
  int rounds = 0;
  for (; rounds < kRounds && !failed; ++rounds) {
    turn.store(2 * rounds + 1);
    if (rounds % 100 == 50) win::Sleep(1);
    ping.Set();
    if (pong.Wait(2000) != WAIT_OBJECT_0 || turn.load() != 2 * rounds + 2) failed = true;
  }
  if (failed) ping.Set();  // lets the partner see it and stop
  partner.join();
  ASSERT_FALSE(failed.load()) << "round " << rounds;
  EXPECT_EQ(ping.Wait(0), WAIT_TIMEOUT) << "no set left over";
  EXPECT_EQ(pong.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, ManualResetReleasesEveryoneAndStaysSet) {
  win::Event e(true, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (e.Wait(win::INFINITE) == WAIT_OBJECT_0) ++released;
    });
  }
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
  e.Reset();
  EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

// More sleepers than an event keeps inline, some of which leave by time-out
// first: every one left is still woken by a set.
TEST(Event, EverySleeperIsWokenWhileOthersLeave) {
  win::Event e(false, false);
  constexpr int kQuitters = 6, kStayers = 6;
  std::atomic<int> timed_out{0}, released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kQuitters + kStayers; ++i) {
    const bool quits = i % 2 == 0;
    threads.emplace_back([&, quits] {
      DWORD r = e.Wait(quits ? 30 : 5000);
      if (r == WAIT_TIMEOUT) ++timed_out;
      if (r == WAIT_OBJECT_0) ++released;
    });
  }
  auto await = [](const std::atomic<int>& n, int value) {
    for (int i = 0; i < 5000 && n.load() < value; ++i) win::Sleep(1);
    return n.load();
  };
  ASSERT_EQ(await(timed_out, kQuitters), kQuitters);
  win::Sleep(20);  // the stayers are registered sleepers by now
  for (int i = 0; i < kStayers; ++i) {
    e.Set();
    ASSERT_EQ(await(released, i + 1), i + 1) << "set " << i;
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(timed_out.load(), kQuitters);
}

TEST(Event, InitialStateAndTimedWait) {
  win::Event set(false, true);
  EXPECT_EQ(set.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(set.Wait(0), WAIT_TIMEOUT) << "an automatic event is taken by the wait";
  win::Event unset(true, false);
  EXPECT_EQ(unset.Wait(30), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, AnyReturnsTheFirstSignalledIndex) {
  win::Event a(false, false), b(false, false), c(true, false);
  win::Event* all[] = {&a, &b, &c};
  EXPECT_EQ(win::WaitForMultipleObjects(3, all, false, 0), WAIT_TIMEOUT);
  c.Set();
  b.Set();
  EXPECT_EQ(win::WaitForMultipleObjects(3, all, false, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(win::WaitForMultipleObjects(3, all, false, 0), WAIT_OBJECT_0 + 2) << "b was automatic";
  std::thread setter([&] {
    win::Sleep(30);
    a.Set();
  });
  win::Event* ab[] = {&a, &b};
  EXPECT_EQ(win::WaitForMultipleObjects(2, ab, false, 5000), WAIT_OBJECT_0);
  setter.join();
}

TEST(WaitForMultipleObjects, AllTakesAutomaticEventsOnlyTogether) {
  win::Event a(false, false), b(false, false);
  win::Event* both[] = {&a, &b};
  a.Set();
  EXPECT_EQ(win::WaitForMultipleObjects(2, both, true, 20), WAIT_TIMEOUT);
  EXPECT_EQ(a.Wait(0), WAIT_OBJECT_0) << "a was not taken by the failed wait-all";
  a.Set();
  std::thread setter([&] {
    win::Sleep(30);
    b.Set();
  });
  EXPECT_EQ(win::WaitForMultipleObjects(2, both, true, 5000), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(a.Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(b.Wait(0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, RefusesBadArguments) {
  win::Event a(true, true);
  win::Event* with_null[] = {&a, nullptr};
  EXPECT_EQ(win::WaitForMultipleObjects(0, with_null, false, 0), win::WAIT_FAILED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win::WaitForMultipleObjects(2, with_null, false, 0), win::WAIT_FAILED);
  EXPECT_EQ(win::WaitForMultipleObjects(65, with_null, false, 0), win::WAIT_FAILED);
}

}  // namespace
