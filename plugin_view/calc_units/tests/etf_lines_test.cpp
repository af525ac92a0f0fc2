// The ETF lines both unit families show: today's grid, the increments, the
// floors and averages, the history day blocks, the net purchase and the
// IOPV carried over empty minutes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "etf_tables.h"
#include "plugin_view/calc_units/etf_lines_internal.h"

namespace qor_chart {
namespace {

using etf_test::Bj;
using etf_test::Flow;
using etf_test::Today;

// Keeps the flow and IOPV state across several feeds, so a test can add history, then today's
// rows, and compute in between. The frame points at info, so a later change to info reaches the
// next compute.
struct Lines : ::testing::Test {
  ObjectInfo info;  // 09:30-11:30, 13:00-15:00
  EtfFrame frame{0, nullptr, &info, 0, nullptr};
  EtfFlowState flow;
  EtfIopvState iopv;
  QorIndiceData result;

  void Feed(const std::vector<DID100130>& rows, bool first = true, bool history = false) {
    auto table = etf_test::FlowTable(rows);
    // A true result clears historyReady, which makes the next ComputeFlowLine rebuild the history
    // days.
    if (ReadEtfAnswer(flow, table.get(), first, history)) flow.historyReady = 0;
  }
  void FeedIopv(const std::vector<DID100102>& rows, bool first = true, bool history = false) {
    auto table = etf_test::IopvTable(rows);
    ReadEtfAnswer(iopv, table.get(), first, history);
  }
  // The reference points into result, which the next call fills again; copy the line to keep it.
  const QorSeries& Line(FlowKind kind) {
    ComputeFlowLine(flow, kind, frame, result);
    return result.lines.at(0);
  }
  // The value of the point at a time, or -1 when the line has none.
  static float At(const QorSeries& line, int32_t time) {
    for (const QorFloatData& p : line)
      if (p.time == time) return p.values[0];
    return -1;
  }
};

TEST_F(Lines, TodayIncrementsLandOnTheGridFlooredAtZero) {
  // Amounts are cumulative over the day; a point shows the difference from the record before,
  // divided by 100.
  Feed({Flow(Today(9, 30), 5000), Flow(Today(9, 30, 40), 2000), Flow(Today(9, 31), 2600),
        Flow(Today(12, 0), 9000), Flow(Today(13, 0), 9500), Flow(Today(13, 1), 9400)});
  const QorSeries& line = Line(FlowKind::kPurchase);
  // 241 points are the 09:30 opening, 120 minutes up to 11:30 and 120 from 13:01 to 15:00. 13:00
  // has no slot of its own, so index 121 is 13:01.
  ASSERT_EQ(line.size(), 241u);
  EXPECT_EQ(result.offsets[0], 0);
  EXPECT_FLOAT_EQ(line[0].values[0], 20);  // 5000 / 100, then -3000 / 100
  EXPECT_EQ(line[0].time, Today(9, 30));
  EXPECT_FLOAT_EQ(line[1].values[0], 6);    // 600 / 100
  // 9500 - 9000 = 500 gives 5.
  EXPECT_FLOAT_EQ(line[120].values[0], 5);  // 13:00 lands on 11:30, after 12:00 took its 6400
  EXPECT_FLOAT_EQ(line[121].values[0], 0);  // a negative increment alone floors at 0
  EXPECT_EQ(line[121].time, Today(13, 1));
  EXPECT_EQ(line[240].time, Today(15, 0));
}

TEST_F(Lines, TodayAndHistoryUseTheMarketsZoneWhateverTheLocalOne) {
  // Off UTC+8 the local clock would move today's minutes against history's.
  const char* before = getenv("TZ");
  // Copied before setenv runs, because that call may invalidate the pointer getenv returned.
  const std::string zone = before ? before : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  // 13 March, the earliest day, is left out, so history adds just the 240 minutes of 14 March.
  Feed({Flow(Bj(2024, 3, 13, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 300)}, true, true);
  Feed({Flow(Today(9, 31), 500)});
  const QorSeries line = Line(FlowKind::kPurchase);
  // The zone is restored ahead of the checks: a failing ASSERT returns at once and would otherwise
  // leave later tests in UTC.
  if (before)
    setenv("TZ", zone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  ASSERT_EQ(line.size(), 240u + 241u);
  EXPECT_EQ(line[0].time, Bj(2024, 3, 14, 9, 31));
  EXPECT_FLOAT_EQ(line[0].values[0], 3);
  // Index 241 is the 240 history points plus today's slot 1, 09:31.
  EXPECT_EQ(line[241].time, Today(9, 31));
  EXPECT_FLOAT_EQ(line[241].values[0], 5);
}

TEST_F(Lines, FirstRecordAndALowerLaterAmountInItsMinute) {
  Feed({Flow(Today(9, 30), 5000)});
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[0].values[0], 50);
  Feed({Flow(Today(9, 30, 30), 0)}, false);  // appended: -5000 brings 50 down to 0, not below
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[0].values[0], 0);
  // The increment is taken from the record just before, 100 - 0, so the minute holds 50 - 50 + 1 =
  // 1.
  Feed({Flow(Today(9, 30, 50), 100)}, false);
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[0].values[0], 1);
  Feed({Flow(Today(9, 31), 700)}, true);  // a first answer replaces today's records
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[1].values[0], 7);
  // The 09:30 minute is empty again, which shows that the earlier records are gone.
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[0].values[0], 0);
}

