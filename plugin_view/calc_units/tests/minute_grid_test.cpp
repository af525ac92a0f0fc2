// The trading-minute grid: today's indexes and history's slots of a time of
// day, the grids' points and times, and the session tables that give none.
#include <gtest/gtest.h>

#include "etf_tables.h"
#include "plugin_view/calc_units/calc_unit_internal.h"
#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {
namespace {

// Seconds since midnight, the form in which times of day are passed to the grid: 09:31 is 9 * 3600
// + 31 * 60 = 34260.
constexpr int H(int hh, int mm, int ss = 0) { return hh * 3600 + mm * 60 + ss; }

// The result points at the record passed in, so that record must outlive it. A temporary would
// leave the pointer dangling after the full expression.
CalcUnitEnvironment Env(const ObjectInfo& info, int preOpen) {
  CalcUnitEnvironment env;
  env.objectInfo = &info;
  env.preOpenMinutes = preOpen;
  return env;
}

// Index and slot count differently. The index starts with 09:30 as 0 and moves up by the pre-open
// minutes; the slot starts with 09:31 as 0 and ignores them. So 13:01 is index 121, or 136 with 15
// pre-open minutes, and slot 120 either way. Negative values mean that the time has no point.
TEST(MinuteGridTest, TimeToIndexAndSlotOnTheDefaultSessions) {
  const ObjectInfo info;  // 09:30-11:30, 13:00-15:00
  // clang-format off
  struct Case { int time, preOpen, index, slot; } cases[] = {
      {H(9, 30),       0,  0,   -1},
      {H(9, 31),       0,  1,    0},
      {H(9, 31, 30),   0,  1,    0},
      {H(11, 30),      0,  120, 119},
      {H(13, 0),       0,  120, 119},  // a session's end and the next begin share a point
      {H(13, 1),       0,  121, 120},
      {H(15, 0),       0,  240, 239},
      {H(12, 0),       0,  -1,  -2},
      {H(15, 0, 1),    0,  -1,  239},  // history cuts to the minute first
      {H(9, 29),       0,  -1,  -1},
      {H(9, 20),       15, 5,   -2},
      {H(9, 15),       15, -1,  -2},  // the first pre-open minute starts after 09:15
      {H(9, 30),       15, 15,  -1},
      {H(13, 1),       15, 136, 120},
  };
  // clang-format on
  for (const Case& c : cases) {
    const CalcUnitEnvironment env = Env(info, c.preOpen);
    // The two functions take their arguments in opposite order: time first here, environment first
    // for the slot.
    EXPECT_EQ(ICalcUnit::TimeToIndex(c.time, env), c.index) << c.time << " P=" << c.preOpen;
    EXPECT_EQ(ICalcUnit::TimeToSlot(env, c.time), c.slot) << c.time << " P=" << c.preOpen;
  }
}

TEST(MinuteGridTest, GridsHoldTheSessionMinutes) {
  const ObjectInfo info;
  const TradeDates dates(info);
  // A time within the day gives its midnight on the market's clock, UTC+8, not the midnight of
  // universal time.
  const int64_t day = MarketDayStart(etf_test::Today(10, 0), dates);
  EXPECT_EQ(day, etf_test::Today(0, 0));
  EXPECT_EQ(MarketSecondsOfDay(etf_test::Today(9, 31), dates), H(9, 31));

  QorSeries today, block;
  AppendTodayGrid(today, day, info);
  AppendHistoryBlock(block, day, info);
  // Today has one point more than a history block, the opening 09:30: 1 + 120 + 120 against 120 +
  // 120.
  ASSERT_EQ(today.size(), 241u);
  ASSERT_EQ(block.size(), 240u);
  EXPECT_EQ(TodayGridPoints(info), GetSessionMinutes(info));
  EXPECT_EQ(today[0].time, etf_test::Today(9, 30));
  EXPECT_EQ(today[120].time, etf_test::Today(11, 30));
  // 13:00 has no point of its own, as it shares point 120 with 11:30, so the afternoon goes on at
  // 13:01.
  EXPECT_EQ(today[121].time, etf_test::Today(13, 1));
  EXPECT_EQ(today[240].time, etf_test::Today(15, 0));
  EXPECT_EQ(block[0].time, etf_test::Today(9, 31));
  EXPECT_EQ(block[119].time, etf_test::Today(11, 30));
  EXPECT_EQ(block[239].time, etf_test::Today(15, 0));
  // Each slot names its grid point's time.
  for (int k : {0, 1, 120, 121, 240})
    EXPECT_EQ(TodayMinuteIndex(MarketSecondsOfDay(today[static_cast<size_t>(k)].time, dates), 0, info),
              k);
  // The same round trip for history, taken at both ends and across the midday break, where slot
  // 119 is 11:30 and slot 120 is 13:01.
  for (int k : {0, 119, 120, 239})
    EXPECT_EQ(HistoryMinuteSlot(MarketSecondsOfDay(block[static_cast<size_t>(k)].time, dates), 0, info),
              k);
}

TEST(MinuteGridTest, SessionTablesWithoutAGrid) {
  // clang-format off
  struct Case { const char* what; int n; int32_t t[4]; } cases[] = {
      {"no session",          0,  {34200, 41400, 46800, 54000}},
      {"negative count",      -3, {34200, 41400, 46800, 54000}},
      {"no whole minute",     1,  {34200, 34259, 0, 0}},
      {"running backwards",   2,  {34200, 41400, 54000, 46800}},
      {"longer than a day",   1,  {0, 2000000000, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh record for each case, so nothing carries over. The cases fail for different reasons:
    // 34200 to 34259 is 59 seconds, short of a minute; 54000 to 46800 ends before it starts;
    // 2000000000 seconds would ask for over 33 million points.
    ObjectInfo info;
    info.open_close_num = c.n;
    for (int i = 0; i < 4; ++i) info.open_close_time[i] = c.t[i];
    EXPECT_EQ(TodayGridPoints(info), 0) << c.what;
    EXPECT_EQ(HistoryBlockPoints(info), 0) << c.what;
    QorSeries out;
    AppendTodayGrid(out, 0, info);
    AppendHistoryBlock(out, 0, info);
    // The append functions must agree with the counts above and add nothing, so a caller's series
    // stays as it was.
    EXPECT_TRUE(out.empty()) << c.what;
  }
  ObjectInfo none;
  none.open_close_num = 0;
  EXPECT_EQ(ICalcUnit::TimeToIndex(H(10, 0), Env(none, 0)), -1);
  // With no session at all the slot is -1, not the -2 that midday gives on the default sessions.
  EXPECT_EQ(ICalcUnit::TimeToSlot(Env(none, 0), H(10, 0)), -1);
  ObjectInfo many;
  many.open_close_num = 99;  // clamped to the six the record holds
  // 10:00 lies inside the default first session, yet no index is expected: a count beyond the
  // table does not fall back to the default sessions.
  EXPECT_EQ(ICalcUnit::TimeToIndex(H(10, 0), Env(many, 0)), -1);
}

}  // namespace
}  // namespace qor_chart
