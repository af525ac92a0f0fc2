// The command executor in both modes: queue order and quotas, synchronous
// commands, cancelling, closing, DispatchOne, and the window's messages.
#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "base/net/cmd_executor.h"
#include "base/net/cmd_executor_internal.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

using net_test::FnCmd;
using net_test::Gate;
using net_test::LogCapture;
using net_test::Trace;
using net_test::WaitUntil;

namespace {

// Reaches behind the public interface to the worker thread, for tests that wait on its queue
// length or state, or set its sequence number. They call it only on executors started in
// THREAD_MODE.
qor_base::CCmdThread* Worker(CCmdExecutor& executor) { return qor_base::WorkerOf(executor); }

TEST(CmdExecutor, StartRefusesASecondStartAndUnknownModesAndIdleCallsGiveZero) {
  CCmdExecutor idle;
  FnCmd probe([] { return 5; });
  // The probe would return 5, so a 0 shows that it did not run. It lives on the stack, so a
  // refused AsyncExeCmd must leave it to the caller instead of deleting it as it does a command it
  // accepted.
  EXPECT_EQ(idle.AsyncExeCmd(&probe, CCmdExecutor::PRIORITY_HIGH), 0);
  EXPECT_EQ(idle.SyncExeCmd(&probe), 0);
  EXPECT_EQ(idle.CancelCmd(1), 0);
  EXPECT_EQ(idle.DispatchOne(0), 0);
  EXPECT_FALSE(idle.Close());
  // An unknown mode is refused and leaves the executor unstarted, so mode() still gives -1 below.
  EXPECT_FALSE(idle.Start(2, nullptr));
  EXPECT_EQ(idle.mode(), -1);

  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  EXPECT_FALSE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  EXPECT_FALSE(executor.Start(CCmdExecutor::WINDOW_MODE, nullptr));
  EXPECT_EQ(executor.SyncExeCmd(&probe), 5);
  EXPECT_TRUE(executor.Close());
  EXPECT_FALSE(executor.Close());
  EXPECT_EQ(executor.SyncExeCmd(&probe), 0);
}

TEST(CmdExecutor, TwentyHighCommandsThenTheLowOnesThenTheRestOfTheHighOnes) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  Gate gate;
  Trace trace;
  // Busy with a command of another priority, which does not count against
  // the high one's quota.
  ASSERT_NE(executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_NORMAL), 0);
  // Waits until the worker is inside the gate command, so that all the commands below pile up
  // behind it and the order depends on the queue alone.
  gate.WaitEntered();
  for (int i = 0; i < 25; ++i)
    ASSERT_NE(executor.AsyncExeCmd(trace.Command(i), CCmdExecutor::PRIORITY_HIGH), 0);
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(executor.AsyncExeCmd(trace.Command(100 + i), CCmdExecutor::PRIORITY_LOW), 0);
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return trace.Size() == 28; }));
  std::vector<int> expected;
  // High tags 0 to 19 use up the quota of 20, the three low ones follow because their list still
  // has quota, and only a new pass takes high tags 20 to 24.
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  for (int i = 0; i < 3; ++i) expected.push_back(100 + i);
  for (int i = 20; i < 25; ++i) expected.push_back(i);
  EXPECT_EQ(trace.Tags(), expected);
  executor.Close();
}

TEST(CmdExecutor, ASynchronousCommandOvertakesAHundredQueuedOnes) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  Gate gate;
  Trace trace;
  executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_HIGH);
  gate.WaitEntered();
  // i % 3 spreads the commands over the three priorities, so the synchronous one has to overtake
  // each of them.
  for (int i = 0; i < 100; ++i) executor.AsyncExeCmd(trace.Command(i), i % 3);
  int result = -1;
  // SyncExeCmd blocks until the command is done, and the worker is held until this test opens the
  // gate, so the call needs a thread of its own.
  std::thread caller([&] {
    FnCmd sync([&] {
      trace.Add(-1);
      return 77;
    });
    result = executor.SyncExeCmd(&sync);
  });
  // The 100 posted commands and the synchronous one; the gate command is already running and not
  // counted. Opening the gate any earlier could let posted commands run before the synchronous one
  // arrives.
  ASSERT_TRUE(WaitUntil([&] { return Worker(executor)->QueuedForTest() == 101; }));
  gate.Open();
  caller.join();
  EXPECT_EQ(result, 77);
  ASSERT_TRUE(WaitUntil([&] { return trace.Size() == 101; }));
  // Only the front is checked, since the quotas mix the priorities behind it.
  EXPECT_EQ(trace.Tags().front(), -1);
  executor.Close();
}

