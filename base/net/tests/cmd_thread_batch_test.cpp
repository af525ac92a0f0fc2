// The thread-mode executor's worker holds what it took off the queue in
// lists of its own, and commands pass through a ring of CmdRing::kSlots
// before the queue's lists: the order across those stages, a synchronous
// command arriving while the worker holds a batch, and cancels racing the
// worker's take.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/net/cmd_executor.h"
#include "base/net/cmd_executor_internal.h"
#include "base/net/cmd_thread_list_internal.h"
#include "base/net/cmd_thread_ring_internal.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/event.h"

using net_test::FnCmd;
using net_test::Gate;
using net_test::Trace;
using net_test::WaitUntil;

namespace {

constexpr int kRing = static_cast<int>(qor_base::CmdRing::kSlots);

// The order the executor must run commands queued while its worker is busy:
// four lists, a pass takes up to its quota from the first non-empty list
// that has quota left, a new pass once none has. The pass began with the
// command that held the worker, from list busy_list; when tag 0 runs it
// queues the tag `late` at priority late_priority.
std::vector<int> ModelOrder(const std::vector<std::pair<int, int>>& queued, int busy_list, int late,
                            int late_priority) {
  std::deque<int> lists[qor_base::CCmdThread::kLists];
  for (const auto& [tag, priority] : queued) lists[priority + 1].push_back(tag);
  std::vector<int> order;
  int counters[qor_base::CCmdThread::kLists];
  std::copy(std::begin(qor_base::CCmdThread::kQuota), std::end(qor_base::CCmdThread::kQuota), counters);
  --counters[busy_list];
  for (;;) {
    int list = -1;
    bool any = false;
    for (int i = 0; i < qor_base::CCmdThread::kLists; ++i) {
      if (lists[i].empty()) continue;
      any = true;
      if (counters[i] > 0) {
        list = i;
        break;
      }
    }
    if (!any) return order;
    if (list < 0) {
      std::copy(std::begin(qor_base::CCmdThread::kQuota), std::end(qor_base::CCmdThread::kQuota), counters);
      continue;
    }
    order.push_back(lists[list].front());
    lists[list].pop_front();
    if (order.back() == 0) lists[late_priority + 1].push_back(late);
    --counters[list];
  }
}

// Commands queued behind a busy worker, some in the ring and, past its
// size, some in the lists behind it, and one more queued by the first to run,
// when the ring is empty again and the lists behind it are not: the order is
// the lists' and quotas'.
TEST(CmdThreadBatch, OrderAndQuotasHoldAcrossTheRingAndTheListsBehindIt) {
  for (int count : {40, kRing, kRing + 1, 3 * kRing + 17}) {
    SCOPED_TRACE(count);
    CCmdExecutor executor;
    ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
    Gate gate;
    Trace trace;
    ASSERT_NE(executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_NORMAL), 0);
    gate.WaitEntered();
    std::vector<std::pair<int, int>> queued;
    for (int i = 0; i < count; ++i) {
      // Runs of one priority, as a stream brings them, and a few of each.
      const int priority = (i / 7 + i % 3) % 3;
      queued.emplace_back(i, priority);
      ASSERT_NE(executor.AsyncExeCmd(new FnCmd([&, i, count, priority] {
                                       trace.Add(i);
                                       if (i == 0) {
                                         executor.AsyncExeCmd(new FnCmd([&trace, count] {
                                                                trace.Add(count);
                                                                return 0;
                                                              }),
                                                              priority);
                                       }
                                       return 0;
                                     }),
                                     priority),
                0);
    }
    EXPECT_EQ(qor_base::WorkerOf(executor)->QueuedForTest(), static_cast<size_t>(count));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return trace.Size() == static_cast<size_t>(count + 1); }));
    EXPECT_EQ(trace.Tags(), ModelOrder(queued, CCmdExecutor::PRIORITY_NORMAL + 1, count, queued[0].second));
    executor.Close();
  }
}

