// What the data source derives for drawing: the day structure of a trend,
// its reference price and pre-open offset, level-2 volumes, tradable shares
// and the shift of night sessions.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/tests/chart_fill.h"

namespace {

using namespace qor_chart;
using chart_test::MakeObjectInfo;
using chart_test::Series;
using chart_test::SetSeries;

constexpr int32_t kDay = 19700 * 86400;  // a UTC midnight

// The first object, SH510050, is the main one, so an empty code in the calls below means it.
// SZ159919 serves as the overlay.
class DerivedTest : public ::testing::Test {
 protected:
  DerivedTest() { ds_.SetObjects({"SH510050", "SZ159919"}); }
  QorDataSource ds_{false};
};

// Finance fields are 32-bit words that keep a float by its bit pattern. A plain conversion of
// 120.0f would store the integer 120 instead.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST_F(DerivedTest, DayStartsOfATrend) {
  std::vector<DayStart> starts;
  // The third day comes three calendar days after the second, so day starts must follow the
  // records and not the calendar. At 241 records a day it begins at index 2 x 241 = 482.
  chart_test::SetTrendDays(ds_, "SH510050", ObjectInfo(), {kDay, kDay + 86400, kDay + 4 * 86400}, 10.0f,
                           &starts);
  const std::vector<DayStart> days = ds_.GetDayStarts("");
  ASSERT_EQ(days.size(), 3u);
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(days[i].date, starts[i].date);
    EXPECT_EQ(days[i].index, starts[i].index);
  }
  EXPECT_EQ(days[2].index, 2 * 241);
  EXPECT_EQ(ds_.GetTrendDayCount(), 3);
  EXPECT_EQ(ds_.GetDataCount(), 3 * 241);
  EXPECT_EQ(ds_.GetMainSessionMinutes(), 241);
  // Night sessions: the evening before belongs to the next trading date.
  const ObjectInfo night = MakeObjectInfo("SH", "", {{-10800, 9000}, {32400, 54000}});
  ds_.SetObjInfo("SH510050", night);
  // The session start of -10800 is 21:00 of the evening before. The first three records (21:00,
  // 01:00, 10:00) therefore share the date kDay, and the fourth, at 21:00 on kDay itself, opens
  // the next date at index 3.
  SetSeries(ds_, "SH510050",
            {Series({{kDay - 3 * 3600, 1},
                     {kDay + 3600, 1},
                     {kDay + 10 * 3600, 1},
                     {kDay + 21 * 3600, 1},
                     {kDay + 86400 + 3600, 1}})});
  const std::vector<DayStart> nights = ds_.GetDayStarts("SH510050");
  ASSERT_EQ(nights.size(), 2u);
  EXPECT_EQ(nights[0].date, kDay);
  EXPECT_EQ(nights[1].date, kDay + 86400);
  EXPECT_EQ(nights[1].index, 3);

  // The series is still stored; only the period has changed, and outside the trend these answers
  // fall back to empty or 0.
  ds_.period = kPeriodDay;
  EXPECT_TRUE(ds_.GetDayStarts("").empty());
  EXPECT_EQ(ds_.GetTrendDayCount(), 0);
  EXPECT_EQ(ds_.GetTrendMinuteOffset(), 0);
  EXPECT_EQ(ds_.GetLastValue(""), 0);
}

TEST_F(DerivedTest, EmptyTrends) {
  // A trend without records still counts as one day although it has no day starts, so the count
  // must not be used to index them.
  ds_.period = kPeriodTrend;
  EXPECT_EQ(ds_.GetTrendDayCount(), 1);
  EXPECT_EQ(ds_.GetTrendMinuteOffset(), 0);
  EXPECT_EQ(ds_.GetLastValue(""), 0);
  EXPECT_EQ(ds_.GetAlignOffset("SZ159919"), 0);
  QorDataSource empty(false);
  empty.period = kPeriodTrend;
  EXPECT_EQ(empty.GetTrendDayCount(), 1);
  EXPECT_TRUE(empty.GetDayStarts("").empty());
  EXPECT_EQ(empty.GetDataCount(), 0);
}