TEST(CmdExecutor, SynchronousCommandsFromTheWorkerRunInline) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  win::DWORD outer_thread = 0, inner_thread = 0;
  bool inner_before_return = false;
  FnCmd outer([&] {
    outer_thread = win::GetCurrentThreadId();
    bool ran = false;
    FnCmd inner([&] {
      inner_thread = win::GetCurrentThreadId();
      ran = true;
      return 9;
    });
    // Queued instead of run inline, this would deadlock: the worker would wait for a command that
    // only it can run.
    int got = executor.SyncExeCmd(&inner);
    // Copies the flag straight after the call, to show that inner had run by the time SyncExeCmd
    // returned, not at some later point.
    inner_before_return = ran;
    return got + 1;
  });
  EXPECT_EQ(executor.SyncExeCmd(&outer), 10);
  EXPECT_TRUE(inner_before_return);
  EXPECT_EQ(inner_thread, outer_thread);
  EXPECT_NE(outer_thread, win::GetCurrentThreadId());
  executor.Close();
}

TEST(CmdExecutor, CancelTakesAQueuedCommandOnceAndItNeverRuns) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  Gate gate;
  Trace trace;
  std::atomic<int> deleted{0};
  executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_HIGH);
  gate.WaitEntered();
  int doomed = executor.AsyncExeCmd(trace.Command(1, &deleted), CCmdExecutor::PRIORITY_NORMAL);
  int kept = executor.AsyncExeCmd(trace.Command(2), CCmdExecutor::PRIORITY_NORMAL);
  ASSERT_NE(doomed, 0);
  // Sequence numbers are handed out one after another, and CancelCmd takes them as handles.
  EXPECT_EQ(kept, doomed + 1);
  EXPECT_EQ(executor.CancelCmd(doomed), 1);
  // The worker is still held in the gate, so the cancel itself deleted the command before it
  // returned.
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(executor.CancelCmd(doomed), 0);
  EXPECT_EQ(executor.CancelCmd(12345), 0);
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return trace.Size() == 1; }));
  EXPECT_EQ(trace.Tags(), std::vector<int>{2});
  executor.Close();
}

TEST(CmdExecutor, SequenceNumbersWrapToTheLowestIntThenStartAgainAtOne) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  Gate gate;
  executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_HIGH);
  gate.WaitEntered();
  // Sets the last number used, so the next three commands get INT_MAX, then INT_MIN, then 1. The
  // gate command took its number before this.
  Worker(executor)->SetSequenceForTest(INT_MAX - 1);
  Trace trace;
  EXPECT_EQ(executor.AsyncExeCmd(trace.Command(1), 1), INT_MAX);
  EXPECT_EQ(executor.AsyncExeCmd(trace.Command(2), 1), INT_MIN);
  EXPECT_EQ(executor.AsyncExeCmd(trace.Command(3), 1), 1);
  // A negative number is a valid handle too, so callers must test for failure with 0 and not with
  // a sign check.
  EXPECT_EQ(executor.CancelCmd(INT_MIN), 1);
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return trace.Size() == 2; }));
  EXPECT_EQ(trace.Tags(), (std::vector<int>{1, 3}));
  executor.Close();
}

