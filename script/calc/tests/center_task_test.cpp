// Tasks on the real thread pool with a recording client: the notices of
// every ending in order with one Release, the queue's order, ids across the
// wrap, waiting tasks woken pass by pass, synchronous tasks and the default
// client.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "center_support.h"
#include "platform/win/event.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"

namespace {

using qor_calculate::CalculateCenter;
using qor_calculate::CenterTestAccess;
using qor_calculate::Task;
using qor_script_test::Eventually;
using qor_script_test::MakeTask;
using qor_script_test::RecordingClient;
using Notices = std::vector<std::string>;

// Runs closures as tasks on the one shared centre, each with a client that records what it is
// told, and compares the record with an exact list. The fixture initialises the centre before each
// test and shuts it down afterwards, when no task may be left. Passes of queued tasks run on pool
// threads, so the tests steer them with events and a dispatch gate and wait by polling. A client's
// notices are compared only after its Release has been seen or after RunSync has returned.
CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

class CenterTaskTest : public ::testing::Test {
 protected:
  // Init gets no factory, which the last test relies on when it expects t.factory() to be null.
  void SetUp() override { ASSERT_TRUE(Center()->Init(nullptr)); }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, perhaps with the gate still closed, so it is
    // detached and opened here again before UnInit.
    CenterTestAccess::SetDispatchGate(nullptr);
    gate_.Set();  // lets go of pool items still waiting on it
    Center()->UnInit();
    EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
  }
  // The manual gate: pool items wait until Open.
  void CloseGate() {
    // Reset comes first because the gate stays signalled after an earlier OpenGate. If it were
    // installed while still set, an item could slip through before the test has acted on its
    // queued task.
    gate_.Reset();
    CenterTestAccess::SetDispatchGate(&gate_);
  }
  void OpenGate() {
    // Detaching first means that items dispatched from now on no longer look at the gate; the Set
    // then frees those already waiting on it.
    CenterTestAccess::SetDispatchGate(nullptr);
    gate_.Set();
  }

  // Manual reset, so a single Set lets every waiting item go and the gate stays open until
  // CloseGate.
  win::Event gate_{true, false};
};

