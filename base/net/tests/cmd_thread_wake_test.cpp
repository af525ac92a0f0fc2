// A command queued into the ring takes no lock the worker takes: these are
// the races that leaves, a command queued just as the
// worker (or DispatchOne on it) decides to sleep, and commands queued by
// several threads just as Stop begins. A synchronous caller spins on its
// call, then sleeps: its release comes on both sides of that moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/net/cmd_thread_internal.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/event.h"

using net_test::FnCmd;
using qor_base::CCmdThread;

namespace {

void SpinFor(std::chrono::microseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Queues one command and waits for it; false when it did not run in time.
bool RunsWithoutAnother(CCmdThread& worker) {
  win::Event done(true, false);
  if (worker.Async(new FnCmd([&done] {
                     done.Set();
                     return 0;
                   }),
                   1) == 0)
    return false;
  return done.Wait(5000) == win::WAIT_OBJECT_0;
}

// A synchronous command from a thread of its own that spins for the delay
// first; false when it did not run in time (Stop then releases its caller).
bool SyncRunsWithoutAnother(CCmdThread& worker, std::chrono::microseconds delay) {
  win::Event done(true, false);
  FnCmd cmd([&done] {
    done.Set();
    return 1;
  });
  int result = -1;
  std::thread caller([&] {
    SpinFor(delay);
    result = worker.Sync(&cmd);
  });
  const bool ran = done.Wait(5000) == win::WAIT_OBJECT_0;
  if (!ran) worker.Stop();
  caller.join();
  return ran && result == 1;
}

// An idle worker looks for commands for a while, then sleeps: the next
// command comes at delays on both sides of that moment, and a while after.
TEST(CmdThreadWake, ACommandQueuedAsTheWorkerFallsAsleepRunsWithoutAnother) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  for (int round = 0; round < 1500; ++round) {
    SpinFor(std::chrono::microseconds(round % 50));
    ASSERT_TRUE(RunsWithoutAnother(worker)) << "round " << round;
  }
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(RunsWithoutAnother(worker)) << "asleep, round " << round;
  }
  worker.Stop();
}

// The same for a synchronous command, which takes the ring as well.
TEST(CmdThreadWake, ASynchronousCommandQueuedAsTheWorkerFallsAsleepRunsWithoutAnother) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  for (int round = 0; round < 600; ++round)
    ASSERT_TRUE(SyncRunsWithoutAnother(worker, std::chrono::microseconds(round % 50))) << "round " << round;
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(SyncRunsWithoutAnother(worker, std::chrono::microseconds(0))) << "asleep, round " << round;
  }
  worker.Stop();
}

// DispatchOne on the worker waits for the next command; another thread
// queues it at delays around the moment the wait begins.
TEST(CmdThreadWake, ACommandQueuedAsDispatchOneBeginsToWaitEndsTheWait) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  for (int round = 0; round < 300; ++round) {
    std::atomic<bool> waiting{false};
    int dispatched = -1;
    FnCmd pump([&] {
      waiting.store(true);
      dispatched = worker.DispatchOne(5000);
      return 0;
    });
    std::thread sender([&] {
      while (!waiting.load()) std::this_thread::yield();
      SpinFor(std::chrono::microseconds(round % 30));
      worker.Async(new FnCmd([] { return 0; }), 2);
    });
    const auto start = std::chrono::steady_clock::now();
    worker.Sync(&pump);
    sender.join();
    ASSERT_EQ(dispatched, 1) << "round " << round;
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "round " << round;
  }
  worker.Stop();
}