TEST(CmdExecutor, CloseLetsTheRunningCommandFinishAndReleasesAWaitingCallerWithZero) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  Gate gate;
  Trace trace;
  std::atomic<int> deleted{0};
  executor.AsyncExeCmd(gate.Command(), CCmdExecutor::PRIORITY_HIGH);
  gate.WaitEntered();
  executor.AsyncExeCmd(trace.Command(1, &deleted), CCmdExecutor::PRIORITY_HIGH);
  int result = -1;
  std::thread caller([&] {
    FnCmd sync([&] {
      trace.Add(99);
      return 5;
    });
    result = executor.SyncExeCmd(&sync);
  });
  ASSERT_TRUE(WaitUntil([&] { return Worker(executor)->QueuedForTest() == 2; }));
  // Fetched before Close starts, so the wait below does not go through the executor while another
  // thread is closing it.
  qor_base::CCmdThread* worker = Worker(executor);
  std::thread closer([&] { EXPECT_TRUE(executor.Close()); });
  // The gate may open only once the worker is stopping. Otherwise it could finish the gate command
  // and run the two queued ones before Close takes effect.
  ASSERT_TRUE(WaitUntil([&] { return worker->StateForTest() == qor_base::CCmdThread::kStopping; }));
  gate.Open();
  closer.join();
  caller.join();
  // The waiting caller gets 0, not the command's 5. The posted command is also dropped without
  // running, but still deleted.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(trace.Size(), 0u);
  EXPECT_EQ(deleted.load(), 1);
  FnCmd late([] { return 1; });
  EXPECT_EQ(executor.AsyncExeCmd(&late, 0), 0);
}

std::atomic<int> g_sent_handled{0};

win::LRESULT CountingProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Returns the new count as the reply, so the first send is answered with 1, the value the test
  // expects in answer.
  if (message == win::WM_USER + 7) return ++g_sent_handled;
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

// A command inside a SendMessage to a window of the closing thread: Close
// handles the send while it waits, so the worker ends instead of being
// abandoned blocked in the send.
TEST(CmdExecutor, CloseHandlesWhatTheRunningCommandSendsToTheClosingThread) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &CountingProc;
  wc.lpszClassName = "cmd_executor_close_test";
  ASSERT_NE(win::RegisterClass(&wc), 0);
  win::HWND window =
      win::CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_sent_handled = 0;
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  win::Event entered{true, false};
  std::atomic<win::LRESULT> answer{0};
  executor.AsyncExeCmd(new FnCmd([&] {
                         entered.Set();
                         // Blocks the worker until the thread that created the window handles the
                         // message, which is the thread that will be inside Close.
                         answer = win::SendMessage(window, win::WM_USER + 7, 0, 0);
                         return 0;
                       }),
                       CCmdExecutor::PRIORITY_HIGH);
  // Makes sure the command is already running. If it were still queued, Close would drop it and
  // nothing would be sent.
  ASSERT_EQ(entered.Wait(20000), win::WAIT_OBJECT_0);
  EXPECT_TRUE(executor.Close());
  // Handled during Close, on this thread, which pumps nothing else here.
  EXPECT_EQ(g_sent_handled.load(), 1);
  EXPECT_EQ(answer.load(), 1);
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  win::DestroyWindow(window);
  win::UnregisterClass(wc.lpszClassName, nullptr);
}

TEST(CmdExecutor, DispatchOneRunsOnlyOnTheWorkerAndWaitsThereForACommand) {
  CCmdExecutor executor;
  ASSERT_TRUE(executor.Start(CCmdExecutor::THREAD_MODE, nullptr));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(executor.DispatchOne(60000), 0);
  // Half the timeout asked for: far more than an immediate return needs, yet clearly less than a
  // real wait of 60 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "returned at once";

  Trace trace;
  int empty = -1, queued = -1;
  std::chrono::steady_clock::duration waited{};
  FnCmd pump([&] {
    auto t0 = std::chrono::steady_clock::now();
    // The pump command has already left the queue, so nothing is waiting and the full 100 ms pass
    // before this gives 0.
    empty = executor.DispatchOne(100);
    waited = std::chrono::steady_clock::now() - t0;
    executor.AsyncExeCmd(trace.Command(1), CCmdExecutor::PRIORITY_LOW);
    // Runs the command just queued in a nested call on this same thread, which is why tag 1 is
    // recorded before tag 2.
    queued = executor.DispatchOne(10000);
    trace.Add(2);
    return 0;
  });
  executor.SyncExeCmd(&pump);
  EXPECT_EQ(empty, 0);
  // Asks for 90 ms rather than 100, to leave room for timer rounding.
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(trace.Tags(), (std::vector<int>{1, 2})) << "the queued command ran inside the pump";
  executor.Close();
}