// Each case gets a fresh client and task. The task is queued behind a closed gate, so a cancel
// meant for the queued state cannot race with its start.
TEST_F(CenterTaskTest, EveryEndingGivesItsNoticesInOrderThenOneRelease) {
  struct Case {
    const char* name;
    // What the task does; started is set when it runs.
    std::function<Task::Result(Task&)> run;
    // What the test does to it once it is queued (before the gate opens) and
    // once it is running.
    bool cancel_queued;
    // Works only with a closure that sets started: the test waits for that event before it
    // cancels, and fails after 10 s without it.
    bool cancel_running;
    Notices expected;
  };
  win::Event started(true, false);
  // RunBegin is noted before started is set, so the cancel cannot come ahead of it in the record.
  // The wait for the cancel is bounded: if none arrived, the task would end as a success and the
  // comparison would fail instead of hanging.
  auto wait_for_cancel = [&](Task& t) {
    t.client()->RunBegin(t.id());
    started.Set();
    Eventually([&t] { return t.IsCancelled(); });
    return Task::kSucceeded;  // cancelled all the same: RunEnd says false
  };
  const std::vector<Case> cases = {
      {"success",
       [&](Task& t) {
         t.client()->CompileBegin(t.id(), nullptr);
         t.client()->CompileEnd(t.id(), true);
         t.client()->RunBegin(t.id());
         t.client()->Print(t.id(), "x");
         return Task::kSucceeded;
       },
       false,
       false,
       {"CompileBegin", "CompileEnd:1", "RunBegin", "Print:x", "RunEnd:1", "Release"}},
      {"compile failure",
       [&](Task& t) {
         t.client()->CompileBegin(t.id(), "a.txt");
         t.client()->Output(t.id(), "语法错误", 3, 4);
         t.client()->CompileEnd(t.id(), false);
         return Task::kFailed;
       },
       false,
       false,
       {"CompileBegin", "Output:语法错误@3,4", "CompileEnd:0", "RunEnd:0", "Release"}},
      {"run failure",
       [&](Task& t) {
         t.client()->RunBegin(t.id());
         return Task::kFailed;
       },
       false,
       false,
       {"RunBegin", "RunEnd:0", "Release"}},
      {"cancelled while queued",
       [&](Task&) { return Task::kSucceeded; },
       true,
       false,
       {"RunEnd:0", "Release"}},
      {"cancelled while running", wait_for_cancel, false, true, {"RunBegin", "RunEnd:0", "Release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The event is manual reset and shared by the cases, so a signal left by an earlier one would
    // let the cancel go out too soon.
    started.Reset();
    RecordingClient client;
    std::atomic<int> destroyed{0};
    std::atomic<int> runs{0};
    // -1 tells a Release that never came from one that came while the task still existed, which
    // would store 0.
    int destroyed_at_release = -1;
    client.OnRelease([&] { destroyed_at_release = destroyed; });
    CloseGate();
    const unsigned id = Center()->RunAsync(MakeTask(
                                               [&](Task& t) {
                                                 // Counted in the wrapper, outside the case's own
                                                 // closure, so a count of 0 proves that a task
                                                 // cancelled in the queue was never entered.
                                                 ++runs;
                                                 return c.run(t);
                                               },
                                               &destroyed),
                                           &client);
    ASSERT_NE(id, 0u);
    if (c.cancel_queued) {
      EXPECT_TRUE(Center()->Cancel(id));
    }
    OpenGate();
    if (c.cancel_running) {
      ASSERT_EQ(started.Wait(10000), win::WAIT_OBJECT_0);
      EXPECT_TRUE(Center()->Cancel(id));
    }
    ASSERT_TRUE(client.WaitReleased());
    EXPECT_EQ(client.Notices(), c.expected);
    EXPECT_EQ(runs.load(), c.cancel_queued ? 0 : 1);
    EXPECT_EQ(destroyed_at_release, 1) << "the task goes before its client's Release";
    // Release is signalled from inside the client's call, when the centre may still count the
    // task, so the count is polled rather than read once.
    EXPECT_TRUE(Eventually([] { return CenterTestAccess::LiveCount() == 0; }));
    EXPECT_FALSE(Center()->Cancel(id)) << "a finished id";
    EXPECT_EQ(client.Releases(), 1);
    const std::vector<unsigned> ids = client.Ids();
    // The last entry is left out because Release carries no id and is recorded with 0.
    for (size_t i = 0; i + 1 < ids.size(); ++i) EXPECT_EQ(ids[i], id);
    // This holds for the task cancelled while queued too: Cancel is called on the test's thread,
    // yet RunEnd and Release arrive on another.
    for (win::DWORD thread : client.Threads())
      EXPECT_NE(thread, win::GetCurrentThreadId()) << "on the pool";
  }
  EXPECT_FALSE(Center()->Cancel(0));
  EXPECT_FALSE(Center()->Cancel(CalculateCenter::kMaxTaskId));
}

TEST_F(CenterTaskTest, QueuedTasksStartOldestFirst) {
  // Auto reset: each Set lets one pool item through, and whichever item that is, the task it
  // starts must be the oldest one queued.
  win::Event one_at_a_time(false, false);
  CenterTestAccess::SetDispatchGate(&one_at_a_time);
  std::mutex mutex;
  std::vector<unsigned> started;
  std::vector<unsigned> queued;
  RecordingClient clients[6];
  for (RecordingClient& client : clients) {
    queued.push_back(Center()->RunAsync(MakeTask([&](Task& t) {
                                          std::lock_guard<std::mutex> hold(mutex);
                                          started.push_back(t.id());
                                          return Task::kSucceeded;
                                        }),
                                        &client));
  }
  for (size_t n = 1; n <= queued.size(); ++n) {
    one_at_a_time.Set();
    // The next Set must wait until this start is seen. Two Sets with no waiter released in between
    // would merge into one signal, and two tasks running together could record themselves in
    // either order.
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard<std::mutex> hold(mutex);
      return started.size() == n;
    }));
  }
  // The event is local to this test, so the centre must drop its pointer before the body returns.
  CenterTestAccess::SetDispatchGate(nullptr);
  EXPECT_EQ(started, queued);
  for (RecordingClient& client : clients) EXPECT_TRUE(client.WaitReleased());
}

