// A calculation unit's request end to end: the common data manager sends
// the unit's text with the main security put in, through the real data-proxy
// client and feedhub to the quote-server simulator on loopback; the answer
// comes back on the tests' UI thread to a chart object of the tree, reaches
// the unit by its tag, and the configured indicator takes the unit's line.
// What the simulator sent (its control port's record) is the oracle.
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/client/feed_hub.h"
#include "core/client/qor_plugin.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "core/tests/scheduler_ui_thread.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/testing/scratch_test.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/common_dataman.h"

namespace {

using obj_system::ObjectManager;
using qor_chart::PendingRequest;
using qor_core::FeedHubHlp;

constexpr win::UINT kCallbackMessage = 1125;
void PassCallback(win::WPARAM w, win::LPARAM l) { FeedHubHlp::GetInstance()->TransMsg(w, l); }

// Its records' times and closes become its line, replaced by a first
// answer.
class LoopUnit : public qor_chart::IDidCalculateUnit {
 public:
  LoopUnit() {
    output.calcName = "TLOOP";
    output.name = "CLOSE";
    kind = 303;
    userOutput.reqs = {
        "service=quote&amp;type=kline&amp;k_period=1d&amp;k_split=0&amp;where=obj={obj}"
        "&amp;start=-7&amp;count=7&amp;response_times=1&amp;response_mode=0"};
    userOutput.hisReqs = {""};
    BuildRequests();
  }
  void Init() override {}
  void Compute(const qor_chart::UnitContext&) override {}
  void OnRecords(const std::string& code, table_t* records, bool first, bool) override {
    codes.push_back(code);
    if (first) result.SetLineCount(1);
    const int time = table_col_index(records, "time");
    const int close = table_col_index(records, "close");
    for (int r = 0; r < table_rows(records); ++r)
      result.lines[0].push_back(qor_chart::QorFloatData(
          table_get_int(records, r, time), static_cast<float>(table_cast_double(records, r, close))));
  }
  std::vector<std::string> codes;
};
qor_chart::ICalculateUnit* MakeLoop() { return new LoopUnit; }
const int g_registered = qor_chart::RegisterUnitClass("TLOOP", MakeLoop);

class Manager : public qor_chart::QorCommonDataman {
 public:
  Manager() : QorCommonDataman(false) {
    qor_chart::IndiceDesc desc;
    desc.calcUnits = {"TLOOP"};
    qor_chart::IndiceOutput out;
    out.calcName = "TLOOP";
    desc.outputs = {out};
    dataSource.library.descs["LOOPIND"] = desc;
    dataSource.library.configuredDescs["LOOPIND"] = desc;
  }
  LoopUnit* Unit() { return static_cast<LoopUnit*>(units["TLOOP"]); }
};

// The chart plug-in of the tests: an object of the tree with the view
// interface, owning a manager that sends in its name.
class ChartView : public obj_system::QorBaseObject, public IQorPlugin {
 public:
  ChartView() { SetTemplateName("CTestChart"); }
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (com::IsEqualIID(iid, com::IID_IUnknown) || com::IsEqualIID(iid, IID_IQorObject)) {
      *out = static_cast<IQorObject*>(this);
    } else if (com::IsEqualIID(iid, IID_IQorPlugin)) {
      *out = static_cast<IQorPlugin*>(this);
    } else {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    AddRef();
    return com::S_OK;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override { return nullptr; }
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }
  void Create(int, int, int, int, IQorObject*, int) override {}
  void Draw(int) override {}
  gdi::HBITMAP GetBitmap() override { return nullptr; }
  IQorObject* GetContainer() override { return nullptr; }
  void GetDefaultRect(win::RECT*) override {}
  void Reserved8(void*) override {}
  void Reserved9(void*) override {}
  void OnKey(const _DKeyEvent*) override {}
  void OnMouse(_DMouseEvent*) override {}
  void OnData(table_t** table, void* user) override { Deliver(*table, user); }
  void OnAsyncData(table_t** table, void* user) override { Deliver(*table, user); }
  void SetRect(int, int, int, int) override {}

  std::unique_ptr<Manager> dataman;
  int cleared = 0;    // answers with "DATA_CLEAR"
  int unmatched = 0;  // answers DispatchResponse refused

