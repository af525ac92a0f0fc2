// What the chart tests over loopback share: the quote-server simulator
// started on loopback with feedhub's root proxy connected to it, whose
// callbacks the scheduler's UI thread hands to FeedHubHlp (LoopbackFeed);
// the simulator's record of what it sent, the oracle of those tests; the
// object at "." that charts tell of a new watch list (WatchListRoot); and
// the fixture of a chart of the tree whose data manager sends through the
// feed (LoopbackChartTest).
//
// Use: a fixture holds a LoopbackFeed, calls
// ASSERT_NO_FATAL_FAILURE(feed_.Start()) in SetUp before it makes its chart,
// and feed_.Stop() in TearDown once the chart's manager is gone.
#pragma once

#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/client/feed_hub.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "core/tests/scheduler_ui_thread.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/testing/scratch_test.h"
#include "plugin_view/chart_data/chart_receiver_internal.h"

namespace chart_test {

// Polls every 50 ms until done() or the seconds are up; its last answer.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// A JSON text as a value; null where it is not JSON.
inline Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  Json::parseFromStream(builder, in, &v, &errors);
  return v;
}

class LoopbackFeed {
 public:
  static constexpr win::UINT kCallbackMessage = 1125;

  // Starts the simulator with `simulatorArgs` (its clock, ...), initialises
  // feedhub on the UI thread with a synchronous connect and callbacks to the
  // UI thread's window, and waits up to 60 s for the root to be up. A failure
  // is fatal to the case; Stop undoes what was started either way.
  void Start(const std::vector<std::string>& simulatorArgs = {}) {
    ui_ = qor_core_test::SchedulerUiThread();
    ui_->SetMessageHook(kCallbackMessage, &PassCallback);
    ASSERT_TRUE(server_.Start(std::string(), simulatorArgs));
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
        "&sync_connect=1&callback_window=" + std::to_string(qor_platform::HandleIdOf(ui_->window())) +
        "&callback_message=" + std::to_string(kCallbackMessage);
    bool ok = false;
    ui_->Run([&] { ok = qor_core::FeedHubHlp::GetInstance()->Init(config.c_str()); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(
        WaitFor([] { return qor_core::FeedHubHlp::GetInstance()->GetRootState() == DSR_TYPE_ROOT_UP; }));
  }
  // Releases feedhub and stops the simulator.
  void Stop() {
    qor_core::FeedHubHlp::ReleaseInstance();
    FeedHubUninitialize();
    server_.Stop();
  }

  // The UI thread, once started.
  qor_core_test::UiThread* ui() const { return ui_; }
  // One command to the simulator's control port ("tick", "clear" ...); its
  // answer, null on failure.
  Json::Value Control(const std::string& command) { return ParseJson(server_.Control(command)); }
  // The simulator's record of every request it answered, in the order they
  // came: {"requests": [{"text": ..., "tables": [answer packets]}, ...]}.
  Json::Value SentRecord() { return Control("{\"cmd\":\"sent\"}"); }
  // The record of the first request whose text holds `part`; null without.
  Json::Value Sent(const std::string& part) {
    const Json::Value all = SentRecord();
    for (const Json::Value& r : all["requests"])
      if (r["text"].asString().find(part) != std::string::npos) return r;
    return Json::Value();
  }

 private:
  static void PassCallback(win::WPARAM w, win::LPARAM l) {
    qor_core::FeedHubHlp::GetInstance()->TransMsg(w, l);
  }

  qor_core_test::UiThread* ui_ = nullptr;
  quote_sim::QuoteServer server_;
};

// The object at "." whose "OnCommand_UpdateBlockInfo" a chart sends when its
// watch list is loaded; counts them.
class WatchListRoot : public obj_system::QorBaseObject {
 public:
  WatchListRoot() { SetTemplateName("CTestRoot"); }
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (!com::IsEqualIID(iid, com::IID_IUnknown) && !com::IsEqualIID(iid, IID_IQorObject)) {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    *out = static_cast<IQorObject*>(this);
    return com::S_OK;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override {
    static constexpr obj_system::Func_Info entries[] = {
        {1, 0, 1, "OnCommand_UpdateBlockInfo", "", "", "更新自选股", 0,
         obj_system::kHandler<&WatchListRoot::Update>},
    };
    static const obj_system::Func_Map map{0, entries, 1};
    return &map;
  }
  const obj_system::Func_Map* GetCommandMap() override { return GetInvokeMap(); }
  void Update(int, qor_value::Value*, qor_value::Value*) { ++updates; }

  std::atomic<int> updates{0};
};

// A chart "chart" of the tree, made fresh for each case with its Manager
// (made with no arguments) on the UI thread, which sends through a
// LoopbackFeed; the root "." beside it. QOR_MODULE_DIR is the case's scratch
// folder.
template <typename Manager>
class LoopbackChartTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(feed_.Start());
    ui_ = feed_.ui();
    auto* tree = obj_system::ObjectManager::GetInstance();
    ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), &view_, "chart"));
    ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), &root_, "."));
    ui_->Run([&] {
      view_.dataman = std::make_unique<Manager>();
      view_.dataman->SetReceiver(&view_, [n = 0]() mutable { return ++n; });
    });
  }
  void TearDown() override {
    if (ui_) ui_->Run([&] { view_.dataman.reset(); });
    obj_system::ObjectManager::GetInstance()->DelNode(&root_);
    obj_system::ObjectManager::GetInstance()->DelNode(&view_);
    feed_.Stop();
    unsetenv("QOR_MODULE_DIR");
  }

  // A condition on the manager, read on the UI thread.
  bool WaitOn(const std::function<bool(Manager&)>& done, int seconds = 60) {
    return WaitFor(
        [&] {
          bool yes = false;
          ui_->Run([&] { yes = done(*view_.dataman); });
          return yes;
        },
        seconds);
  }
  template <typename F>
  void OnUi(F f) {
    ui_->Run([&] { f(*view_.dataman); });
  }

  LoopbackFeed feed_;
  qor_core_test::UiThread* ui_ = nullptr;
  qor_chart::ChartReceiver<Manager> view_{"CTestChart"};
  WatchListRoot root_;
};

}  // namespace chart_test