TEST_F(CenterTaskTest, IdsStayPositiveInt32sAcrossTheWrapAndSkipLiveOnes) {
  // A task that answers kWaiting stays alive and keeps its id taken until it is cancelled.
  auto waiting = [](Task&) { return Task::kWaiting; };
  CenterTestAccess::SetLastId(0);
  RecordingClient live_client;
  const unsigned live = Center()->RunAsync(MakeTask(waiting), &live_client);
  EXPECT_EQ(live, 1u);
  // The next id is the last one plus 1, so the three tasks get 2147483647, then, after the wrap, 2
  // and 3. The wrap passes over 0, which RunAsync returns for a refusal, and over 1, which the
  // waiting task holds.
  CenterTestAccess::SetLastId(CalculateCenter::kMaxTaskId - 1);
  std::vector<unsigned> ids;
  RecordingClient clients[3];
  for (RecordingClient& client : clients)
    ids.push_back(Center()->RunAsync(MakeTask([](Task&) { return Task::kSucceeded; }), &client));
  EXPECT_EQ(ids, (std::vector<unsigned>{CalculateCenter::kMaxTaskId, 2, 3})) << "1 is live: skipped";
  for (unsigned id : ids) EXPECT_GT(static_cast<int32_t>(id), 0);
  EXPECT_EQ(static_cast<int32_t>(CalculateCenter::kMaxTaskId), INT32_MAX);
  for (RecordingClient& client : clients) EXPECT_TRUE(client.WaitReleased());
  EXPECT_TRUE(Center()->Cancel(live));
  EXPECT_TRUE(live_client.WaitReleased());
  // The closure sends no notices itself, so the record shows that the centre supplies RunEnd and
  // Release even for a task that ends out of waiting.
  EXPECT_EQ(live_client.Notices(), (Notices{"RunEnd:0", "Release"}));
}

TEST_F(CenterTaskTest, AWaitingTaskRunsOnePassPerWakeAndNeverTwoAtOnce) {
  std::atomic<int> passes{0};
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  win::Event hold_pass(true, true);  // set: passes do not wait
  win::Event in_pass(true, false);
  RecordingClient client;
  const unsigned id = Center()->RunAsync(MakeTask([&](Task& t) {
                                           // inside goes up on entry and down just before the
                                           // return, so a second pass entering meanwhile would see
                                           // 2 and set the flag for good.
                                           if (++inside > 1) overlapped = true;
                                           ++passes;
                                           t.client()->RunBegin(t.id());
                                           in_pass.Set();
                                           hold_pass.Wait(10000);
                                           t.client()->RunEnd(t.id(), true);
                                           --inside;
                                           return Task::kWaiting;
                                         }),
                                         &client);
  ASSERT_NE(id, 0u);
  // The pass count alone is reached while the pass is still running. Requiring nobody inside and
  // an empty queue as well shows that the pass is over and no other is lined up.
  auto settled = [&](int n) {
    return Eventually([&] { return passes == n && inside == 0 && CenterTestAccess::QueuedCount() == 0; });
  };
  ASSERT_TRUE(settled(1)) << "the first pass runs when it is queued";
  // Leaves time for an unwanted extra pass to show itself before the count is checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passes.load(), 1) << "then it waits";
  EXPECT_TRUE(Center()->Wake(id));
  ASSERT_TRUE(settled(2));

  // Wakes during a pass, from several threads: one pass more after it.
  hold_pass.Reset();
  // Both earlier passes left in_pass set. Without this Reset the wait below would return at once,
  // and the wakes could come before the third pass has begun.
  in_pass.Reset();
  EXPECT_TRUE(Center()->Wake(id));
  ASSERT_EQ(in_pass.Wait(10000), win::WAIT_OBJECT_0);
  std::vector<std::thread> wakers;
  // Pass 3 is held inside while four threads wake the task. The four wakes merge into one further
  // pass, so the total becomes 2 + 1 + 1 = 4 and not 7.
  for (int i = 0; i < 4; ++i) wakers.emplace_back([id] { EXPECT_TRUE(Center()->Wake(id)); });
  for (std::thread& w : wakers) w.join();
  hold_pass.Set();
  ASSERT_TRUE(settled(4));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passes.load(), 4);
  EXPECT_FALSE(overlapped.load());

  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(client.WaitReleased());
  EXPECT_EQ(passes.load(), 4) << "a cancelled waiting task ends without a pass";
  EXPECT_FALSE(Center()->Wake(id));
  const Notices notices = client.Notices();
  ASSERT_GE(notices.size(), 2u);
  // The closure always reports RunEnd with true, so the false one at the end can only come from
  // the centre.
  EXPECT_EQ(Notices(notices.end() - 2, notices.end()), (Notices{"RunEnd:0", "Release"}));
  EXPECT_EQ(notices.size(), 4u * 2 + 2) << "each pass's own RunBegin and RunEnd, then the last";
}

