// Cancelling runs that wait for the UI thread in a call of their object:
// the cancel ends the wait at once and the call never runs; UnInit ends
// every such run and returns, from another thread or from the UI thread
// itself. And many runs at once, cancelled and with their sources changing
// under them (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "center_v2_support.h"
#include "core/command/cmd_invoke_proxy.h"

namespace qor_script_v2_test {
namespace {

using qor_calculate::CenterTestAccess;
using qor_script_test::Eventually;
using qor_value::Value;

bool Has(RecordingClient& client, const std::string& head) {
  for (const std::string& n : client.Notices())
    if (n.rfind(head, 0) == 0) return true;
  return false;
}

class CentreCancelTest : public CentreV2Test {
 protected:
  // Waits from this thread until the UI thread has run what was queued; the
  // object notes the call as "GetPushData".
  void Drain() {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    Value name("drain");
    std::vector<Value*> params{&name};
    ASSERT_TRUE(proxy.SendCommand(&object_, "GetPushData", &params, nullptr, 20000));
  }
  // Runs queued and started, each then waiting for the busy UI thread in its
  // object call.
  void StartWaiting(std::vector<std::unique_ptr<RecordingClient>>* clients, std::vector<unsigned>* ids,
                    size_t count) {
    const std::string name = WriteScript("function f(n) this.LoadBuffer(n); Print('after'); end\n");
    for (size_t i = 0; i < count; ++i) {
      clients->push_back(std::make_unique<RecordingClient>());
      std::vector<Value> args{Value("late" + std::to_string(i))};
      ids->push_back(Center()->RunScriptFunctionAsync_v2("f", &args, name.c_str(), &object_, clients->back().get()));
      ASSERT_NE(ids->back(), 0u);
    }
    for (auto& c : *clients) ASSERT_TRUE(Eventually([&] { return Has(*c, "RunBegin"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // inside their calls by now
  }
  bool CalledLate() {
    for (const std::string& c : object_.Calls())
      if (c.rfind("LoadBuffer:late", 0) == 0) return true;
    return false;
  }
};

TEST_F(CentreCancelTest, ACancelledRunWaitingForTheBusyUiThreadEndsAndItsCallNeverRuns) {
  SchedulerUiThread()->Block();
  std::vector<std::unique_ptr<RecordingClient>> clients;
  std::vector<unsigned> ids;
  StartWaiting(&clients, &ids, 1);
  RecordingClient& client = *clients[0];
  const auto cancelled = std::chrono::steady_clock::now();
  EXPECT_TRUE(Center()->Cancel(ids[0]));
  ASSERT_TRUE(client.WaitReleased(5000)) << "the UI thread is still busy";
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
  const Notices notices = client.Notices();
  ASSERT_GE(notices.size(), 3u);
  EXPECT_NE(notices[notices.size() - 3].find("调用this.LoadBuffer失败：任务已取消"), std::string::npos)
      << notices[notices.size() - 3];
  EXPECT_EQ(notices[notices.size() - 2], "RunEnd:0");
  EXPECT_EQ(notices.back(), "Release");
  EXPECT_FALSE(Has(client, "Print:after"));
  SchedulerUiThread()->Unblock();
  Drain();
  EXPECT_FALSE(CalledLate()) << "the cancelled call never ran";
}

TEST_F(CentreCancelTest, UnInitEndsRunsWaitingForTheUiThreadAndReturns) {
  // From another thread while the UI thread is busy, then from the UI
  // thread itself, which the runs are waiting for: their calls are queued
  // behind the closure that stops the centre.
  for (bool on_ui : {false, true}) {
    SCOPED_TRACE(on_ui ? "on the UI thread" : "while the UI thread is busy");
    object_.Clear();
    std::vector<std::unique_ptr<RecordingClient>> clients;
    std::vector<unsigned> ids;
    if (on_ui) {
      auto entered = std::make_shared<win::Event>(true, false);
      auto ready = std::make_shared<win::Event>(true, false);
      auto stopped = std::make_shared<win::Event>(true, false);
      SchedulerUiThread()->Post([entered, ready, stopped] {
        entered->Set();
        ready->Wait(win::INFINITE);
        Center()->UnInit();
        stopped->Set();
      });
      ASSERT_EQ(entered->Wait(20000), win::WAIT_OBJECT_0);
      StartWaiting(&clients, &ids, 3);
      ready->Set();
      ASSERT_EQ(stopped->Wait(20000), win::WAIT_OBJECT_0) << "UnInit on the UI thread deadlocked";
    } else {
      SchedulerUiThread()->Block();
      StartWaiting(&clients, &ids, 3);
      Center()->UnInit();
      SchedulerUiThread()->Unblock();
    }
    EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
    Drain();
    for (auto& c : clients) {
      EXPECT_EQ(c->Releases(), 1);
      EXPECT_EQ(c->RunEnds(), 1);
      ASSERT_GE(c->Notices().size(), 2u);
      EXPECT_EQ(c->Notices().back(), "Release");
      EXPECT_EQ(c->Notices()[c->Notices().size() - 2], "RunEnd:0");
      EXPECT_FALSE(Has(*c, "Print:after"));
    }
    EXPECT_FALSE(CalledLate()) << "a call cancelled while it waited never ran";
    ASSERT_TRUE(Center()->Init(nullptr));
  }
}

// A host source whose function changes its text while runs use it.
class ChangingSource : public qor_script_v2::IExtenalSource {
 public:
  explicit ChangingSource(std::string name) : name_(std::move(name)) {}
  const char* GetSource(const char* module_name) override {
    if (path_ != module_name) return nullptr;
    const int n = ++served_;
    text_[n % 2] = "function " + name_ + "(x) return x + " + std::to_string(n % 2) + "; end";
    return text_[n % 2].c_str();
  }
  bool Resolve(std::string& path, const char* name) override {
    if (name_ != name) return false;
    path = path_;
    return true;
  }

 private:
  const std::string name_;
  const std::string path_ = "/layouts/stress.xml";
  std::atomic<int> served_{0};
  std::string text_[2];  // a text lives until the source is called again
};

TEST_F(CentreCancelTest, EightRunsAtATimeWithCancelsAndSourcesChanging) {
  const std::string helper = Name("Helper");
  const std::string name = WriteScript(
      "function f(i, m)\n"
      "  n = 0; s = 0;\n"
      "  while (n < 200) { s = s + " + helper + "(n); n = n + 1; }\n"
      "  m[0, 0] = s;\n"
      "  this.Send(m);\n"
      "  return this.FirstLoad();\n"
      "end\n");
  ChangingSource source(helper);
  std::atomic<bool> done{false};
  // Removes and adds the source while the runs link and call it.
  std::thread changer([&] {
    while (!done) {
      Center()->RemoveSource(&source);
      std::this_thread::yield();
      Center()->AddSource(&source);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  constexpr int kRounds = 6;
  constexpr int kRuns = 8;
  // One round of runs, every third cancelled when asked; the runs that
  // succeeded. Whether a run finds the source depends on the changer, so
  // only the notices are checked while it works.
  auto round = [&](bool cancels) {
    int succeeded = 0;
    std::vector<std::unique_ptr<RecordingClient>> clients;
    std::vector<unsigned> ids;
    Value m;
    m.ToMatrix(1, 1)->SetAt(0, 0, Value(0));
    for (int i = 0; i < kRuns; ++i) {
      clients.push_back(std::make_unique<RecordingClient>());
      std::vector<Value> args{Value(i), m};
      ids.push_back(Center()->RunScriptFunctionAsync_v2("f", &args, name.c_str(), &object_, clients.back().get()));
      EXPECT_NE(ids.back(), 0u);
    }
    if (cancels) {
      for (int i = 0; i < kRuns; i += 3) Center()->Cancel(ids[static_cast<size_t>(i)]);
    }
    for (auto& c : clients) {
      if (!c->WaitReleased(20000)) {
        ADD_FAILURE() << "a run was never released";
        continue;
      }
      EXPECT_EQ(c->RunEnds(), 1);
      EXPECT_EQ(c->Releases(), 1);
      EXPECT_EQ(c->Notices().back(), "Release");
      for (const std::string& n : c->Notices()) succeeded += n == "RunEnd:1";
    }
    EXPECT_EQ(m.Matrix().GetAt(0, 0).Int(), 0) << "the caller's matrix as it was";
    return succeeded;
  };
  for (int r = 0; r < kRounds; ++r) round(true);
  done = true;
  changer.join();
  // With the source left in place, every run gets through.
  Center()->AddSource(&source);
  EXPECT_EQ(round(false), kRuns);
  Center()->RemoveSource(&source);
  OnUi([&] { object_.Clear(); });
}

}  // namespace
}  // namespace qor_script_v2_test
