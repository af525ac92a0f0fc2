// Kernel instances: the two delivery modes, commands and messages on them,
// the event thread's posted items, and an instance whose event thread could
// not be set up.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/net/cmd_executor_internal.h"
#include "base/net/dm_dns.h"
#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "base/net/dm_timer.h"
#include "base/net/event_thread_internal.h"
#include "base/net/kernel_internal.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"

using net_test::FnCmd;
using net_test::LogCapture;
using net_test::WaitUntil;

namespace {

// What the connect and listener calls return when they fail, where the timer and resolution calls
// return 0.
constexpr unsigned int kFailed = 0xFFFFFFFFu;

// What the message procedures of these tests saw.
struct MessageLog {
  std::mutex mutex;
  std::vector<unsigned int> messages;
  std::vector<win::DWORD> threads;
};
// Global because a message procedure gets no user argument. It keeps its content from test to
// test, so a test that counts messages clears it first.
MessageLog g_messages;

// The sum shows that all three arguments arrived: 10, 20 and 30 give 60.
int RecordingProc(unsigned int msg, unsigned int wparam, int32_t lparam) {
  std::lock_guard<std::mutex> lock(g_messages.mutex);
  g_messages.messages.push_back(msg);
  g_messages.threads.push_back(win::GetCurrentThreadId());
  return static_cast<int>(msg + wparam) + lparam;
}

// A copy taken under the lock, since the delivery thread may still be adding.
std::vector<unsigned int> Messages() {
  std::lock_guard<std::mutex> lock(g_messages.mutex);
  return g_messages.messages;
}

TEST(Kernel, ThreadModeRunsCommandsOnItsOwnDeliveryThread) {
  LogCapture capture;
  void* kernel = qor_base::DMInitKernel(capture.log(), 0);
  ASSERT_NE(kernel, nullptr);
  win::DWORD ran_on = 0;
  FnCmd cmd([&] {
    ran_on = win::GetCurrentThreadId();
    return 31;
  });
  EXPECT_EQ(qor_base::DMSyncCommand(kernel, &cmd), 31);
  EXPECT_NE(ran_on, 0u);
  EXPECT_NE(ran_on, win::GetCurrentThreadId());
  std::atomic<int> deleted{0};
  std::atomic<win::DWORD> async_on{0};
  EXPECT_NE(net_test::PostTo(
                kernel,
                [&] {
                  async_on = win::GetCurrentThreadId();
                  return 0;
                },
                1, &deleted),
            0);
  // The command is deleted after it has run, so once the count is 1, async_on has been set.
  ASSERT_TRUE(WaitUntil([&] { return deleted.load() == 1; }));
  EXPECT_EQ(async_on.load(), ran_on);
  EXPECT_EQ(qor_base::DMKernelLoopOnce(kernel, 1000), 0) << "only from the delivery thread";
  qor_base::DMUninitKernel(kernel);
  // Looked up without waiting: the delivery thread has to have ended by the time DMUninitKernel
  // returns.
  EXPECT_TRUE(capture.Has("thread ThreadBaseLoop exited"));
}

TEST(Kernel, WindowModeRunsOnTheCallerWhenItPumps) {
  void* kernel = qor_base::DMInitKernel(nullptr, 1);
  ASSERT_NE(kernel, nullptr);
  // Needs no lock, because in this mode both commands run on the test's own thread.
  std::vector<int> order;
  FnCmd sync([&] {
    order.push_back(1);
    return 4;
  });
  EXPECT_EQ(qor_base::DMSyncCommand(kernel, &sync), 4);
  EXPECT_EQ(order, std::vector<int>{1}) << "at once, inside the call";
  std::atomic<int> deleted{0};
  EXPECT_NE(net_test::PostTo(
                kernel,
                [&] {
                  order.push_back(2);
                  return 0;
                },
                0, &deleted),
            0);
  EXPECT_EQ(order.size(), 1u) << "not before the thread pumps";
  EXPECT_EQ(qor_base::DMKernelLoopOnce(kernel, 10000), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(qor_base::DMKernelLoopOnce(kernel, 20), 0);
  qor_base::DMUninitKernel(kernel);
}

TEST(Kernel, MessagesGoToTheProcedureAndAnUnknownPriorityIsNormal) {
  {
    // Entries of an earlier test would upset the exact counts below.
    std::lock_guard<std::mutex> lock(g_messages.mutex);
    g_messages.messages.clear();
    g_messages.threads.clear();
  }
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  EXPECT_EQ(qor_base::DMSendMessage(kernel, 10, 20, 30), 0) << "the default procedure";
  EXPECT_EQ(qor_base::DMSetMsgProcFunc(kernel, &RecordingProc), 1);
  EXPECT_EQ(qor_base::DMSendMessage(kernel, 10, 20, 30), 60);
  {
    std::lock_guard<std::mutex> lock(g_messages.mutex);
    // Two messages were sent but one is recorded: the first went to the default procedure, which
    // records nothing.
    ASSERT_EQ(g_messages.threads.size(), 1u);
    EXPECT_NE(g_messages.threads[0], win::GetCurrentThreadId());
  }
  win::Event open(true, false);
  // With delivery held, all three messages are queued before one can run; otherwise they might run
  // as they came and the priorities would not show.
  net_test::HoldDelivery(kernel, open);
  // The last argument is the priority, and the message numbers are the expected places. They are
  // posted as 2 (low), 1 (priority 7, taken as normal) and 0 (high), so posting order alone would
  // give 2, 1, 0. The 10 in front of the expected list is the earlier sent message.
  EXPECT_NE(qor_base::DMPostMessage(kernel, 2, 0, 0, 2), 0);
  EXPECT_NE(qor_base::DMPostMessage(kernel, 1, 0, 0, 7), 0);
  EXPECT_NE(qor_base::DMPostMessage(kernel, 0, 0, 0, 0), 0);
  open.Set();
  ASSERT_TRUE(WaitUntil([] { return Messages().size() == 4; }));
  EXPECT_EQ(Messages(), (std::vector<unsigned int>{10, 0, 1, 2})) << "high, then normal, then low";
  // A null procedure brings the default one back, so the same message gives 0 again and not 60.
  EXPECT_EQ(qor_base::DMSetMsgProcFunc(kernel, nullptr), 1);
  EXPECT_EQ(qor_base::DMSendMessage(kernel, 10, 20, 30), 0);
  qor_base::DMUninitKernel(kernel);
}

TEST(Kernel, UninitDropsQueuedCommandsAndReleasesAWaitingCaller) {
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  win::Event open(true, false);
  std::atomic<int> deleted{0}, ran{0};
  net_test::HoldDelivery(kernel, open);
  for (int i = 0; i < 5; ++i)
    net_test::PostTo(
        kernel, [&] { return ++ran; }, 1, &deleted);
  // Written by the caller thread and read only after its join.
  int sync_result = -1;
  std::thread caller([&] { sync_result = qor_base::DMSendMessage(kernel, 1, 2, 3); });
  qor_base::CCmdThread* worker = qor_base::WorkerOf(qor_base::Kernel(kernel)->executor);
  // Six is the five posted commands and the message sent by the caller thread, so that caller is
  // already queued when the instance ends. The command holding delivery is running and not
  // counted.
  ASSERT_TRUE(WaitUntil([&] { return worker->QueuedForTest() == 6; }));
  // Opens the gate once Uninit has stopped the executor's intake.
  std::thread opener([&] {
    // Opened any earlier, the gate would let the queued commands run, and ran would not stay 0. It
    // takes another thread because this one is inside DMUninitKernel when the state changes.
    WaitUntil([&] { return worker->StateForTest() == qor_base::CCmdThread::kStopping; });
    open.Set();
  });
  qor_base::DMUninitKernel(kernel);
  caller.join();
  opener.join();
  EXPECT_EQ(ran.load(), 0);
  // All five posted commands are deleted though none ran, and the synchronous caller comes back
  // with 0 in place of a result.
  EXPECT_EQ(deleted.load(), 5);
  EXPECT_EQ(sync_result, 0);
}

// An instance whose event thread does not stop within the wait (held inside
// a posted item) is left with it: when the item returns, what the loop still
// runs (a listener's close, queued behind it) touches nothing freed (under
// ASan a use of a freed instance ends the program).
TEST(Kernel, AnUninitThatLetsItsEventThreadGoFreesNothingTheThreadStillUses) {
  void* handle = qor_base::DMInitKernel(nullptr, 0);
  qor_base::CDMEvent* kernel = qor_base::Kernel(handle);
  // The let-go thread leaves the holder after this test has ended: the
  // holder outlives it, so that no later test's stack is what it reads.
  static auto* holds = new std::vector<std::unique_ptr<net_test::ThreadHold>>;
  // Held by pointer, so that growth of the vector, should the test be repeated in one process,
  // does not move a hold that an earlier let-go thread may still read.
  holds->push_back(std::make_unique<net_test::ThreadHold>());
  net_test::ThreadHold& hold = *holds->back();
  // A lambda without captures turns into the plain function pointer Post takes; the hold travels
  // as the user argument.
  ASSERT_EQ(kernel->event_thread->Post(
                [](int, void* a) { static_cast<net_test::ThreadHold*>(a)->Enter(); }, 0, &hold),
            0);
  // Opens the hold before failing, so that an item which starts late does not stay blocked.
  if (!hold.Entered()) {
    hold.Open();
    FAIL() << "the event thread never ran the holding item";
  }
  // The event thread is already inside the hold, so the close cannot be carried out yet and is
  // still queued when the instance ends.
  const unsigned int listener = qor_base::DMCreateListener(
      handle, 0, [](unsigned int, unsigned int, void*) {}, nullptr, nullptr);
  EXPECT_NE(listener, kFailed);
  EXPECT_TRUE(qor_base::DMCloseSocket(handle, listener)) << "its close waits behind the holder";

  const auto before = std::chrono::steady_clock::now();
  qor_base::DMUninitKernel(handle);
  // Taking at least the full stop wait shows that the thread did not end in time and was let go; a
  // quicker return would mean the case was not reached.
  EXPECT_GE(std::chrono::steady_clock::now() - before,
            std::chrono::milliseconds(qor_base::CEventThread::kStopWaitMs));
  // Only after DMUninitKernel has returned may the thread go on, so that all it still does falls
  // after the end of the instance.
  hold.Open();
  // The let-go thread's last steps: the close behind the holder and its
  // loop's end.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

TEST(Kernel, ANullConfigurationMakesNothingAndTheModeComesFromTheConfiguration) {
  EXPECT_EQ(qor_base::DMInitKernelConfig(nullptr, nullptr), nullptr);
  qor_base::dmkernel_config config{1, 1, 4};  // the IOCP wishes are Windows'
  void* kernel = qor_base::DMInitKernelConfig(nullptr, &config);
  ASSERT_NE(kernel, nullptr);
  win::DWORD ran_on = 0;
  FnCmd cmd([&] {
    ran_on = win::GetCurrentThreadId();
    return 1;
  });
  EXPECT_EQ(qor_base::DMSyncCommand(kernel, &cmd), 1);
  EXPECT_EQ(ran_on, win::GetCurrentThreadId()) << "window mode delivers on the caller";
  int timer = qor_base::DMCreateTimer(
      kernel, [](int, void*) {}, nullptr, 1000, 0);
  // The first timer's id. It shows a working event thread, because the same call gives 0 when the
  // set-up has failed, as in the next test.
  EXPECT_EQ(timer, 1) << "the event thread runs";
  qor_base::DMUninitKernel(kernel);
}

// Each failing set-up step: its text, and an instance that still runs
// commands while its socket, timer and resolution calls fail.
TEST(Kernel, AFailedEventThreadSetUpLeavesCommandsWorkingAndSocketsRefused) {
  const struct {
    int step;
    const char* text;
  } cases[] = {
      {1, "fail to setting up libevent"},
      {2, "fail to create event config"},
      {3, "fail to create event base"},
      {4, "fail to create event"},
  };
  // Each step gets a log and an instance of its own, so a text left by one case cannot satisfy the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture capture;
    // Has to come before DMInitKernel, since the set-up it makes fail runs inside that call. The
    // text is in the log by the time the call returns, so it is checked without waiting.
    qor_base::CEventThread::FailSetUpStepForTest(c.step);
    void* kernel = qor_base::DMInitKernel(capture.log(), 0);
    ASSERT_NE(kernel, nullptr);
    EXPECT_TRUE(capture.Has(c.text));
    FnCmd cmd([] { return 8; });
    // Commands run on the delivery thread, which does not depend on the event thread.
    EXPECT_EQ(qor_base::DMSyncCommand(kernel, &cmd), 8);
    // From here each call must report failure in its own way: 0 for timers and resolution, kFailed
    // for a connect or a listener, false for the rest.
    EXPECT_EQ(qor_base::DMCreateTimer(
                  kernel, [](int, void*) {}, nullptr, 10, 1),
              0);
    EXPECT_EQ(qor_base::DMActiveTimer(kernel, 1, 1), 0);
    EXPECT_EQ(qor_base::DMSocketConnect(kernel, "127.0.0.1", 9, nullptr, nullptr, nullptr), kFailed);
    EXPECT_EQ(qor_base::DMCreateListener(kernel, 0, nullptr, nullptr, nullptr), kFailed);
    EXPECT_FALSE(qor_base::DMCreateConnection(kernel, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(qor_base::DMSend(kernel, 1, 0, "x", 1));
    EXPECT_FALSE(qor_base::DMCloseSocket(kernel, 1));
    EXPECT_EQ(qor_base::DMDnsAddrinfoRequest(kernel, "127.0.0.1", "80", nullptr, nullptr), 0);
    EXPECT_FALSE(qor_base::DMDnsUseNameServerForTest(kernel, "127.0.0.1:53"));
    qor_base::DMUninitKernel(kernel);
  }
}

// Posted items run on the event thread in the order they were posted.
struct PostTrace {
  std::mutex mutex;
  std::vector<intptr_t> items;
  std::vector<bool> on_event_thread;
  // Lets the recording item ask whether it runs on the event thread; set before the first post.
  qor_base::CEventThread* thread = nullptr;
};

TEST(EventThread, PostedItemsRunOnTheEventThreadInPostingOrder) {
  LogCapture capture;
  qor_base::CEventThread thread(capture.log());
  ASSERT_TRUE(thread.SetUp());
  PostTrace trace;
  trace.thread = &thread;
  auto record = [](int arg, void* p) {
    auto* t = static_cast<PostTrace*>(p);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->items.push_back(arg);
    t->on_event_thread.push_back(t->thread->IsEventThread());
  };
  // A refused item is not kept for later: were it run after Start, a second 0 would upset the
  // sequence checked below.
  EXPECT_EQ(thread.Post(record, 0, &trace), -1) << "before the thread runs";
  ASSERT_TRUE(thread.Start());
  // Two threads post at once, this one 0 to 499 and the other 1000 to 1499. How the two mix is
  // left open; only the order within each is checked.
  std::thread other([&] {
    for (int i = 0; i < 500; ++i) thread.Post(record, 1000 + i, &trace);
  });
  for (int i = 0; i < 500; ++i) EXPECT_EQ(thread.Post(record, i, &trace), 0);
  other.join();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(trace.mutex);
    return trace.items.size() == 1000;
  }));
  // With the event thread stopped, the trace is read below without its lock.
  thread.Stop();
  EXPECT_EQ(thread.Post(record, 0, &trace), -1) << "after Stop";
  std::vector<intptr_t> mine, theirs;
  // Splits the items by their poster: 3 belongs at place 3 of mine, 1003 at place 3 of theirs. As
  // there are 1000 items in all, matching every place also shows that none was lost or run twice.
  for (intptr_t v : trace.items) (v < 1000 ? mine : theirs).push_back(v);
  for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], static_cast<intptr_t>(i));
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(theirs[i], static_cast<intptr_t>(1000 + i));
  for (bool on : trace.on_event_thread) EXPECT_TRUE(on);
  // Written by the event thread as its loop ends, so it is in the log once Stop has returned.
  EXPECT_TRUE(capture.Has("event_base_dispatch finished. now clear queue..."));
}

}  // namespace