TEST_F(CenterTaskTest, ASynchronousTaskRunsOnTheCallersThreadAndAnotherThreadCancelsIt) {
  RecordingClient done;
  win::DWORD ran_on = 0;
  EXPECT_TRUE(Center()->RunSync(MakeTask([&](Task& t) {
                                  ran_on = win::GetCurrentThreadId();
                                  t.client()->RunBegin(t.id());
                                  return Task::kSucceeded;
                                }),
                                &done));
  EXPECT_EQ(ran_on, win::GetCurrentThreadId());
  EXPECT_EQ(done.Notices(), (Notices{"RunBegin", "RunEnd:1", "Release"}));
  EXPECT_EQ(done.Ids()[0], done.Ids()[1]);

  RecordingClient cancelled;
  // RunSync returns only a bool and only when the task is over, so the closure has to publish its
  // id for the other thread to cancel it. 0 means not yet started.
  std::atomic<unsigned> id{0};
  std::thread canceller([&] {
    ASSERT_TRUE(Eventually([&] { return id != 0; }));
    EXPECT_TRUE(Center()->Cancel(id));
  });
  // The closure answers kSucceeded, but a cancelled task counts as failed, so RunSync returns
  // false.
  EXPECT_FALSE(Center()->RunSync(MakeTask([&](Task& t) {
                                   id = t.id();
                                   EXPECT_TRUE(Eventually([&t] { return t.IsCancelled(); }));
                                   return Task::kSucceeded;
                                 }),
                                 &cancelled));
  canceller.join();
  EXPECT_EQ(cancelled.Notices(), (Notices{"RunEnd:0", "Release"}));
}

TEST_F(CenterTaskTest, WithoutAClientATaskGetsTheDefaultOneWhoseTextsGoToTheLog) {
  qor_script_test::ScriptLogCapture log;
  // With no recording client there is no Release to wait for. The test polls the live count
  // instead, and this flag shows that the closure got to its end.
  std::atomic<bool> checked{false};
  const unsigned id = Center()->RunAsync(MakeTask([&](Task& t) {
                                           EXPECT_EQ(t.client(), qor_script::DefaultClient());
                                           EXPECT_EQ(t.factory(), nullptr) << "Init was given none";
                                           t.client()->Print(t.id(), "默认输出");
                                           t.client()->Output(t.id(), "第二行", 2, 5);
                                           // A null text must be accepted by the default client;
                                           // checked is set only after this call has returned.
                                           t.client()->Print(t.id(), nullptr);
                                           checked = true;
                                           return Task::kSucceeded;
                                         }),
                                         nullptr);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([] { return CenterTestAccess::LiveCount() == 0; }));
  EXPECT_TRUE(checked.load());
  EXPECT_TRUE(log.Has("默认输出"));
  EXPECT_TRUE(log.Has("第二行"));
  // A marker text: the default factory must return null without writing to the caller's error.
  std::string error = "unchanged";
  EXPECT_EQ(qor_script::DefaultFactory()->CreateIndicator("", "MA(C,5)", error), nullptr);
  EXPECT_EQ(error, "unchanged");
  EXPECT_EQ(qor_script::DefaultFactory()->FindIndicator("MA"), nullptr);
}

}  // namespace