// DispatchOne on the worker while several threads queue: a wake-up that
// finds its command already run (its sender set the event late) goes on
// waiting, so 0 comes only once the wait has passed.
TEST(CmdThreadWake, DispatchOneReturnsZeroOnlyOnceItsWaitHasPassed) {
  constexpr int kSenders = 3;
  constexpr int kEach = 4000;
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  std::atomic<int> ran{0};
  int early_zeros = 0;
  std::atomic<bool> pumping{false};
  FnCmd pump([&] {
    pumping.store(true);
    while (ran.load() < kSenders * kEach) {
      const auto start = std::chrono::steady_clock::now();
      if (worker.DispatchOne(3000) == 0) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(2900)) break;
        ++early_zeros;
      }
    }
    return 0;
  });
  std::thread pumper([&] { worker.Sync(&pump); });
  while (!pumping.load()) std::this_thread::yield();
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        SpinFor(std::chrono::microseconds((i * 7 + t * 13) % 40));
        worker.Async(new FnCmd([&ran] {
                       ++ran;
                       return 0;
                     }),
                     t % 3);
      }
    });
  }
  for (std::thread& s : senders) s.join();
  pumper.join();
  EXPECT_EQ(ran.load(), kSenders * kEach);
  EXPECT_EQ(early_zeros, 0);
  worker.Stop();
}

// Every command is deleted once: run, dropped by Stop, or refused (0) and
// deleted by its sender. One pushed after Stop took what was queued would
// never be.
TEST(CmdThreadWake, CommandsQueuedAsStopBeginsAreRunDroppedOrRefused) {
  constexpr int kSenders = 4;
  for (int round = 0; round < 40; ++round) {
    std::atomic<int> made{0}, deleted{0}, accepted{0};
    {
      CCmdThread worker(nullptr);
      ASSERT_TRUE(worker.Start());
      std::vector<std::thread> senders;
      for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&, t] {
          for (;;) {
            CmdBase* cmd = new FnCmd([] { return 0; }, &deleted);
            ++made;
            if (worker.Async(cmd, t % 3) == 0) {
              delete cmd;
              return;
            }
            ++accepted;
          }
        });
      }
      // Stop comes while the senders queue.
      while (accepted.load() < 64 * kSenders) std::this_thread::yield();
      SpinFor(std::chrono::microseconds(50 * (round % 10)));
      EXPECT_TRUE(worker.Stop());
      for (std::thread& s : senders) s.join();
      EXPECT_EQ(worker.QueuedForTest(), 0u) << "round " << round;
    }
    EXPECT_EQ(deleted.load(), made.load()) << "round " << round;
  }
}

// Synchronous callers as Stop begins: each call returns, with its command's
// result or with 0 when the command was dropped or refused, and so do calls
// after the stop; one pushed after Stop took what was queued would never
// return.
TEST(CmdThreadWake, SynchronousCallsAsStopBeginsEachReturn) {
  constexpr int kCallers = 3;
  for (int round = 0; round < 40; ++round) {
    std::atomic<int> ran{0}, returned{0};
    CCmdThread worker(nullptr);
    ASSERT_TRUE(worker.Start());
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
      callers.emplace_back([&] {
        for (;;) {
          FnCmd cmd([&ran] {
            ++ran;
            return 1;
          });
          const int result = worker.Sync(&cmd);
          ++returned;
          if (result == 0) break;
        }
        FnCmd late([] { return 1; });
        for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.Sync(&late), 0);
      });
    }
    while (returned.load() < 32 * kCallers) std::this_thread::yield();
    SpinFor(std::chrono::microseconds(20 * (round % 10)));
    EXPECT_TRUE(worker.Stop());
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(worker.QueuedForTest(), 0u) << "round " << round;
    EXPECT_EQ(returned.load() - kCallers, ran.load()) << "round " << round;
  }
}

// Several callers at once, each command taking a little longer than the
// last, so that releases meet callers still spinning, falling asleep and
// asleep: every caller gets its own command's result, once.
TEST(CmdThreadWake, SynchronousCallersReleasedWhileSpinningOrAsleepGetTheirOwnResult) {
  constexpr int kCallers = 3;
  constexpr int kRounds = 400;
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const int expected = t * kRounds + round + 1;
        FnCmd cmd([round, expected] {
          SpinFor(std::chrono::microseconds(round % 60));
          return expected;
        });
        if (worker.Sync(&cmd) != expected) ++wrong;
      }
    });
  }
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
  // And one released a long while after it went to sleep.
  FnCmd slow([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 7;
  });
  EXPECT_EQ(worker.Sync(&slow), 7);
  worker.Stop();
}

}  // namespace