TEST(CmdExecutor, CopiesShareTheWorkerAndTheLastOneClosesIt) {
  Trace trace;
  CCmdExecutor original;
  ASSERT_TRUE(original.Start(CCmdExecutor::THREAD_MODE, nullptr));
  {
    CCmdExecutor copy(original);
    EXPECT_EQ(copy.mode(), CCmdExecutor::THREAD_MODE);
    FnCmd where([] { return static_cast<int>(win::GetCurrentThreadId()); });
    // Equal thread ids show that both objects use one worker.
    EXPECT_EQ(copy.SyncExeCmd(&where), original.SyncExeCmd(&where));
  }
  FnCmd still([] { return 3; });
  EXPECT_EQ(original.SyncExeCmd(&still), 3) << "the copy's end left the worker running";
  CCmdExecutor assigned;
  assigned = original;
  // An explicit Close ends the shared worker for each copy, unlike the destruction of one copy
  // above, so original gets 0 and has nothing left to close.
  EXPECT_TRUE(assigned.Close());
  EXPECT_EQ(original.SyncExeCmd(&still), 0);
  EXPECT_FALSE(original.Close());
}

// --- window mode ---------------------------------------------------------------

// A thread that owns a window-mode executor and pumps its messages until it
// is asked to end.
class WindowThread {
 public:
  // Returns only after the new thread has tried to start the executor, so started() and executor()
  // can be used at once.
  WindowThread(qor_base::QorLog* log = nullptr) {
    thread_.Start([this, log]() -> uint32_t {
      // Has to run on this thread: a window's messages go to the thread that created it, and the
      // loop below is what fetches them.
      started_ = executor_.Start(CCmdExecutor::WINDOW_MODE, log);
      // Set after a failed start as well, or the constructor would wait for good; started_ tells
      // the two cases apart.
      ready_.Set();
      win::MSG msg;
      while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
      // Reached when WM_QUIT makes GetMessage return 0. Closing here keeps the window's end on the
      // thread that owns it.
      executor_.Close();
      return 0;
    });
    ready_.Wait(win::INFINITE);
  }
  ~WindowThread() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    // The thread uses executor_ until it ends, so it must be joined before the members are
    // destroyed.
    thread_.Join(win::INFINITE);
  }
  CCmdExecutor& executor() { return executor_; }
  bool started() const { return started_; }
  win::DWORD id() const { return thread_.Id(); }

 private:
  CCmdExecutor executor_;
  bool started_ = false;
  win::Event ready_{true, false};
  win::Thread thread_;
};

TEST(CmdExecutorWindow, CommandsRunOnThePumpingThreadAndPostedOnesAreDeleted) {
  WindowThread window;
  ASSERT_TRUE(window.started());
  Trace trace;
  std::atomic<int> deleted{0};
  EXPECT_NE(window.executor().AsyncExeCmd(trace.Command(1, &deleted), CCmdExecutor::PRIORITY_LOW), 0);
  FnCmd sync([&] {
    trace.Add(2);
    return 42;
  });
  EXPECT_EQ(window.executor().SyncExeCmd(&sync), 42);
  // Waits for the deletion and not for the trace, because a posted command is deleted after it has
  // run.
  ASSERT_TRUE(WaitUntil([&] { return deleted.load() == 1; }));
  // A sent message may overtake a posted one, as on Windows.
  std::vector<int> tags = trace.Tags();
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<int>{1, 2}));
  for (win::DWORD t : trace.Threads()) EXPECT_EQ(t, window.id());
  EXPECT_EQ(window.executor().CancelCmd(1), 0);
}

