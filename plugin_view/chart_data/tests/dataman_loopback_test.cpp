// The chart data manager end to end: the real data-proxy client and
// feedhub against the quote-server simulator on loopback, the answers
// delivered on the tests' UI thread to a chart object of the tree that hands
// them to DispatchResponse. What the simulator sent (its control port's
// record) is the oracle of what the data source must hold.
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <set>
#include <string>

#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/tests/loopback_chart.h"

namespace {

using qor_chart::PendingRequest;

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

using DatamanLoopback = chart_test::LoopbackChartTest<Manager>;
using chart_test::WaitFor;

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
  const Json::Value kline = feed_.Sent(
      "/quote/kline?k_period=1d&k_split=0&field=&where=obj=SH600000&start=1&count=0"
      "&response_times=-1&response_mode=0&");
  const Json::Value& bars = kline["tables"][0]["table"]["rows"][0]["data"]["rows"];
  const Json::Value dyna = feed_.Sent(
      "/quote/dyna?field=obj,lastclose,advstop,decstop,open,high,low,new,settleprice"
      "&where=obj=SH600000&")["tables"][0]["table"]["rows"][0];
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
  feed_.Control("{\"cmd\":\"tick\",\"n\":181}");
  ASSERT_TRUE(WaitOn([&](Manager& m) { return m.dataSource.GetDataCount() == static_cast<int>(before) + 1; }));
  OnUi([](Manager& m) {
    EXPECT_GE(m.grown, 1);
    EXPECT_EQ(m.refreshes, m.grown) << "each growth refreshed the auxiliary data";
  });

  // The simulator's clear answer reaches the chart with "DATA_CLEAR".
  EXPECT_EQ(feed_.Control("{\"cmd\":\"clear\"}")["sent"].asInt(), 1);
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
  const Json::Value today = feed_.Sent(
      "/quote/min?get_prefix=0&field=&where=obj=SH600000&start=1&count=0"
      "&response_times=-1&")["tables"][0]["table"]["rows"][0]["data"]["rows"];
  ASSERT_EQ(today.size(), 60u);
  const Json::Value history = feed_.Sent(
      "/quote/kline?k_period=1m&k_split=0&field=&where=obj=SH600000&start=-4338&count=4338"
      "&response_times=1&")["tables"][0]["table"]["rows"][0]["data"]["rows"];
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
  const Json::Value live = feed_.Sent("where=obj=SH600000;time>=20240315011600&");
  EXPECT_NE(live["text"].asString().find("/quote/kline?get_prefix=1&k_period=1m&"), std::string::npos)
      << live["text"].asString();
}

TEST_F(DatamanLoopback, AWatchListAnswerFillsTheListAndTellsTheRoot) {
  OnUi([](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodDay;
    m.SetObjects({"SH600000"});
  });
  ASSERT_TRUE(WaitFor([&] { return root_.updates.load() == 1; }));
  const Json::Value block = feed_.Sent("/blockinfo/leaf?");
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
