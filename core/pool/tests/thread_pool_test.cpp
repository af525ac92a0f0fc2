// The thread pool: its counts, growth and shrinking, the limit that follows
// the load, and its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/pool/thread_pool.h"
#include "core/pool/thread_pool_internal.h"
#include "platform/testing/own_process.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_info.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

// The pool is process-wide and never starts again once ended.
QOR_OWN_PROCESS("ThreadPoolTest.*");

using qor_core::ThreadPool;

// Processor times that advance by the load the test sets: in every reading
// the machine spent `g_busy` of 1000 units busy.
std::atomic<int> g_busy{0};
// The totals only grow, by 1000 units per reading, and the load follows from the difference
// between two readings. With g_busy at 900, idle and kernel grow by 100 and user by 900, so 900 of
// 1000 units were busy, a load of 90%.
win::BOOL FakeTimes(win::FILETIME* idle, win::FILETIME* kernel, win::FILETIME* user) {
  static std::atomic<uint64_t> idle_total{0}, busy_total{0};
  const int busy = g_busy.load();
  idle_total += static_cast<uint64_t>(1000 - busy);
  busy_total += static_cast<uint64_t>(busy);
  *idle = idle_total;
  *kernel = idle_total;  // kernel time holds the idle time
  *user = busy_total;
  return win::TRUE;
}

// Polls every 10 ms and tests once more after the deadline, so a condition met during the last
// sleep still counts.
bool Eventually(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Work items that wait for the gate and count themselves.
struct Gate {
  // Starts closed and stays open once set, so a single Set releases the waiting items and those
  // that start later.
  win::Event open{true, false};
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
};

// Occupies its worker until the gate opens; started minus finished is the number of workers held.
uint32_t WaitAtGate(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  ++gate->started;
  gate->open.Wait(win::INFINITE);
  ++gate->finished;
  return 0;
}

class ThreadPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zero load gives the highest limit, so each test starts with full room to grow.
    g_busy = 0;
    qor_core::SetSystemTimesSourceForTest(&FakeTimes);
  }
  void TearDown() override { qor_core::SetSystemTimesSourceForTest(nullptr); }
  ThreadPool* pool_ = ThreadPool::GetInstance();
};

TEST_F(ThreadPoolTest, CountsFollowTheProcessorsAndTheLoad) {
  win::SYSTEM_INFO info{};
  win::GetNativeSystemInfo(&info);
  // 8 processors give 18, and the idle limit is then the larger of 60 and 18.
  const int32_t base = static_cast<int32_t>(info.dwNumberOfProcessors) * 2 + 2;
  EXPECT_EQ(pool_->BaseCount(), base);
  EXPECT_EQ(pool_->WorkerLimit(), std::max(60, base));
  struct Case {
    int64_t load;
    int32_t base;
    int32_t limit;
  };
  // Up to 50% the limit is 60, from 51% to 80% it is 15, above that it is the base, and it is
  // never below the base: 70% gives 15 for a base of 12 but 20 for a base of 20.
  for (const Case& c : {Case{0, 10, 60}, Case{50, 10, 60}, Case{51, 10, 15}, Case{80, 10, 15},
                        Case{81, 10, 10}, Case{30, 70, 70}, Case{70, 12, 15}, Case{70, 20, 20}}) {
    EXPECT_EQ(ThreadPool::LimitForLoad(c.load, c.base), c.limit) << c.load << "% " << c.base;
  }

  pool_->Init();
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerCount() == base; }));
  // With 4 processors the base is 10, and the three loads of 90%, 60% and 10% move the limit to
  // 10, 15 and 60.
  g_busy = 900;
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerLimit() == base; })) << "busy: the base count";
  g_busy = 600;
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerLimit() == std::max(15, base); }));
  g_busy = 100;
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerLimit() == std::max(60, base); }));
  pool_->UnInit();
}

TEST_F(ThreadPoolTest, WorkersGrowWhileItemsWaitAndShrinkAfter) {
  pool_->Init();
  const int32_t base = pool_->BaseCount();
  const int32_t limit = pool_->WorkerLimit();
  Gate gate;
  // No item can end before the gate opens, so the backlog pushes the pool to its limit: with a
  // limit of 60, 60 items start and 40 wait.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(pool_->RunThread(&WaitAtGate, &gate), 1);
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerCount() == limit; }))
      << pool_->WorkerCount() << " workers, limit " << limit;
  EXPECT_TRUE(Eventually([&] { return gate.started == limit && pool_->WaitingCount() == 100 - limit; }))
      << gate.started << " items started, " << pool_->WaitingCount() << " waiting";
  // Gives a surplus worker time to show itself, since the next check is that nothing more
  // happened.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(gate.started.load(), limit) << "no more workers than the limit, one item each";
  gate.open.Set();
  EXPECT_TRUE(Eventually([&] { return gate.finished == 100; }));
  EXPECT_TRUE(Eventually([&] { return pool_->WorkerCount() == base; })) << "the extra workers leave";
  pool_->UnInit();
  EXPECT_EQ(pool_->ThreadCount(), 0) << "every thread ended";
}

// Each item writes the id of the thread that ran it into its own slot.
uint32_t NoteThread(void* argument) {
  // A thread id is not 0, so this store also tells the waiting test that the item has run.
  static_cast<std::atomic<pid_t>*>(argument)->store(gettid());
  return 0;
}