TEST(CmdExecutorWindow, InsideACommandSyncRunsInlineAndDispatchOnePumpsTheWindow) {
  WindowThread window;
  CCmdExecutor& executor = window.executor();
  Trace trace;
  // The starting values differ from the expected 5, 0 and 1, so a step that did not run cannot
  // pass for a success.
  int inline_result = 0, on_timeout = -1, with_command = -1;
  FnCmd outer([&] {
    FnCmd inner([&] {
      trace.Add(1);
      return 5;
    });
    inline_result = executor.SyncExeCmd(&inner);
    // Nothing has been posted yet, so this waits out its 20 ms and gives 0; the second call finds
    // the posted command and gives 1.
    on_timeout = executor.DispatchOne(20);
    executor.AsyncExeCmd(trace.Command(2), CCmdExecutor::PRIORITY_NORMAL);
    with_command = executor.DispatchOne(10000);
    trace.Add(3);
    return 0;
  });
  executor.SyncExeCmd(&outer);
  EXPECT_EQ(inline_result, 5);
  EXPECT_EQ(on_timeout, 0);
  EXPECT_EQ(with_command, 1);
  EXPECT_EQ(trace.Tags(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(executor.DispatchOne(0), 0) << "not the window's thread";
}

TEST(CmdExecutorWindow, MessagesCarryIdsAndAnUnknownIdIsLoggedAndIgnored) {
  // Declared before the window thread, so that the log outlives the thread that writes to it.
  LogCapture capture;
  WindowThread window(capture.log());
  CCmdExecutor& executor = window.executor();
  win::HWND hwnd = executor.impl()->window->hwnd();
  // The id travels in the first message parameter: 0x7FFF1234 is the 2147422772 looked for in the
  // log. An id that matches no command must be skipped, and 0 below is treated the same way.
  ASSERT_TRUE(win::PostMessage(hwnd, DMKERNEL_CMD_MSG, 0x7FFF1234, 1));
  ASSERT_TRUE(win::PostMessage(hwnd, DMKERNEL_CMD_MSG, 0, 0));
  // Posted after them, so it runs after them (a sent one could overtake).
  std::atomic<int> deleted{0};
  executor.AsyncExeCmd(new FnCmd([] { return 1; }, &deleted), CCmdExecutor::PRIORITY_NORMAL);
  ASSERT_TRUE(WaitUntil([&] { return deleted.load() == 1; }));
  EXPECT_EQ(capture.Count("dmkernel_cmd_window: unknown command id"), 2);
  EXPECT_TRUE(capture.Has("unknown command id 2147422772 ignored"));
}

TEST(CmdExecutorWindow, CloseDeletesWhatWasPostedButNotDelivered) {
  std::atomic<int> deleted{0};
  Trace trace;
  win::Thread owner;
  owner.Start([&]() -> uint32_t {
    CCmdExecutor executor;
    if (!executor.Start(CCmdExecutor::WINDOW_MODE, nullptr)) return 1;
    // This thread runs no message loop, so the three messages are still undelivered when Close is
    // called, and Close has to delete their commands.
    for (int i = 0; i < 3; ++i)
      executor.AsyncExeCmd(trace.Command(i, &deleted), CCmdExecutor::PRIORITY_NORMAL);
    executor.Close();
    FnCmd late([] { return 1; });
    // The exit code reports the outcome to the test: 0 when the closed executor refuses the
    // command, 2 when it accepts it, and 1 above when the start failed.
    return executor.AsyncExeCmd(&late, 0) == 0 ? 0 : 2;
  });
  ASSERT_TRUE(owner.Join(20000));
  EXPECT_EQ(owner.ExitCode(), 0u);
  EXPECT_EQ(deleted.load(), 3);
  EXPECT_EQ(trace.Size(), 0u);
}

}  // namespace