// The worker runs one of the commands it took in one go; meanwhile a
// synchronous command is queued (into the ring, or behind it when the ring
// overflowed): it runs next, before the rest of what the worker holds.
TEST(CmdThreadBatch, ASynchronousCommandQueuedWhileTheWorkerHoldsABatchRunsNext) {
  for (int count : {10, 2 * kRing}) {
    SCOPED_TRACE(count);
    CCmdExecutor executor;
    ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
    Gate gate;
    Trace trace;
    executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_HIGH);
    gate.WaitEntered();
    constexpr int kSyncAfter = 3;
    std::thread caller;
    std::atomic<int> result{-1};
    for (int i = 0; i < count; ++i) {
      executor.AsyncExeCmd(new FnCmd([&, i, count] {
                             trace.Add(i);
                             if (i != kSyncAfter) return 0;
                             caller = std::thread([&] {
                               FnCmd sync([&] {
                                 trace.Add(-1);
                                 return 8;
                               });
                               result = executor.SyncExeCmd(&sync);
                             });
                             // Queued before this command ends.
                             EXPECT_TRUE(WaitUntil([&] {
                               return qor_base::WorkerOf(executor)->QueuedForTest() ==
                                      static_cast<size_t>(count - kSyncAfter);
                             }));
                             return 0;
                           }),
                           CCmdExecutor::PRIORITY_NORMAL);
    }
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return trace.Size() == static_cast<size_t>(count + 1); }));
    caller.join();
    EXPECT_EQ(result.load(), 8);
    std::vector<int> expected;
    for (int i = 0; i <= kSyncAfter; ++i) expected.push_back(i);
    expected.push_back(-1);
    for (int i = kSyncAfter + 1; i < count; ++i) expected.push_back(i);
    EXPECT_EQ(trace.Tags(), expected);
    executor.Close();
  }
}

// Cancels race the worker taking and running the same commands: each one
// either ran and its cancel gave 0, or its cancel gave 1 and it never ran;
// each is deleted once (the sanitizers see a second delete or a use after).
TEST(CmdThreadBatch, ACancelRacingTheWorkersTakeEitherWinsOrFindsNothing) {
  constexpr int kCommands = 4000;
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  std::unique_ptr<std::atomic<int>[]> ran(new std::atomic<int>[kCommands]);
  std::unique_ptr<std::atomic<int>[]> deleted(new std::atomic<int>[kCommands]);
  std::vector<int> seqs(kCommands);
  std::vector<int> cancelled(kCommands, 0);
  for (int i = 0; i < kCommands; ++i) ran[i] = deleted[i] = 0;
  std::atomic<int> posted{0};
  std::thread canceller([&] {
    for (int i = 0; i < kCommands; ++i) {
      while (posted.load() <= i) std::this_thread::yield();
      cancelled[i] = executor.CancelCmd(seqs[i]);
    }
  });
  for (int i = 0; i < kCommands; ++i) {
    seqs[i] = executor.AsyncExeCmd(new FnCmd(
                                       [&ran, i] {
                                         ++ran[i];
                                         return 0;
                                       },
                                       &deleted[i]),
                                   i % 3);
    ASSERT_NE(seqs[i], 0);
    posted.store(i + 1);
  }
  canceller.join();
  win::Event done(true, false);
  executor.AsyncExeCmd(new FnCmd([&] {
                         done.Set();
                         return 0;
                       }),
                       CCmdExecutor::PRIORITY_LOW);
  ASSERT_EQ(done.Wait(20000), win::WAIT_OBJECT_0);
  ASSERT_TRUE(WaitUntil([&] { return qor_base::WorkerOf(executor)->QueuedForTest() == 0; }));
  executor.Close();
  int won = 0;
  for (int i = 0; i < kCommands; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ran[i].load() + cancelled[i], 1);
    EXPECT_EQ(deleted[i].load(), 1);
    won += cancelled[i];
  }
  RecordProperty("cancelled", won);
}

// A worker fed while it runs never sees its list drain: a long stream of
// commands through a list that always holds a few keeps its storage near
// what it holds, in order, instead of a slot for every command that passed.
TEST(CmdThreadBatch, AListThatNeverDrainsDoesNotGrowWithWhatPassedThrough) {
  constexpr int kPassed = 1000000;
  std::vector<std::unique_ptr<FnCmd>> cmds;
  for (int i = 0; i < 64; ++i) cmds.push_back(std::make_unique<FnCmd>([] { return 0; }));
  qor_base::CmdList list;
  size_t most_slots = 0;
  int next_in = 0, next_out = 0;
  for (; next_in < kPassed; ++next_in) {
    list.PushBack(cmds[next_in % 64].get());
    // Between 1 and 40 held, in waves, as a worker that falls behind and
    // catches up holds them.
    const size_t keep = 1 + static_cast<size_t>(next_in / 1000 % 40);
    while (list.size() > keep) {
      ASSERT_EQ(list.PopFront(), cmds[next_out % 64].get());
      ++next_out;
    }
    most_slots = std::max(most_slots, list.capacity());
  }
  EXPECT_LE(most_slots, 256u);
}

}  // namespace
