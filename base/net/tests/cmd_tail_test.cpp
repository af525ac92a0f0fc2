// A command's tail: a thread-mode worker releases a synchronous caller
// first and runs the tail after, before anything else; Stop waits for it.
// Window mode, and a synchronous call on the worker itself, return after
// the tail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/net/cmd_executor.h"
#include "base/net/cmd_thread_internal.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

using net_test::FnCmd;
using qor_base::CCmdThread;

namespace {

// What the tail of a TailCmd sees and does; a tail is a plain function, so
// each test sets up its own record here.
struct TailRecord {
  // The tail waits for it when set, up to kHeldMs.
  win::Event* hold = nullptr;
  win::Event entered{true, false};
  std::atomic<bool> held_open{false};  // hold was set before kHeldMs passed
  std::atomic<bool> done{false};
  std::atomic<int> runs{0};
  std::atomic<win::DWORD> thread{0};
  // Set by the test once its synchronous call returned.
  std::atomic<bool> caller_back{false};
  std::atomic<bool> taken_after_return{false};
  // TailCmds deleted, and how many were when the tail began.
  std::atomic<int> deleted{0};
  std::atomic<int> deleted_at_tail{-1};
};
TailRecord* g_record = nullptr;

constexpr win::DWORD kHeldMs = 5000;

void RecordingTail() {
  TailRecord& r = *g_record;
  r.thread.store(win::GetCurrentThreadId());
  r.deleted_at_tail.store(r.deleted.load());
  r.entered.Set();
  if (r.hold) r.held_open.store(r.hold->Wait(kHeldMs) == win::WAIT_OBJECT_0);
  r.done.store(true);
  ++r.runs;
}

class TailCmd : public CmdBase {
 public:
  explicit TailCmd(int result) : result_(result) {}
  ~TailCmd() override { ++g_record->deleted; }
  int Execute() override { return result_; }
  CmdTail TakeTail() override {
    // Asked before the caller is released: its call cannot have returned
    // yet, however long this looks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (g_record->caller_back.load()) g_record->taken_after_return.store(true);
    }
    return &RecordingTail;
  }

 private:
  int result_;
};

class CmdTailTest : public ::testing::Test {
 protected:
  void SetUp() override { g_record = &record_; }
  void TearDown() override { g_record = nullptr; }
  TailRecord record_;
};

TEST_F(CmdTailTest, TheCallerReturnsBeforeTheTailAndEveryLaterCommandFindsItDone) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  win::Event hold(true, false);
  record_.hold = &hold;
  auto* cmd = new TailCmd(7);
  EXPECT_EQ(worker.Sync(cmd), 7);
  record_.caller_back.store(true);
  // The command is the caller's again: neither the worker nor the tail
  // touches it now.
  delete cmd;
  EXPECT_FALSE(record_.done.load()) << "the call waited for its tail";
  ASSERT_EQ(record_.entered.Wait(kHeldMs), win::WAIT_OBJECT_0);

  // Queued while the tail runs: each runs after it.
  std::atomic<int> saw_done{0};
  worker.Async(new FnCmd([&] {
                 saw_done += record_.done.load() ? 1 : 0;
                 return 0;
               }),
               0);
  std::thread later([&] {
    FnCmd probe([&] {
      saw_done += record_.done.load() ? 1 : 0;
      return 0;
    });
    worker.Sync(&probe);
  });
  ASSERT_TRUE(net_test::WaitUntil([&] { return worker.QueuedForTest() == 2; }));
  hold.Set();
  later.join();
  win::DWORD worker_id = 0;
  FnCmd last([&] {
    worker_id = win::GetCurrentThreadId();
    return 0;
  });
  worker.Sync(&last);
  EXPECT_EQ(saw_done.load(), 2);
  EXPECT_TRUE(record_.held_open.load());
  EXPECT_FALSE(record_.taken_after_return.load());
  EXPECT_EQ(record_.runs.load(), 1);
  EXPECT_EQ(record_.thread.load(), worker_id);
  worker.Stop();
}

TEST_F(CmdTailTest, StopWaitsForAPendingTailAndDropsWhatWasQueuedBehindIt) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  win::Event hold(true, false);
  record_.hold = &hold;
  TailCmd cmd(3);
  EXPECT_EQ(worker.Sync(&cmd), 3);
  record_.caller_back.store(true);
  ASSERT_EQ(record_.entered.Wait(kHeldMs), win::WAIT_OBJECT_0);
  std::atomic<bool> behind_ran{false};
  int behind_result = -1;
  std::thread behind([&] {
    FnCmd queued([&] {
      behind_ran.store(true);
      return 9;
    });
    behind_result = worker.Sync(&queued);
  });
  ASSERT_TRUE(net_test::WaitUntil([&] { return worker.QueuedForTest() == 1; }));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hold.Set();
  });
  EXPECT_TRUE(worker.Stop());
  // Stop returns once the worker is done, the tail with it.
  EXPECT_TRUE(record_.done.load());
  EXPECT_TRUE(record_.held_open.load());
  behind.join();
  opener.join();
  EXPECT_EQ(behind_result, 0);
  EXPECT_FALSE(behind_ran.load());
  EXPECT_EQ(record_.runs.load(), 1);
}

TEST_F(CmdTailTest, InlineAndWindowCallsReturnAfterTheTailAndAQueuedCommandIsDeletedFirst) {
  CCmdThread worker(nullptr);
  ASSERT_TRUE(worker.Start());
  // On the worker itself the caller is the worker: the tail runs first.
  bool done_at_return = false;
  FnCmd outer([&] {
    TailCmd inner(5);
    const int result = worker.Sync(&inner);
    done_at_return = record_.done.load();
    return result;
  });
  EXPECT_EQ(worker.Sync(&outer), 5);
  EXPECT_TRUE(done_at_return);

  // A queued command is the worker's: deleted, then its tail runs.
  record_.done.store(false);
  const int deleted = record_.deleted.load();
  ASSERT_NE(worker.Async(new TailCmd(0), 1), 0);
  ASSERT_TRUE(net_test::WaitUntil([&] { return record_.done.load(); }));
  EXPECT_EQ(record_.deleted_at_tail.load(), deleted + 1);
  worker.Stop();

  // A window's sender waits for the reply, which comes after the tail.
  CCmdExecutor window;
  win::Event ready(true, false);
  win::Thread pump;
  pump.Start([&]() -> uint32_t {
    if (!window.Start(CCmdExecutor::WINDOW_MODE, nullptr)) return 1;
    ready.Set();
    win::MSG msg;
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    window.Close();
    return 0;
  });
  ASSERT_EQ(ready.Wait(kHeldMs), win::WAIT_OBJECT_0);
  record_.done.store(false);
  TailCmd sent(6);
  EXPECT_EQ(window.SyncExeCmd(&sent), 6);
  EXPECT_TRUE(record_.done.load());
  EXPECT_EQ(record_.thread.load(), pump.Id());
  win::PostThreadMessage(pump.Id(), win::WM_QUIT, 0, 0);
  pump.Join(win::INFINITE);
}

}  // namespace
