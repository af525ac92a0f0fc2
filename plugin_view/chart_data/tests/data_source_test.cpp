// The data source's stores and lookups: codes and titles as keys, shared
// defaults, clearing, and the view range.
#include "plugin_view/chart_data/data_source.h"

#include <gtest/gtest.h>

#include "platform/win/system_metrics.h"
#include "plugin_view/chart_data/tests/chart_fill.h"
#include "plugin_view/chart_data/tests/chart_tree.h"

namespace {

using namespace qor_chart;
using chart_test::Series;
using chart_test::SetSeries;

class DataSourceTest : public chart_test::ChartTreeTest {
 protected:
  // The screen size a test sets lives outside the fixture. Resetting it here also covers tests
  // that stop at a failed assertion, so later ones do not compute with it.
  ~DataSourceTest() override { qor_platform::ResetScreenMetrics(); }
  QorDataSource ds_{false};
};

TEST_F(DataSourceTest, LookupsWithoutAnEntryAnswerTheSharedDefaults) {
  const ObjectInfo& info = ds_.GetObjInfo("SH600000");
  EXPECT_EQ(info.name, "暂无数据");
  EXPECT_EQ(GetSessionMinutes(info), 241);
  // Both codes get the same object, so a default must only be read: a change to it would show up
  // for other codes without an entry.
  EXPECT_EQ(&info, &ds_.GetObjInfo("SZ000001"));
  const MarketInfo& market = ds_.GetMarketInfo("SH600000");
  EXPECT_EQ(market.name, "暂无数据");
  EXPECT_EQ(market.shlevel2, 1);
  EXPECT_EQ(market.prefixmin, 15);
  EXPECT_TRUE(ds_.GetFinance("SH600000").empty());
  EXPECT_TRUE(ds_.GetIndiceData("SH600000").lines.empty());
  EXPECT_TRUE(ds_.FindIndiceData(IndiceTitle("MA", -1)).lines.empty());
  EXPECT_TRUE(ds_.GetIndiceDraws(IndiceTitle("MA", -1)).empty());
  EXPECT_TRUE(ds_.GetDayData(0).empty());
  EXPECT_EQ(ds_.GetMainObj(), "");
  EXPECT_TRUE(ds_.objectInfos.empty() && ds_.objectSeries.empty() && ds_.indiceResults.empty())
      << "lookups create nothing";
  EXPECT_EQ(ds_.level2Series.lines.size(), 1u);
}

TEST_F(DataSourceTest, CodesAreCutAndFoundWithoutCase) {
  // A code is cut at its dot unless the dot comes first, and the list keeps the case as given.
  // Lookups ignore case, so the last code needs no conversion.
  ds_.SetObjects({"SH600000.stk", ".hidden", "sz000001"});
  EXPECT_EQ(ds_.objects, (std::vector<std::string>{"SH600000", ".hidden", "sz000001"}));
  EXPECT_EQ(ds_.GetMainObj(), "SH600000");
  EXPECT_EQ(ds_.objectSeries.size(), 3u);

  ObjectInfo info;
  info.name = "浦发银行";
  ds_.SetObjInfo("SH600000", info);
  EXPECT_EQ(ds_.GetObjInfo("sh600000").name, "浦发银行");
  // Records are stored under the cut code, so a caller has to cut a code before asking for it.
  EXPECT_EQ(ds_.GetObjInfo("SH600000.stk").name, "暂无数据") << "lookups do not cut";

  QuoteInfo quote;
  quote.lastclose = 9.5f;
  ds_.SetQuote("SH600000.stk", quote);
  ds_.SetQuote(".hidden", quote);
  EXPECT_EQ(ds_.quotes.count("sh600000"), 1u);
  EXPECT_EQ(ds_.quotes.count(""), 1u) << "a quote code that starts with '.' is cut to nothing";

  chart_test::SetMarket(ds_, "SZ", 0, 0);
  EXPECT_EQ(ds_.GetMarketInfo("sz000001").shlevel2, 0) << "by the first two letters";

  // Setting the objects again empties their series but keeps the records.
  SetSeries(ds_, "SH600000", {Series({{1, 10}})}, 5);
  // The argument is the data source's own list, so the setter has to cope with being given the
  // member it replaces.
  ds_.SetObjects(ds_.objects);
  EXPECT_TRUE(ds_.GetIndiceData("SH600000").lines.empty());
  EXPECT_EQ(ds_.GetIndiceData("SH600000").historyCount, 0);
  EXPECT_EQ(ds_.GetObjInfo("SH600000").name, "浦发银行");
  EXPECT_EQ(ds_.quotes.size(), 2u);
}

TEST_F(DataSourceTest, IndicatorTitlesKeyTheirResults) {
  // The parameters belong to the key but the case of the name does not: MA with {5} and MA with
  // {10} have separate results, while "MA" and "ma" share one.
  const IndiceTitle ma("MA", 1, {5}), macd("MACD", 3, {12, 26, 9});
  ds_.SetIndices({ma, macd});
  EXPECT_EQ(ds_.indiceResults.size(), 2u);
  chart_test::SetIndiceResult(ds_, ma, {Series({{1, 2}})}, {3});
  ds_.indiceDraws[ma].push_back(IndiceDrawing());
  EXPECT_EQ(ds_.FindIndiceData(IndiceTitle("ma", 1, {5})).offsets, (std::vector<int32_t>{3}));

  // The same titles in another order and case: results emptied, no new keys.
  ds_.SetIndices({IndiceTitle("macd", 3, {12, 26, 9}), IndiceTitle("Ma", 1, {5})});
  EXPECT_EQ(ds_.indiceResults.size(), 2u);
  EXPECT_EQ(ds_.indiceDraws.size(), 2u);
  EXPECT_TRUE(ds_.FindIndiceData(ma).lines.empty());
  EXPECT_TRUE(ds_.GetIndiceDraws(ma).empty());

  // A title that joins gets entries; one that leaves keeps its, empty.
  chart_test::SetIndiceResult(ds_, macd, {Series({{1, 2}})});
  ds_.SetIndices({IndiceTitle("MA", 1, {10})});
  // The three keys are MA {5}, MACD and the new MA {10}; titles that left are emptied but not
  // removed.
  EXPECT_EQ(ds_.indiceResults.size(), 3u);
  EXPECT_TRUE(ds_.FindIndiceData(macd).lines.empty());

  ds_.library.descs["MA"].type = 2;
  const IndiceParts parts = ds_.GetIndice(IndiceTitle("ma", 1, {10}));
  EXPECT_EQ(parts.desc.type, 2);
  // The parts refer to the stored result instead of copying it, so they are valid only as long as
  // that entry is.
  EXPECT_EQ(&parts.data, &ds_.indiceResults.at(IndiceTitle("MA", 1, {10})));
}

TEST_F(DataSourceTest, ClearingKeepsWhatTheAnswersDescribed) {
  ds_.SetObjects({"SH600000"});
  SetSeries(ds_, "SH600000", {Series({{1, 10}})});
  ds_.SetObjInfo("SH600000", ObjectInfo());
  ds_.finances["SH600000"]["ashare"] = 1;
  ds_.level2Series.lines[0] = Series({{1, 5, 6}});
  ds_.watchList.push_back({"SH600000", "浦发银行", "x"});
  chart_test::AddInfoMine(ds_, "SH600000", 86400 * 3 + 600, "公告");

  ds_.ClearData(false);
  EXPECT_EQ(ds_.GetDataCount(), 1) << "series stay without withObjects";
  EXPECT_TRUE(ds_.infoMines.empty());
  ds_.ClearData(true);
  EXPECT_EQ(ds_.GetDataCount(), 0);
  // The object's entry stays although its lines are gone, so the number of entries does not tell
  // whether there is data.
  EXPECT_EQ(ds_.objectSeries.size(), 1u);
  EXPECT_EQ(ds_.objectInfos.size(), 1u);
  EXPECT_EQ(ds_.finances.size(), 1u);
  EXPECT_EQ(ds_.level2Series.lines[0].size(), 1u);
  EXPECT_EQ(ds_.watchList.size(), 1u);
}

TEST_F(DataSourceTest, InformationMinesByDay) {
  const int32_t day = 86400 * 19000;
  chart_test::AddInfoMine(ds_, "SH600000", day + 100, "一", true);
  chart_test::AddInfoMine(ds_, "SH600000", day, "二");
  chart_test::AddInfoMine(ds_, "SH600000", day, "三");
  // The time is rounded down to the start of its day and that key is looked up. The mark at day +
  // 100 has a key of its own and is not among the two.
  EXPECT_EQ(ds_.GetDayData(day + 50000).size(), 2u) << "the marks stored at the day's start";
  EXPECT_EQ(ds_.GetDayData(day + 50000)[1].titletext, "三");
  chart_test::AddInfoMine(ds_, "SH600000", day, "四", true);
  // There were two keys before, day + 100 and day; only the mark just added is left.
  EXPECT_EQ(ds_.infoMines.size(), 1u) << "a first row clears the marks";
  EXPECT_EQ(ds_.GetDayData(day).size(), 1u);
}

TEST_F(DataSourceTest, ViewRangeFromTheRequestTheScreenAndTheFont) {
  QorSeries bars;
  for (int i = 0; i < 500; ++i) bars.emplace_back(i * 86400, 10.0f);
  ds_.period = kPeriodDay;
  ds_.SetObjects({"SH600000"});
  SetSeries(ds_, "SH600000", {bars});

  struct Case {
    // A start and count of 0 take the range from the screen: 1920 gives 1728 / 5 = 345 whole bars,
    // the last at index 344. Indices count back from the newest bar at 0, so a start of 3 leaves
    // four bars, raised to the reserved 20. A start past the oldest bar, such as 1000, becomes
    // 499.
    int start, count, screen, minBars;
    int32_t last, visible;
  } const cases[] = {
      {0, 0, 1920, 0, 344, 345},  // (1920 - 16 x 12) / 5 bars of the "STD" font
      {0, 0, 1000, 0, 160, 161},
      {0, 0, 4000, 0, 499, 500},  // no more than there are
      {0, 0, 100, 0, 0, 20},      // at least one bar, 20 reserved
      {1000, 50, 1920, 0, 499, 50},
      {3, 50, 1920, 0, 3, 20},  // 20 reserved even when fewer exist
      {3, 50, 1920, 30, 3, 30},
      {-5, 10, 1920, 0, 0, 20},  // a start before the newest bar is the newest
      {200, 100, 1920, 0, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.count << " on " << c.screen);
    // SetViewRange reads the screen and the option, so both are set before it. An option of 30
    // raises the reserve, while 0 leaves it at 20.
    qor_platform::SetScreenSize(c.screen, 1080);
    ds_.options.minVisibleBars = c.minBars;
    ds_.SetViewRange(c.start, c.count);
    EXPECT_EQ(ds_.lastVisibleIndex, c.last);
    EXPECT_EQ(ds_.visibleCount, c.visible);
  }

  ds_.period = kPeriodTrend;
  // In the day period the same call gave 499 and 50; here the 200 and 100 of the last case must
  // stay.
  ds_.SetViewRange(1000, 50);
  EXPECT_EQ(ds_.lastVisibleIndex, 200) << "the trend has no scrollable range";
  ds_.period = kPeriodDay;
  ds_.objectSeries["SH600000"].lines.clear();
  ds_.SetViewRange(1000, 50);
  EXPECT_EQ(ds_.visibleCount, 100) << "nothing without a line";
}

}  // namespace
