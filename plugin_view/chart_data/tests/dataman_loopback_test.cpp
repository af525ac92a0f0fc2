// The chart data manager end to end: the real data-proxy client and
// feedhub against the quote-server simulator on loopback, the answers
// delivered on the tests' UI thread to a chart object of the tree that hands
// them to DispatchResponse. What the simulator sent (its control port's
// record) is the oracle of what the data source must hold.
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
#include "plugin_view/chart_data/dataman.h"

namespace {

using obj_system::ObjectManager;
using qor_chart::PendingRequest;
using qor_core::FeedHubHlp;

constexpr win::UINT kCallbackMessage = 1125;
void PassCallback(win::WPARAM w, win::LPARAM l) { FeedHubHlp::GetInstance()->TransMsg(w, l); }

class Manager : public qor_chart::QorDataman {
 public:
  Manager() : QorDataman(false) {}
  void OnSeriesGrown() override { ++grown; }
  void RequestAuxiliaryData(int period, bool refresh) override {
    if (refresh) ++refreshes;
    QorDataman::RequestAuxiliaryData(period, refresh);
  }
  int grown = 0;
  int refreshes = 0;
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
    {1, 0, 1, "OnCommand_UpdateBlockInfo", kNone, "", "更新自选股", 0, obj_system::kHandler<&Root::Update>},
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

class DatamanLoopback : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    ui_ = qor_core_test::SchedulerUiThread();
    ui_->SetMessageHook(kCallbackMessage, &PassCallback);
    ASSERT_TRUE(server_.Start(std::string()));
    const std::string config = "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
                               "&sync_connect=1&callback_window=" +
                               std::to_string(qor_platform::HandleIdOf(ui_->window())) +
                               "&callback_message=" + std::to_string(kCallbackMessage);
    bool ok = false;
    ui_->Run([&] { ok = FeedHubHlp::GetInstance()->Init(config.c_str()); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WaitFor([] { return FeedHubHlp::GetInstance()->GetRootState() == DSR_TYPE_ROOT_UP; }));
    ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &view_, "chart"));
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
    return WaitFor([&] {
      bool yes = false;
      ui_->Run([&] { yes = done(*view_.dataman); });
      return yes;
    }, seconds);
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

TEST_F(DatamanLoopback, ADayChartFillsInformationQuoteAndBarsAndGrowsByPushes) {
  OnUi([](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodDay;
    m.SetObjects({"SH600000"});
  });
  ASSERT_TRUE(WaitOn([](Manager& m) {
    return !m.dataSource.GetIndiceData("SH600000").GetLine(0).empty() && m.dataSource.quotes.count("SH600000") &&
           m.dataSource.objectInfos.count("SH600000") && m.dataSource.marketInfos.count("SH");
  }));
  // feedhub sends the path form, with its own keys added.
  const Json::Value kline = Sent("/quote/kline?k_period=1d&k_split=0&field=&where=obj=SH600000&start=1&count=0"
                                 "&response_times=-1&response_mode=0&");
  const Json::Value& bars = kline["tables"][0]["table"]["rows"][0]["data"]["rows"];
  const Json::Value dyna = Sent("/quote/dyna?field=obj,lastclose,advstop,decstop,open,high,low,new,settleprice&where=obj=SH600000&")["tables"][0]["table"]["rows"][0];
  OnUi([&](Manager& m) {
    const qor_chart::ObjectInfo& info = m.dataSource.GetObjInfo("SH600000");
    EXPECT_EQ(info.name, "股份600000");
    EXPECT_EQ(info.open_close_num, 2);
    EXPECT_EQ(info.open_close_time[2], 46800);
    EXPECT_EQ(m.dataSource.GetMarketInfo("SH600000").prefixmin, 15);
    EXPECT_FLOAT_EQ(m.dataSource.quotes["SH600000"].lastclose, dyna["lastclose"].asFloat());
    EXPECT_FLOAT_EQ(m.dataSource.quotes["SH600000"].advstop, dyna["advstop"].asFloat());
    const qor_chart::QorSeries& line = m.dataSource.GetIndiceData("SH600000").GetLine(0);
    ASSERT_EQ(line.size(), bars.size());
    const Json::Value& last = bars[bars.size() - 1];
    EXPECT_EQ(line.back().time, last["time"].asInt());
    EXPECT_FLOAT_EQ(line.back().values[1], last["close"].asFloat());
    EXPECT_FLOAT_EQ(line.back().values[2], last["high"].asFloat());
    EXPECT_EQ(m.grown, 0);
    EXPECT_EQ(view_.unmatched, 0);
    // Answered one-shots are gone; the two subscriptions stay.
    std::multiset<int> kinds;
    for (const PendingRequest& r : m.pending) kinds.insert(r.kind);
    EXPECT_EQ(kinds, (std::multiset<int>{104, 107}));
  });
  // The next trading day brings a new bar.
  const size_t before = bars.size();
  server_.Control("{\"cmd\":\"tick\",\"n\":181}");
  ASSERT_TRUE(WaitOn([&](Manager& m) { return m.dataSource.GetDataCount() == static_cast<int>(before) + 1; }));
  OnUi([](Manager& m) {
    EXPECT_GE(m.grown, 1);
    EXPECT_EQ(m.refreshes, m.grown) << "each growth refreshed the auxiliary data";
  });

  // The simulator's clear answer reaches the chart with "DATA_CLEAR".
  EXPECT_EQ(Parse(server_.Control("{\"cmd\":\"clear\"}"))["sent"].asInt(), 1);
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    ui_->Run([&] { n = view_.cleared; });
    return n == 1;
  }));
  OnUi([&](Manager& m) {
    EXPECT_EQ(view_.unmatched, 0);
    EXPECT_EQ(m.dataSource.GetDataCount(), static_cast<int>(before) + 1) << "an answer without rows changes nothing";
  });
}