TEST_F(Lines, AveragesAndTheNetSum) {
  // The fourth argument is a cumulative purchase count: 1, then 4, so the second record adds 3.
  Feed({Flow(Today(9, 31), 300, 0, 1, 0), Flow(Today(9, 31, 30), 800, 0, 4, 0)});
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchaseAvg)[1].values[0], 2);  // (3 + 5) / (1 + 3)
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchaseAvg)[2].values[0], 0);  // no count: 0
  EXPECT_FLOAT_EQ(Line(FlowKind::kRedeemAvg)[1].values[0], 0);

  // The net sum is a running level, purchases less redemptions over 100: 10 - 0 = 10, 10 - 4 = 6,
  // 15 - 4 = 11.
  Feed({Flow(Today(9, 30), 1000, 0), Flow(Today(9, 31), 1000, 400), Flow(Today(9, 32), 1500, 400)});
  const QorSeries& net = Line(FlowKind::kNetSum);
  ASSERT_EQ(net.size(), 3u);  // up to the last record's minute
  EXPECT_FLOAT_EQ(net[0].values[0], 10);
  EXPECT_FLOAT_EQ(net[1].values[0], 6);
  EXPECT_FLOAT_EQ(net[2].values[0], 11);
  // Computed after the checks on net, since this call refills the line net refers to.
  EXPECT_FLOAT_EQ(Line(FlowKind::kRedeem)[1].values[0], 4);
}

TEST_F(Lines, NetSumStandsStillToTheChartsTodayLength) {
  QorIndiceData series;
  series.SetLineCount(1);
  for (int i = 0; i < 6; ++i) series.lines[0].emplace_back(Today(9, 30 + i), 1.0f);
  // Today starts at index 0 of the chart's series, so its six points, 09:30 to 09:35, all count as
  // today's.
  const std::vector<DayStart> days{{static_cast<int32_t>(Today(0, 0)), 0}};
  frame.series = &series;
  frame.dayStarts = &days;
  Feed({Flow(Today(9, 30), 1000, 0), Flow(Today(9, 31), 1000, 400)});
  const QorSeries& net = Line(FlowKind::kNetSum);
  ASSERT_EQ(net.size(), 6u);  // the chart shows six points of today
  EXPECT_FLOAT_EQ(net[1].values[0], 6);
  // The last record is at 09:31, index 1; the four minutes after it repeat its 6.
  for (size_t i = 2; i < 6; ++i) {
    EXPECT_FLOAT_EQ(net[i].values[0], 6);
    EXPECT_EQ(net[i].time, Today(9, 30 + static_cast<int>(i)));
  }
}