TEST_F(DerivedTest, PreOpenMinutesOfTheLatestDay) {
  ds_.period = kPeriodTrend;
  ds_.SetObjInfo("SH510050", ObjectInfo());
  struct Case {
    int32_t first;  // time of day of the latest day's first record
    // Whole minutes from the first record to the open at 34200 (09:30), wrapped into one day. A
    // record 870 seconds early gives 14, the part minute dropped; one 60 seconds late gives (86400
    // - 60) / 60 = 1439 instead of -1.
    int offset;
  } const cases[] = {{34200, 0}, {34200 - 15 * 60, 15}, {34200 - 15 * 60 + 30, 14}, {34200 + 60, 1439}};
  for (const Case& c : cases) {
    SetSeries(ds_, "SH510050", {Series({{kDay + 34200, 1}, {kDay + 86400 + c.first, 1}})});
    EXPECT_EQ(ds_.GetTrendMinuteOffset(), c.offset) << c.first;
  }
  // Sessions that begin the evening before still give 0 .. 1439.
  ds_.SetObjInfo("SH510050", MakeObjectInfo("SH", "", {{-10800, 9000}}));
  SetSeries(ds_, "SH510050", {Series({{kDay + 86399, 1}})});
  const int offset = ds_.GetTrendMinuteOffset();
  EXPECT_GE(offset, 0);
  EXPECT_LE(offset, 1439);
  // A day added to -10800 gives 75600, or 21:00. The record one second before midnight then yields
  // 75601 / 60 = 1260 whole minutes.
  EXPECT_EQ(offset, (75600 - 86399 + 86400) / 60);
}

TEST_F(DerivedTest, ReferencePriceOfTheTrendScale) {
  chart_test::SetTrendDays(ds_, "SH510050", ObjectInfo(), {kDay}, 3.0f);
  EXPECT_FLOAT_EQ(ds_.GetLastValue(""), 3.0f) << "one day without a quote: the first record";
  QuoteInfo quote;
  ds_.SetQuote("SH510050", quote);
  EXPECT_FLOAT_EQ(ds_.GetLastValue(""), 3.0f) << "a last close of 0 does not count";
  quote.lastclose = 2.9f;
  quote.high = 3.5f;
  quote.low = 2.5f;
  ds_.SetQuote("SH510050", quote);
  EXPECT_FLOAT_EQ(ds_.GetLastValue("SH510050"), 2.9f);

  // The quote with its last close of 2.9 is still set, yet with two days the previous day's last
  // price takes precedence: 3.0 + 2.40 = 5.40.
  chart_test::SetTrendDays(ds_, "SH510050", ObjectInfo(), {kDay, kDay + 86400}, 3.0f);
  EXPECT_FLOAT_EQ(ds_.GetLastValue(""), 3.0f + 2.40f) << "two days: the previous day's last price";

  // Both calls change their argument in place and may only widen the range, so 3.2 rises to the
  // quote's high while 4.0, already above it, stays.
  float high = 3.2f, low = 2.7f;
  ds_.ExtendMaxByQuote(high, "");
  ds_.ExtendMinByQuote(low, "");
  EXPECT_EQ(high, 3.5f);
  EXPECT_EQ(low, 2.5f);
  high = 4.0f;
  ds_.ExtendMaxByQuote(high, "");
  EXPECT_EQ(high, 4.0f);
  ds_.period = kPeriod5Min;
  low = 2.7f;
  ds_.ExtendMinByQuote(low, "");
  EXPECT_EQ(low, 2.7f) << "only in the trend";

  // Overlays are aligned by their record counts.
  ds_.period = kPeriodTrend;
  SetSeries(ds_, "SZ159919", {Series({{kDay + 34200, 1}})});
  // The main object still holds two days, 482 records, against one in the overlay, which makes
  // 481.
  EXPECT_EQ(ds_.GetAlignOffset("SZ159919"), 2 * 241 - 1);
  EXPECT_EQ(ds_.GetAlignOffset(""), 0);
}