 private:
  void Deliver(table_t* table, void* user) {
    char clear[8];
    if (table && table_getkv_string(table, "DATA_CLEAR", clear, sizeof clear)) ++cleared;
    const auto seq = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    if (dataman && !dataman->DispatchResponse(seq, table)) ++unmatched;
  }
};

// The object at "." that charts tell of a new watch list.
class Root : public obj_system::QorBaseObject {
 public:
  Root() { SetTemplateName("CTestRoot"); }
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
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override { return GetInvokeMap(); }
  void Update(int, qor_value::Value*, qor_value::Value*) { ++updates; }
  std::atomic<int> updates{0};
};

inline const char kNone[] = "";
obj_system::Func_Info g_root_invoke[] = {
    {1, 0, 1, "OnCommand_UpdateBlockInfo", kNone, "", "更新自选股", 0,
     obj_system::kHandler<&Root::Update>},
};
const obj_system::Func_Map* Root::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_root_invoke, 1};
  return &map;
}

Json::Value Parse(const std::string& line) {
  Json::Value v;
  std::istringstream in(line);
  Json::CharReaderBuilder builder;
  std::string errors;
  Json::parseFromStream(builder, in, &v, &errors);
  return v;
}

class UnitLoopback : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    ui_ = qor_core_test::SchedulerUiThread();
    ui_->SetMessageHook(kCallbackMessage, &PassCallback);
    ASSERT_TRUE(server_.Start(std::string()));
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
        "&sync_connect=1&callback_window=" + std::to_string(qor_platform::HandleIdOf(ui_->window())) +
        "&callback_message=" + std::to_string(kCallbackMessage);
    bool ok = false;
    ui_->Run([&] { ok = FeedHubHlp::GetInstance()->Init(config.c_str()); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WaitFor([] { return FeedHubHlp::GetInstance()->GetRootState() == DSR_TYPE_ROOT_UP; }));
    ASSERT_TRUE(
        ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &view_, "chart"));
    ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &root_, "."));
    ui_->Run([&] {
      view_.dataman = std::make_unique<Manager>();
      view_.dataman->SetReceiver(&view_, [n = 0]() mutable { return ++n; });
    });
  }
  void TearDown() override {
    ui_->Run([&] { view_.dataman.reset(); });
    ObjectManager::GetInstance()->DelNode(&root_);
    ObjectManager::GetInstance()->DelNode(&view_);
    FeedHubHlp::ReleaseInstance();
    FeedHubUninitialize();
    server_.Stop();
    unsetenv("QOR_MODULE_DIR");
  }

  static bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (done()) return true;
      usleep(50000);
    }
    return done();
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
  // The simulator's record of the request whose text holds `part`.
  Json::Value Sent(const std::string& part) {
    const Json::Value all = Parse(server_.Control("{\"cmd\":\"sent\"}"));
    for (const Json::Value& r : all["requests"])
      if (r["text"].asString().find(part) != std::string::npos) return r;
    return Json::Value();
  }

  qor_core_test::UiThread* ui_ = nullptr;
  quote_sim::QuoteServer server_;
  ChartView view_;
  Root root_;
};

TEST_F(UnitLoopback, AUnitsRequestIsAnsweredToItAndItsLineFillsTheIndicator) {
  ASSERT_EQ(g_registered, 0);
  const qor_chart::IndiceTitle title("LOOPIND", 1);
  OnUi([&](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodDay;
    m.SetObjects({"SH600000"});
    m.SetIndices({title});
    ASSERT_NE(m.Unit(), nullptr);
  });
  ASSERT_TRUE(WaitOn([](Manager& m) { return !m.Unit()->codes.empty(); }));
  const Json::Value sent = Sent("start=-7&count=7");
  ASSERT_FALSE(sent.isNull());
  EXPECT_NE(sent["text"].asString().find("where=obj=SH600000"), std::string::npos);
  const Json::Value& rows = sent["tables"][0]["table"]["rows"];
  ASSERT_EQ(rows.size(), 1u);
  const Json::Value& bars = rows[0]["data"]["rows"];
  ASSERT_GT(bars.size(), 0u);
  OnUi([&](Manager& m) {
    EXPECT_EQ(m.Unit()->codes, std::vector<std::string>{"SH600000"});
    const qor_chart::QorSeries& line = m.Unit()->result.GetLine(0);
    ASSERT_EQ(line.size(), bars.size());
    for (Json::ArrayIndex i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(line[i].time, bars[i]["time"].asInt()) << i;
      EXPECT_FLOAT_EQ(line[i].values[0], bars[i]["close"].asFloat()) << i;
    }
    // The answer assembled the indicator from the unit's line, and the
    // one-shot request is finished.
    const qor_chart::QorSeries& shown = m.dataSource.indiceResults[title].GetLine(0);
    EXPECT_EQ(shown.size(), line.size());
    EXPECT_EQ(m.dataSource.library.FindIndice("LOOPIND").outputs[0].name, "CLOSE");
    for (const PendingRequest& r : m.pending) EXPECT_NE(r.kind, 303);
    EXPECT_EQ(view_.unmatched, 0);
  });
}

}  // namespace