TEST_F(Lines, HistoryDaysAfterTheEarliestComeFirst) {
  // Three earlier days, cumulative within each; the 09:30 record is the
  // day's baseline. The earliest day is left out.
  std::vector<DID100130> history;
  // Day 12 runs 1200, 1500, 2200 and day 13 runs 1300, 1600, 2300, so both show the same
  // increments although their levels differ.
  for (int d : {11, 12, 13}) {
    history.push_back(Flow(Bj(2024, 3, d, 9, 30), 100 * d));
    history.push_back(Flow(Bj(2024, 3, d, 9, 31), 100 * d + 300));
    history.push_back(Flow(Bj(2024, 3, d, 13, 1), 100 * d + 1000));
  }
  Feed(history, true, true);
  const QorSeries& line = Line(FlowKind::kPurchase);
  ASSERT_EQ(line.size(), 480u);
  // The offset is minus the number of points that precede today's first one: two days of 240.
  EXPECT_EQ(result.offsets[0], -480);
  EXPECT_EQ(flow.historyDays.size(), 2u);
  EXPECT_EQ(line[0].time, Bj(2024, 3, 12, 9, 31));
  EXPECT_FLOAT_EQ(line[0].values[0], 3);    // 09:31 minus the 09:30 baseline
  // A history block starts at 09:31 and not 09:30, so the morning fills indices 0 to 119 and 13:01
  // is 120.
  EXPECT_FLOAT_EQ(line[120].values[0], 7);  // 13:01 minus 09:31
  EXPECT_EQ(line[240].time, Bj(2024, 3, 13, 9, 31));
  EXPECT_FLOAT_EQ(line[240].values[0], 3);
  EXPECT_EQ(line[479].time, Bj(2024, 3, 13, 15, 0));

  Feed({Flow(Today(9, 31), 200)});
  const QorSeries& both = Line(FlowKind::kPurchase);
  ASSERT_EQ(both.size(), 480u + 241u);
  EXPECT_EQ(result.offsets[0], -480);
  // Today counts from zero, not from the 2300 that ended 13 March: 200 / 100 = 2.
  EXPECT_FLOAT_EQ(both[481].values[0], 2);
}