TEST_F(ThreadPoolTest, ABacklogOfShortItemsIsServedByTheWorkersThere) {
  pool_->Init();
  const int32_t base = pool_->BaseCount();
  // The base workers must be running before the backlog comes, so that the test measures growth
  // caused by the items and not start-up.
  ASSERT_TRUE(Eventually([&] { return pool_->WorkerCount() == base; }));
  constexpr int kItems = 10000;
  // Workers write through the addresses of these slots, so the vector keeps its size while items
  // run.
  std::vector<std::atomic<pid_t>> ran(kItems);
  for (int round = 0; round < 2; ++round) {
    // Runs only after every item of the previous round has stored its id, so no late write can hit
    // a cleared slot.
    for (auto& slot : ran) slot = 0;
    for (auto& slot : ran) ASSERT_EQ(pool_->RunThread(&NoteThread, &slot), 1);
    ASSERT_TRUE(Eventually([&] {
      for (auto& slot : ran)
        if (slot == 0) return false;
      return true;
    }));
    // With 8 processors at most 26 different threads may have served the 10000 items.
    std::set<pid_t> threads;
    for (auto& slot : ran) threads.insert(slot.load());
    // Thread ids are not reused this soon, so each is a thread of its own.
    EXPECT_LE(static_cast<int32_t>(threads.size()), base + 8)
        << "round " << round << ": a worker started for nearly every item";
  }
  pool_->UnInit();
}

TEST_F(ThreadPoolTest, ItemsQueuedAfterEveryWorkerIsStuckStillGetWorkers) {
  pool_->Init();
  const int32_t base = pool_->BaseCount();
  Gate gate;
  for (int32_t i = 0; i < base; ++i) ASSERT_EQ(pool_->RunThread(&WaitAtGate, &gate), 1);
  // Waiting here matters: every base worker is now blocked and the queue is empty, so the next
  // five items can be served only by new workers. With 8 processors 23 items must start, well
  // below the limit of 60.
  ASSERT_TRUE(Eventually([&] { return gate.started == base; }));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(pool_->RunThread(&WaitAtGate, &gate), 1);
  EXPECT_TRUE(Eventually([&] { return gate.started == base + 5; }))
      << gate.started << " items started, base " << base;
  gate.open.Set();
  EXPECT_TRUE(Eventually([&] { return gate.finished == base + 5; }));
  pool_->UnInit();
}

TEST_F(ThreadPoolTest, NothingRunsAfterUnInitAndInitDoesNotRestart) {
  Gate gate;
  EXPECT_EQ(pool_->RunThread(&WaitAtGate, &gate), 0) << "not started";
  pool_->Init();
  EXPECT_EQ(pool_->RunThread(nullptr, &gate), 0);
  // Opened in advance, so an item that does run ends at once and is simply counted.
  gate.open.Set();
  // Takes its arguments in the order of CreateThread, with the function third and its argument
  // fourth.
  EXPECT_EQ(qor_core::RunThread(nullptr, 0, &WaitAtGate, &gate, 0, nullptr), 1);
  EXPECT_TRUE(Eventually([&] { return gate.finished == 1; }));
  EXPECT_EQ(pool_->UnInit(), 1);
  EXPECT_EQ(pool_->RunThread(&WaitAtGate, &gate), 0);
  // Init answers 1 even after the end, so only the 0 from RunThread shows that no work is
  // accepted.
  EXPECT_EQ(pool_->Init(), 1);
  EXPECT_EQ(pool_->RunThread(&WaitAtGate, &gate), 0) << "stopped for good";
  // Leaves time for a refused item to run by mistake; the count must stay at the single item from
  // before UnInit.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(gate.started.load(), 1);
}

constexpr win::UINT kPing = win::WM_USER + 5;
std::atomic<int> g_pings{0};
// Runs on the thread that created the window, and only when that thread dispatches messages, so
// g_pings counts dispatching.
win::LRESULT PingProc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
  if (message == kPing) {
    ++g_pings;
    return 0;
  }
  return win::DefWindowProc(hwnd, message, w, l);
}

TEST_F(ThreadPoolTest, UnInitGivesUpOnAnEndlessItemAfterFifteenSecondsStillDispatching) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &PingProc;
  wc.lpszClassName = "pool_test_window";
  win::RegisterClass(&wc);
  // Created on this thread, which later calls UnInit. The pings therefore arrive only if UnInit
  // dispatches messages while it waits.
  win::HWND window =
      win::CreateWindowEx(0, "pool_test_window", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
  pool_->Init();
  Gate endless;
  const int32_t limit = pool_->WorkerLimit();
  // Fills every worker the limit allows and leaves 40 items in the queue.
  for (int i = 0; i < limit + 40; ++i) ASSERT_EQ(pool_->RunThread(&WaitAtGate, &endless), 1);
  ASSERT_TRUE(Eventually([&] { return endless.started == limit; }));
  std::atomic<bool> done{false};
  win::Thread pinger;
  pinger.Start([&] {
    while (!done) {
      // One ping every 200 ms makes about 75 in fifteen seconds, far above the 20 required below.
      win::PostMessage(window, kPing, 0, 0);
      win::Sleep(200);
    }
    return 0u;
  });
  const auto start = std::chrono::steady_clock::now();
  pool_->UnInit();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Must be set before the join, or the pinger would loop forever.
  done = true;
  pinger.Join(win::INFINITE);
  // The bounds leave slack around fifteen seconds for timer rounding and a slow machine.
  EXPECT_GE(seconds, 14.0);
  EXPECT_LT(seconds, 40.0);
  EXPECT_GE(g_pings.load(), 20) << "messages were dispatched during the wait";
  EXPECT_EQ(pool_->WaitingCount(), 0) << "the items left in the port were freed";
  // The workers UnInit gave up on still wait on this gate, which lives on the test's stack. It
  // must be opened, and the thread count must reach 0, before the function returns.
  endless.open.Set();
  EXPECT_TRUE(Eventually([&] { return pool_->ThreadCount() == 0; }));
  EXPECT_EQ(endless.finished.load(), limit) << "the queued ones never ran";
  win::DestroyWindow(window);
}

}  // namespace