TEST_F(DatamanLoopback, ATrendFillsTodayThenTheHistoryDaysAndAsksForTheLiveMinute) {
  OnUi([](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodTrend;
    m.SetObjects({"SH600000"});
  });
  ASSERT_TRUE(WaitOn([](Manager& m) { return m.dataSource.GetIndiceData("SH600000").historyCount > 0; }));
  // The market clock stands at 10:30: sixty minutes of today.
  const Json::Value today = Sent("/quote/min?get_prefix=0&field=&where=obj=SH600000&start=1&count=0&response_times=-1&")["tables"][0]["table"]["rows"][0]["data"]["rows"];
  ASSERT_EQ(today.size(), 60u);
  const Json::Value history = Sent("/quote/kline?k_period=1m&k_split=0&field=&where=obj=SH600000&start=-4338&count=4338&response_times=1&")["tables"][0]["table"]["rows"][0]["data"]["rows"];
  ASSERT_GT(history.size(), 240u);
  std::set<int32_t> served;
  for (const Json::Value& r : history) served.insert(r["time"].asInt());
  OnUi([&](Manager& m) {
    const qor_chart::QorIndiceData& s = m.dataSource.GetIndiceData("SH600000");
    const int h = s.historyCount;
    ASSERT_EQ(s.lines.size(), 7u);
    EXPECT_EQ(h % 240, 0) << "whole days on the minute grid";
    EXPECT_EQ(s.lines[0].size(), static_cast<size_t>(h) + 60);
    EXPECT_EQ(s.lines[0][static_cast<size_t>(h)].time, today[0]["time"].asInt());
    // Every minute the server gave before today lands on a grid time.
    size_t kept = 0;
    for (int i = 0; i < h; ++i) kept += served.count(s.lines[0][static_cast<size_t>(i)].time);
    size_t before_today = 0;
    for (int32_t t : served) before_today += t < today[0]["time"].asInt();
    EXPECT_EQ(kept, before_today);
    // 15:00 of the previous day ends the history.
    EXPECT_EQ((s.lines[0][static_cast<size_t>(h) - 1].time + 28800) % 86400, 54000);
    EXPECT_GT(m.dataSource.GetTrendDayCount(), 1);
  });
  // The live minute from the first minute less the market's 15 minutes of
  // prefix, in universal time: 09:16 in the market is 01:16.
  const Json::Value live = Sent("where=obj=SH600000;time>=20240315011600&");
  EXPECT_NE(live["text"].asString().find("/quote/kline?get_prefix=1&k_period=1m&"), std::string::npos)
      << live["text"].asString();
}

TEST_F(DatamanLoopback, AWatchListAnswerFillsTheListAndTellsTheRoot) {
  OnUi([](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodDay;
    m.SetObjects({"SH600000"});
  });
  ASSERT_TRUE(WaitFor([&] { return root_.updates.load() == 1; }));
  const Json::Value block = Sent("/blockinfo/leaf?");
  // The simulator decoded the request from GBK; its record is UTF-8.
  EXPECT_NE(block["text"].asString().find(reinterpret_cast<const char*>(u8"block=自选股1&")), std::string::npos);
  const Json::Value& rows = block["tables"][0]["table"]["rows"];
  OnUi([&](Manager& m) {
    EXPECT_EQ(m.blockListLoaded, 1);
    ASSERT_EQ(m.dataSource.watchList.size(), rows.size());
    EXPECT_EQ(m.dataSource.watchList[0].stockid, rows[0]["stockid"].asString());
    // Loaded once: a new request leaves it out.
    m.RequestObjectData(m.dataSource.period, false);
    for (const PendingRequest& r : m.pending) EXPECT_NE(r.kind, 108);
  });
}

}  // namespace
