// UnInit with tasks that wait for the UI thread: in a synchronous command
// while the UI thread is busy, and in a client's RunEnd while UnInit itself
// runs on the UI thread; and with tasks queued or waiting, which it ends
// without running them. Each returns with no task left, and Init works
// again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "center_support.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "core/tests/test_object.h"
#include "platform/win/event.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/cancel_flag.h"

namespace {

using cmd_system::CmdInvokeProxy;
using qor_calculate::CalculateCenter;
using qor_calculate::CenterTestAccess;
using qor_calculate::Task;
using qor_core_test::SchedulerUiThread;
using qor_core_test::TestObject;
using qor_script_test::Eventually;
using qor_script_test::MakeTask;
using qor_script_test::RecordingClient;
using qor_value::Value;
using Notices = std::vector<std::string>;

CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

class CenterUnInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SchedulerUiThread();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &target_, "uninit_target"));
    ASSERT_TRUE(Center()->Init(nullptr));
  }
  void TearDown() override {
    SchedulerUiThread()->Unblock();
    Drain();
    CenterTestAccess::SetDispatchGate(nullptr);
    Center()->UnInit();
    EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
    obj_system::ObjectManager::GetInstance()->DelNode(&target_);
  }
  // Waits from this thread until the UI thread has run what was queued.
  void Drain() {
    CmdInvokeProxy proxy(nullptr);
    Value seen;
    ASSERT_TRUE(proxy.SendCommand(&target_, "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  bool Called(const std::string& call) {
    for (const std::string& c : target_.Calls())
      if (c == call) return true;
    return false;
  }
  // A task that sends "OnInvoke_Echo" with the text to the target and waits
  // for it without time-out, its proxy linked to the task's cancel.
  std::unique_ptr<Task> SendingTask(const char* text, win::Event* sending, std::string* result_text,
                                    std::atomic<int>* send_result) {
    return MakeTask([this, text, sending, result_text, send_result](Task& t) {
      CmdInvokeProxy proxy(nullptr);
      qor_calculate::ProxyCancelLink link(t.cancel_flag(), proxy);
      Value result("untouched");
      std::vector<Value> values{Value(text)};
      std::vector<Value*> params{&values[0]};
      sending->Set();
      const bool ok =
          proxy.SendCommand(&target_, "OnInvoke_Echo", &params, &result, CmdInvokeProxy::kInfinite);
      *send_result = ok ? 1 : 0;
      *result_text = result.Str();
      return ok ? Task::kSucceeded : Task::kFailed;
    });
  }

  TestObject target_{"CTestObject"};
};

TEST_F(CenterUnInitTest, ATaskWaitingInACommandForTheBusyUiThreadEndsAndInitWorksAgain) {
  SchedulerUiThread()->Block();
  win::Event sending(true, false);
  std::string result_text;
  std::atomic<int> send_result{-1};
  RecordingClient client;
  ASSERT_NE(Center()->RunAsync(SendingTask("late", &sending, &result_text, &send_result), &client), 0u);
  ASSERT_EQ(sending.Wait(10000), win::WAIT_OBJECT_0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // inside SendCommand by now

  Center()->UnInit();
  EXPECT_EQ(CenterTestAccess::LiveCount(), 0u) << "no task left";
  EXPECT_EQ(client.Notices(), (Notices{"RunEnd:0", "Release"}));
  EXPECT_EQ(send_result.load(), 0);
  EXPECT_EQ(result_text, "untouched") << "the cancelled send wrote nothing";
  SchedulerUiThread()->Unblock();
  Drain();
  EXPECT_FALSE(Called("Echo:late")) << "its command never ran";

  ASSERT_TRUE(Center()->Init(nullptr));
  RecordingClient again;
  win::Event sent(true, false);
  ASSERT_NE(Center()->RunAsync(SendingTask("again", &sent, &result_text, &send_result), &again), 0u);
  ASSERT_TRUE(again.WaitReleased());
  EXPECT_EQ(again.Notices(), (Notices{"RunEnd:1", "Release"}));
  EXPECT_EQ(result_text, "again");
  EXPECT_TRUE(Called("Echo:again"));
}

TEST_F(CenterUnInitTest, UnInitOnTheUiThreadHandlesItsMessagesForTasksWaitingThere) {
  // One task waits in a linked command; the other runs until it is
  // cancelled, and its client then sends a command of its own to the UI
  // thread from RunEnd, as the chart's script clients do: that command can
  // only run while UnInit, on the UI thread, waits for the task.
  SchedulerUiThread()->Block();
  win::Event sending(true, false);
  std::string result_text;
  std::atomic<int> send_result{-1};
  RecordingClient waiting_client;
  ASSERT_NE(
      Center()->RunAsync(SendingTask("waiting", &sending, &result_text, &send_result), &waiting_client),
      0u);

  RecordingClient notifying_client;
  std::atomic<bool> notified{false};
  notifying_client.OnRunEnd([this, &notified](unsigned, bool) {
    CmdInvokeProxy proxy(nullptr);
    std::vector<Value> values{Value("notify")};
    std::vector<Value*> params{&values[0]};
    notified = proxy.SendCommand(&target_, "OnInvoke_Echo", &params, nullptr, CmdInvokeProxy::kInfinite);
  });
  win::Event running(true, false);
  ASSERT_NE(Center()->RunAsync(MakeTask([&running](Task& t) {
                                 running.Set();
                                 Eventually([&t] { return t.IsCancelled(); });
                                 return Task::kSucceeded;
                               }),
                               &notifying_client),
            0u);

  ASSERT_EQ(sending.Wait(10000), win::WAIT_OBJECT_0);
  ASSERT_EQ(running.Wait(10000), win::WAIT_OBJECT_0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  win::Event stopped(true, false);
  SchedulerUiThread()->Post([&stopped] {
    Center()->UnInit();
    stopped.Set();
  });
  SchedulerUiThread()->Unblock();
  ASSERT_EQ(stopped.Wait(20000), win::WAIT_OBJECT_0) << "UnInit on the UI thread deadlocked";

  EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
  EXPECT_EQ(notifying_client.Notices(), (Notices{"RunEnd:0", "Release"}));
  EXPECT_TRUE(notified.load()) << "its command ran on the UI thread inside UnInit";
  EXPECT_TRUE(Called("Echo:notify"));
  // The waiting command reached the UI thread before UnInit's cancel or it
  // did not; either way its task ended (cancelled: RunEnd false even when
  // the command ran), and its Value holds an answer only when the command ran.
  Drain();
  const bool ran = Called("Echo:waiting");
  EXPECT_EQ(send_result.load(), ran ? 1 : 0);
  EXPECT_EQ(result_text, ran ? "waiting" : "untouched");
  const Notices notices = waiting_client.Notices();
  ASSERT_EQ(notices.size(), 2u);
  if (!ran) {
    EXPECT_EQ(notices[0], "RunEnd:0");
  }
  EXPECT_EQ(notices[1], "Release");
  for (win::DWORD t : target_.Threads()) EXPECT_EQ(t, SchedulerUiThread()->id());
  ASSERT_TRUE(Center()->Init(nullptr));
}

TEST_F(CenterUnInitTest, QueuedAndWaitingTasksEndOnUnInitsThreadWithoutRunning) {
  RecordingClient waiting_client;
  std::atomic<int> passes{0};
  ASSERT_NE(Center()->RunAsync(MakeTask([&passes](Task&) {
                                 ++passes;
                                 return Task::kWaiting;
                               }),
                               &waiting_client),
            0u);
  // Settled as waiting, not only through its pass: a pass still settling when UnInit comes
  // ends on its pool thread.
  ASSERT_TRUE(Eventually([&] { return passes == 1 && CenterTestAccess::WaitingCount() == 1; }));

  // Pool workers may still be inside the gate's wait after the test body returns, or leaving
  // it while the process exits: the gate is never destroyed, and each case closes it again.
  static win::Event& gate = *new win::Event(true, false);
  gate.Reset();
  CenterTestAccess::SetDispatchGate(&gate);
  RecordingClient queued_clients[3];
  std::atomic<int> ran{0};
  for (RecordingClient& client : queued_clients)
    ASSERT_NE(Center()->RunAsync(MakeTask([&ran](Task&) {
                                   ++ran;
                                   return Task::kSucceeded;
                                 }),
                                 &client),
              0u);
  Center()->UnInit();
  CenterTestAccess::SetDispatchGate(nullptr);
  gate.Set();
  EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(passes.load(), 1);
  for (RecordingClient* client :
       {&waiting_client, &queued_clients[0], &queued_clients[1], &queued_clients[2]}) {
    EXPECT_EQ(client->Notices(), (Notices{"RunEnd:0", "Release"}));
    for (win::DWORD t : client->Threads()) EXPECT_EQ(t, win::GetCurrentThreadId());
  }
  RecordingClient after;
  EXPECT_EQ(Center()->RunAsync(MakeTask([](Task&) { return Task::kSucceeded; }), &after), 0u)
      << "a stopped centre refuses";
  ASSERT_TRUE(Center()->Init(nullptr));
}

}  // namespace
