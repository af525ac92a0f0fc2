// Trading-session arithmetic and period titles.
#include "plugin_view/chart_data/trading_session.h"

#include <gtest/gtest.h>

#include "plugin_view/chart_data/period_title.h"
#include "plugin_view/chart_data/tests/chart_fill.h"

namespace {

using namespace qor_chart;
using chart_test::MakeObjectInfo;

// Checks the session arithmetic at its edges by calling the pure functions with hand-built session
// tables and comparing exact seconds. Times inside a session table count from midnight, so a begin
// may be negative and an end may pass 86400, while GetTradeDate takes absolute times built on this
// midnight. The last test covers period titles, which depend on the period code and two option
// values.
constexpr int32_t kDay = 20000 * 86400;  // a UTC midnight

int32_t Hm(int h, int m) { return h * 3600 + m * 60; }

// The {34200, 34200} and {46800, 46859} pair holds no whole minute (59 / 60 truncates to 0), so
// not even the closing point is counted. The overnight session gives (95400 - 75600) / 60 = 330
// minutes plus the closing point, 331.
TEST(TradingSession, MinutesOfTheGrid) {
  const ObjectInfo standard;
  EXPECT_EQ(GetSessionMinutes(standard), 241);
  EXPECT_EQ(GetSessionMinutes(MakeObjectInfo("SH", "", {})), 0);
  EXPECT_EQ(GetSessionMinutes(MakeObjectInfo("SH", "", {{34200, 34200}, {46800, 46859}})), 0);
  EXPECT_EQ(GetSessionMinutes(MakeObjectInfo("SH", "", {{75600, 86400 + 9000}})), 331);

  // Counts outside 0 to 6 read six sessions or none, never past the record.
  ObjectInfo many = MakeObjectInfo(
      "SH", "", {{0, 600}, {1200, 1800}, {2400, 3000}, {3600, 4200}, {4800, 5400}, {6000, 6600}});
  many.typeName = std::string(64, '\x7F');  // what a read past the sessions would meet first
  const int32_t six = GetSessionMinutes(many);
  // Six sessions of 600 seconds give 6 * 10 minutes plus one closing point.
  EXPECT_EQ(six, 61);
  many.open_close_num = 9;
  EXPECT_EQ(GetSessionMinutes(many), six);
  EXPECT_EQ(MinuteIndexToTime(1000, 0, many), 6600);
  many.open_close_num = -3;
  EXPECT_EQ(GetSessionMinutes(many), 0);
  EXPECT_EQ(MinuteIndexToTime(5, 0, many), 0);
  // Without sessions no date shift applies, so the time only falls back to its own midnight.
  EXPECT_EQ(GetTradeDate(kDay + 100, many), kDay);
}

TEST(TradingSession, TimeOfAGridIndex) {
  const ObjectInfo standard;
  struct Case {
    int k, pre;
    int32_t time;
  } const cases[] = {
      {0, 15, 33300},       {15, 15, 34200},     {255, 15, 54000},     {300, 15, 54000},
      {-1, 15, 0},          {0, 0, Hm(9, 30)},   {119, 0, Hm(11, 29)}, {120, 0, Hm(13, 0)},
      {239, 0, Hm(14, 59)}, {240, 0, Hm(15, 0)}, {14, 15, Hm(9, 29)},  {16, 15, Hm(9, 31)},
  };
  // With 15 minutes before the open, the last index is 241 + 15 - 1 = 255, and it and 300 both
  // give 54000. Index 120 without them gives 13:00, not 11:30, because the first session's end is
  // no grid point.
  for (const Case& c : cases)
    EXPECT_EQ(MinuteIndexToTime(c.k, c.pre, standard), c.time) << c.k << " pre " << c.pre;
}

TEST(TradingSession, TradingDateOfATime) {
  const ObjectInfo standard;
  const ObjectInfo early = MakeObjectInfo("SH", "", {{-10800, 9000}, {32400, 54000}});
  const ObjectInfo late = MakeObjectInfo("SH", "", {{75600, 86400 + 9000}});
  struct Case {
    const ObjectInfo* info;
    int32_t time, date;
  } const cases[] = {
      {&early, kDay + Hm(22, 0), kDay + 86400},  // after the last session: the next date
      {&early, kDay + Hm(10, 0), kDay},
      {&early, kDay + Hm(15, 0), kDay},        // the end itself is today's
      {&late, kDay + Hm(1, 0), kDay - 86400},  // before the late end: the previous date
      {&late, kDay + Hm(2, 30), kDay - 86400},
      {&late, kDay + Hm(10, 0), kDay},
      {&late, kDay + Hm(21, 30), kDay},
      {&standard, kDay, kDay},
      {&standard, kDay + 86399, kDay},
  };
  // The late session's end of 95400 wraps to 9000, which is 02:30 and still counts for the
  // previous date. A failure prints the offset from kDay.
  for (const Case& c : cases) EXPECT_EQ(GetTradeDate(c.time, *c.info), c.date) << c.time - kDay;
}

TEST(PeriodTitle, NamesEveryPeriod) {
  ChartOptions options;
  struct Case {
    ChartPeriod period;
    const char* title;
  } const cases[] = {{0, "分时走势"}, {-1, "分时走势"}, {1, "分笔成交"}, {7, "日线"}, {10, "多日线"},
                     {13, "半年线"},  {14, "60分钟线"}, {15, "30日线"},  {16, "?"}};
  for (const Case& c : cases) EXPECT_EQ(GetPeriodTitle(c.period, options), c.title) << c.period;
  // The two N-period titles take their number from the options, so changing these fields must
  // change the text.
  options.minuteN = 90;
  options.dayN = 5;
  EXPECT_EQ(GetPeriodTitle(kPeriodNMinutes, options), "90分钟线");
  EXPECT_EQ(GetPeriodTitle(kPeriodNDays, options), "5日线");
}

}  // namespace