TEST_F(DerivedTest, LevelTwoVolumesAtAMinute) {
  ds_.level2Series.lines[0] = Series({{kDay + 34260, 1200.7f, 800.2f}, {kDay + 34320, -3.9f, 5}});
  int buy = -1, sell = -1;
  EXPECT_TRUE(ds_.GetValueAtTime(kDay + 34260, buy, sell));
  EXPECT_EQ(buy, 1200);
  EXPECT_EQ(sell, 800);
  EXPECT_TRUE(ds_.GetValueAtTime(kDay + 34320, buy, sell));
  EXPECT_EQ(buy, -3) << "truncated toward zero";
  // The time must match a record exactly; 34300 lies between two and finds neither. A miss also
  // overwrites the outputs, which still held -3 and 5.
  EXPECT_FALSE(ds_.GetValueAtTime(kDay + 34300, buy, sell));
  EXPECT_EQ(buy + sell, 0);

  chart_test::SetMarket(ds_, "SH", 0, 0);
  // The level-2 records are still stored, so the refusal comes from the market's setting. Starting
  // from -1 shows that the call itself writes the zeros.
  buy = sell = -1;
  EXPECT_FALSE(ds_.GetValueAtTime(kDay + 34260, buy, sell)) << "no level 2 in the main market";
  EXPECT_EQ(buy, 0);
  EXPECT_EQ(sell, 0);
}

TEST_F(DerivedTest, TradableSharesForTurnover) {
  chart_test::SetMarket(ds_, "SZ");
  chart_test::SetMarket(ds_, "SH");
  chart_test::SetMarket(ds_, "HK");
  struct Case {
    const char* code;
    int32_t type, attr, volunit;
    // The chosen field times volunit, as in 120 x 100 = 12000. The three fields differ in value,
    // so the result tells which one was read. A volunit of 0 or less gives 0.
    float shares;
  } const cases[] = {
      {"SZ000001", 1, 4, 100, 12000},  // "bshare" 120
      {"SZ000001", 1, 0, 100, 5000},   // "ashare" 50
      {"SH600000", 0, 4, 100, 7000},   // type 0: "norestrictshare" 70
      {"HK00700", 1, 4, 10, 70000},    // another market: "norestrictshare"
      {"SZ000001", 1, 4, 0, 0},       {"SZ000001", 1, 4, -5, 0},
  };
  for (const Case& c : cases) {
    ObjectInfo info;
    info.type = c.type;
    info.attr = c.attr;
    info.volunit = c.volunit;
    ds_.SetObjInfo(c.code, info);
    FinanceFields& f = ds_.finances[c.code];
    f["BShare"] = FloatBits(120);
    f["ashare"] = FloatBits(50);
    f["norestrictshare"] = FloatBits(70);
    EXPECT_FLOAT_EQ(ds_.GetTradableShares(c.code), c.shares)
        << c.code << " type " << c.type << " attr " << c.attr;
  }
  EXPECT_EQ(ds_.GetTradableShares("SZ300750"), 0) << "no finance fields";
}

TEST_F(DerivedTest, NightSessionsShiftOncePerRecord) {
  ds_.SetObjInfo("SH510050", MakeObjectInfo("SH", "", {{34200, 41400}, {46800, 54000}}));
  ObjectInfo futures = MakeObjectInfo("SF", "", {{75600, 86400 + 9000}, {32400, 54000}});
  ds_.SetObjInfo("SFAU", futures);
  chart_test::SetMarket(ds_, "SF", 75600);
  ds_.ShiftNightSessions();
  EXPECT_FALSE(ds_.GetObjInfo("SFAU").sessionsShifted) << "without the SH market nothing moves";

  chart_test::SetMarket(ds_, "SH", 80000);
  ds_.ShiftNightSessions();
  // The repeated call has to leave the sessions alone; a second shift would take the start from
  // -10800 to -97200.
  ds_.ShiftNightSessions();
  const ObjectInfo& shifted = ds_.GetObjInfo("SFAU");
  EXPECT_TRUE(shifted.sessionsShifted);
  EXPECT_EQ(shifted.open_close_time[0], 75600 - 86400);
  EXPECT_EQ(shifted.open_close_time[1], 9000);
  EXPECT_EQ(shifted.open_close_time[3], 54000 - 86400);
  EXPECT_EQ(shifted.open_close_time[4], 0) << "only the sessions there are";
  EXPECT_FALSE(ds_.GetObjInfo("SH510050").sessionsShifted);
  // The shifted start of -10800 means 21:00 of the day before a trading date, so a record at 22:00
  // counts for the next day.
  EXPECT_EQ(GetTradeDate(kDay + 22 * 3600, shifted), kDay + 86400) << "now read as early sessions";

  // A new answer replaces the record and its flag: shifted again.
  ds_.SetObjInfo("SFAU", futures);
  ds_.ShiftNightSessions();
  EXPECT_EQ(ds_.GetObjInfo("SFAU").open_close_time[0], 75600 - 86400);
}

}  // namespace
