// The cancel of a proxy from another thread or the UI thread: a send waiting
// for the UI thread returns at once, its Value untouched, and its command never runs;
// a command already running finishes, but its result is dropped; the UI
// thread's own pumping wait ends on the cancel too.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/command/scheduler_internal.h"
#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "core/tests/test_object.h"
#include "platform/win/event.h"

namespace {

using cmd_system::CmdInvokeProxy;
using qor_core_test::SchedulerUiThread;
using qor_core_test::TestObject;
using qor_value::Value;

class ProxyCancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SchedulerUiThread();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &target_, "cancel_target"));
  }
  void TearDown() override {
    SchedulerUiThread()->Unblock();
    target_.ReleaseBlock();
    Drain();
    obj_system::ObjectManager::GetInstance()->DelNode(&target_);
  }
  // Waits from this thread until everything queued before has run.
  void Drain() {
    CmdInvokeProxy proxy(nullptr);
    Value seen;
    ASSERT_TRUE(proxy.SendCommand(&target_, "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  std::vector<std::string> CallsBut(const char* skipped) {
    std::vector<std::string> out;
    for (const std::string& c : target_.Calls())
      if (c != skipped) out.push_back(c);
    return out;
  }

  TestObject target_{"CTestObject"};
};

TEST_F(ProxyCancelTest, AWaitingSendEndsOnCancelWritingNothingAndItsCommandNeverRuns) {
  // Addressed by path and by object; without a time-out and with a long one;
  // cancelled from another thread while the UI thread is busy, or by the UI
  // thread itself, which goes on at once to the queued command (before the
  // waiting thread has woken).
  struct Case {
    const char* name;
    bool by_path;
    unsigned long timeout_ms;
    bool on_ui;
  };
  const Case cases[] = {
      {"path, no time-out", true, CmdInvokeProxy::kInfinite, false},
      {"object, no time-out", false, CmdInvokeProxy::kInfinite, false},
      {"object, 60 s", false, 60000, false},
      {"object, no time-out, cancelled on the UI thread", false, CmdInvokeProxy::kInfinite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target_.ClearCalls();
    CmdInvokeProxy proxy(nullptr);
    win::Event go(true, false);
    if (c.on_ui) {
      SchedulerUiThread()->Post([&] {
        go.Wait(win::INFINITE);
        proxy.Cancel();
      });
    } else {
      SchedulerUiThread()->Block();
    }
    Value result("untouched");
    std::vector<Value> values{Value("late")};
    std::vector<Value*> params{&values[0]};
    win::Event sending(true, false);
    auto sent = std::async(std::launch::async, [&] {
      sending.Set();
      return c.by_path ? proxy.SendCommand("@", "cancel_target", "OnInvoke_Echo", &params, &result,
                                           c.timeout_ms)
                       : proxy.SendCommand(&target_, "OnInvoke_Echo", &params, &result, c.timeout_ms);
    });
    sending.Wait(win::INFINITE);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(proxy.IsCancelled());
    if (c.on_ui) {
      go.Set();
    } else {
      std::thread([&] { proxy.Cancel(); }).join();
    }
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(sent.get());
    EXPECT_TRUE(proxy.IsCancelled());
    EXPECT_STREQ(result.Str(), "untouched");
    SchedulerUiThread()->Unblock();
    Drain();
    EXPECT_TRUE(CallsBut("Seen").empty()) << "the marked entry never ran";
    EXPECT_STREQ(result.Str(), "untouched");
    EXPECT_FALSE(proxy.SendCommand(&target_, "OnInvoke_Echo", &params, &result, 1000))
        << "later sends fail at once";
    EXPECT_STREQ(result.Str(), "untouched");
  }
}

TEST_F(ProxyCancelTest, ACommandRunningWhenCancelledFinishesButItsResultIsDropped) {
  CmdInvokeProxy proxy(nullptr);
  Value result("untouched");
  auto sent = std::async(std::launch::async, [&] {
    return proxy.SendCommand(&target_, "OnInvoke_Block", nullptr, &result, CmdInvokeProxy::kInfinite);
  });
  ASSERT_EQ(target_.Blocked().Wait(10000), win::WAIT_OBJECT_0);
  proxy.Cancel();
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(sent.get());
  target_.ReleaseBlock();
  Drain();
  EXPECT_EQ(CallsBut("Seen"), std::vector<std::string>{"Block"});
  EXPECT_STREQ(result.Str(), "untouched") << "\"unblocked\" stayed in the scheduler's entry";
}

TEST_F(ProxyCancelTest, TheUiThreadsPumpingWaitEndsOnTheCancelEventAndStillDispatches) {
  win::Event never(true, false);
  win::Event cancel(true, false);
  win::Event dispatched(true, false);
  bool signalled = true;
  win::Event done(true, false);
  SchedulerUiThread()->Post([&] {
    signalled = cmd_system::PumpingWait(&never, win::INFINITE, &cancel);
    done.Set();
  });
  // Posted once the wait above has begun (a message queued before its last
  // GetMessage would not wake it), it runs inside that wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SchedulerUiThread()->Post([&] { dispatched.Set(); });
  EXPECT_EQ(dispatched.Wait(10000), win::WAIT_OBJECT_0);
  EXPECT_EQ(done.Wait(100), win::WAIT_TIMEOUT);
  cancel.Set();
  ASSERT_EQ(done.Wait(win::INFINITE), win::WAIT_OBJECT_0);
  EXPECT_FALSE(signalled);
}

}  // namespace