TEST_F(Lines, HistoryRowsOfTodayAreDroppedWhenTodayCameFirst) {
  Feed({Flow(Today(9, 31), 200)});
  // The 09:33 row of 14 March stands behind today's row to show that reading stops there and
  // doesn't merely skip one row.
  Feed({Flow(Bj(2024, 3, 13, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 100),
        Flow(Bj(2024, 3, 14, 9, 32), 400), Flow(Today(9, 30), 50), Flow(Bj(2024, 3, 14, 9, 33), 900)},
       true, true);
  ASSERT_EQ(flow.historyRecords.size(), 3u);  // today's row and everything after it dropped
  const QorSeries& line = Line(FlowKind::kPurchase);
  ASSERT_EQ(line.size(), 240u + 241u);
  EXPECT_FLOAT_EQ(line[0].values[0], 1);  // no baseline: the whole cumulative amount
  // (400 - 100) / 100 = 3.
  EXPECT_FLOAT_EQ(line[1].values[0], 3);
}

TEST_F(Lines, HistoryIsRecomputedOnlyWhenReplaced) {
  Feed({Flow(Bj(2024, 3, 13, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 100)}, true, true);
  Line(FlowKind::kPurchase);
  // Set by the compute above; the history days are then reused until a feed replaces the records.
  EXPECT_EQ(flow.historyReady, 1);
  Feed({Flow(Bj(2024, 3, 12, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 500)}, true, true);
  EXPECT_EQ(flow.historyReady, 0);
  // 500 / 100 = 5 from the new rows; a stale block would still show 1.
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[0].values[0], 5);
}

TEST_F(Lines, InvalidTimesAndMissingColumnsAreNotRead) {
  auto table = etf_test::FlowTable({Flow(Today(9, 31), 200), Flow(Today(9, 32), 500)});
  table_set_int64(table.get(), 0, 0, -1);  // all bits set: the invalid time
  ReadEtfAnswer(flow, table.get(), true, false);
  ASSERT_EQ(flow.todayRecords.size(), 1u);
  // With the 09:31 row dropped, 09:32 is the first record and shows its whole 500 / 100 = 5, not
  // the 3 left after subtracting 200.
  EXPECT_FLOAT_EQ(Line(FlowKind::kPurchase)[2].values[0], 5);

  auto partial = chart_test::MakeTable("UpdateTime:T;EtfBuyNumber:I", 1);
  table_set_int64(partial.get(), 0, 0, etf_test::TimeWord(Today(9, 33)));
  // Passed as a first answer, which would normally replace today's records; the table lacks needed
  // columns, so even that doesn't clear them.
  ReadEtfAnswer(flow, partial.get(), true, false);  // ignored: today's records stay
  EXPECT_EQ(flow.todayRecords.size(), 1u);
}

TEST_F(Lines, NoSessionsGiveAnEmptyLine) {
  // With no sessions there are no minutes to place points on, whatever records were read.
  info.open_close_num = 0;
  Feed({Flow(Bj(2024, 3, 13, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 100)}, true, true);
  Feed({Flow(Today(9, 31), 200)});
  for (FlowKind kind : {FlowKind::kPurchase, FlowKind::kNetSum}) {
    EXPECT_TRUE(Line(kind).empty());
    EXPECT_EQ(result.offsets[0], 0);
  }
  FeedIopv({{Today(9, 31), 1.5}});
  ComputeIopvLine(iopv, frame, result);
  EXPECT_TRUE(result.lines[0].empty());
}

TEST_F(Lines, OtherPeriodsLeaveTheResult) {
  Feed({Flow(Today(9, 31), 200)});
  result.SetLineCount(2);
  frame.period = kPeriodDay;
  ComputeFlowLine(flow, FlowKind::kPurchase, frame, result);
  EXPECT_EQ(result.lines.size(), 2u);
  EXPECT_TRUE(result.lines[0].empty());
}

TEST_F(Lines, IopvCarriesOverEmptyMinutes) {
  FeedIopv({{Today(9, 31), 1.25}, {Today(9, 35), 1.5}});
  ComputeIopvLine(iopv, frame, result);
  const QorSeries& line = result.lines[0];
  ASSERT_EQ(line.size(), 6u);  // nothing after 09:35
  for (int i = 0; i < 5; ++i) {
    // 09:30 lies before the first price and takes 1.25 as well; 09:32 to 09:34 carry it forward.
    EXPECT_FLOAT_EQ(line[static_cast<size_t>(i)].values[0], 1.25f) << i;
    EXPECT_EQ(line[static_cast<size_t>(i)].time, Today(9, 30 + i));
  }
  EXPECT_FLOAT_EQ(line[5].values[0], 1.5f);
}

TEST_F(Lines, IopvHistoryBlocksOpenAtTheDaysFirstPrice) {
  // The rows are deliberately out of time order, with a 12:00 price inside the midday break. 13
  // March is left out as the earliest day.
  FeedIopv({{Bj(2024, 3, 13, 9, 31), 9},
            {Bj(2024, 3, 14, 9, 33), 2},
            {Bj(2024, 3, 14, 12, 0), 7},
            {Bj(2024, 3, 14, 9, 36), 3}},
           true, true);
  ComputeIopvLine(iopv, frame, result);
  const QorSeries& line = result.lines[0];
  ASSERT_EQ(line.size(), 240u);
  EXPECT_EQ(result.offsets[0], -240);
  EXPECT_FLOAT_EQ(line[0].values[0], 2);  // 09:31, before the first price
  EXPECT_FLOAT_EQ(line[2].values[0], 2);  // 09:33
  EXPECT_FLOAT_EQ(line[4].values[0], 2);  // carried
  EXPECT_FLOAT_EQ(line[5].values[0], 3);  // 09:36
  // The last price inside a session, 3 from 09:36, carries on to 15:00; the 7 from 12:00 doesn't
  // replace it.
  EXPECT_FLOAT_EQ(line[239].values[0], 3);
}

}  // namespace
}  // namespace qor_chart
