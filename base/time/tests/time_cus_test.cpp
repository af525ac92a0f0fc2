// The calendar value and the quarter formatter.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/time/time_cus.h"
#include "base/time/time_format.h"

using qor_base::CTimeCus;
using qor_base::CTimeFormat;

namespace {

TEST(CTimeCus, BuildsFromPartsDosWordsAndSystemTimes) {
  CTimeCus local(2024, 1, 2, 9, 30, 5);
  // This number is 01:30:05 in UTC, so the test holds only where the local time zone is eight
  // hours ahead of UTC.
  EXPECT_EQ(local.GetTime(), 1704159005);
  EXPECT_EQ(local.GetYear(), 2024);
  EXPECT_EQ(local.GetMonth(), 1);
  EXPECT_EQ(local.GetDay(), 2);
  EXPECT_EQ(local.GetHour(), 9);
  EXPECT_EQ(local.GetMinute(), 30);
  EXPECT_EQ(local.GetSecond(), 5);
  // Days count from 1 for Sunday, which makes Tuesday 3.
  EXPECT_EQ(local.GetDayOfWeek(), 3) << "a Tuesday";

  // 2024-01-02 09:30:04 as DOS words: date (44 << 9 | 1 << 5 | 2), time (9 << 11 | 30 << 5 | 2).
  CTimeCus dos(static_cast<uint16_t>(44 << 9 | 1 << 5 | 2), static_cast<uint16_t>(9 << 11 | 30 << 5 | 2));
  // DOS words count years from 1980 and seconds in steps of two, so 44 means 2024 and a stored 2
  // means 4 seconds; an odd second has no form.
  EXPECT_EQ(dos.GetTime(), 1704159004);

  // The third member is the day of the week and the fourth the day of the month; both happen to be
  // 2. The 999 ms are dropped.
  win::SYSTEMTIME st = {2024, 1, 2, 2, 9, 30, 5, 999};
  EXPECT_EQ(CTimeCus(st).GetTime(), 1704159005);
  st.wYear = 1899;
  EXPECT_EQ(CTimeCus(st).GetTime(), 0);
}

TEST(CTimeCus, ComparesAndFailsCleanly) {
  CTimeCus a(100), b(200);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a != b);
  a = 200;
  EXPECT_TRUE(a == b);
  CTimeCus bad(-1);
  EXPECT_EQ(bad.GetYear(), 0);
  EXPECT_EQ(bad.GetMonth(), 0);
  // Hour 0 is a real hour, so failure needs -1 here, whereas 0 is free to mark a bad year, month
  // or weekday.
  EXPECT_EQ(bad.GetHour(), -1);
  EXPECT_EQ(bad.GetDayOfWeek(), 0);
  struct tm tm;
  EXPECT_EQ(bad.GetLocalTm(&tm), nullptr);
  EXPECT_EQ(b.GetGmtTm(nullptr), nullptr);
  EXPECT_EQ(bad.Format("%Y"), "");
  // The GMT form gives the same text in whatever zone the test runs.
  EXPECT_EQ(CTimeCus(0).FormatGmt("%Y%m%d%H"), "1970010100");
}

TEST(CTimeFormat, ReplacesQuarterPlaceholders) {
  CTimeFormat f;
  struct { int month; const char* format; const char* text; } cases[] = {
      {4, "%Y年第%E季度", "2024年第二季度"},
      {0, "%Y Q%e", "2024 Q1"},
      {11, "%E%E-%e", "四四-4"},
      {8, "%m", "09"},
  };
  for (const auto& c : cases) {
    struct tm tm = {};
    tm.tm_year = 124;
    // tm_mon counts from 0, so 4 is May, in the second quarter, and 11 is December, in the fourth.
    tm.tm_mon = c.month;
    tm.tm_mday = 15;
    tm.tm_isdst = -1;
    EXPECT_EQ(f.FormatDateTime(&tm, c.format), c.text) << c.format;
  }
  CTimeFormat custom(f);
  // The keys count quarters from 0: "1" names the second quarter, so May finds it and January,
  // with key 0, finds nothing. The digit from %e still counts from 1.
  custom.SetSeasonDefine("%E", "{\"1\":\"夏$1\"}");
  struct tm may = {};
  may.tm_year = 124;
  may.tm_mon = 4;
  may.tm_mday = 1;
  EXPECT_EQ(custom.FormatDateTime(&may, "%E|%e"), "夏$1|2") << "names are taken literally";
  may.tm_mon = 0;
  EXPECT_EQ(custom.FormatDateTime(&may, "[%E]"), "[]") << "a quarter without a name";
  custom.SetSeasonDefine("%E", "not json");
  EXPECT_EQ(custom.FormatDateTime(&may, "[%E]"), "[]");
  EXPECT_EQ(f.FormatDateTime(&may, "%E"), "一") << "the copy shares, the original keeps its own";

  struct tm before = {};
  // tm_year counts from 1900, so this is 1960, before the Unix epoch, and formatting throws
  // instead of returning a text.
  before.tm_year = 60;
  before.tm_mday = 1;
  EXPECT_THROW(f.FormatDateTime(&before, "%Y"), std::invalid_argument);
}

}  // namespace
