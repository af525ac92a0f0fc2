// Calendar boundaries, date numbers and texts, all under TZ=CST-8.
#include "base/time/calendar.h"

#include <gtest/gtest.h>

#include <climits>

namespace qor_base {
// Forwards to TimeConvert::TypeSecond. It must stay in qor_base: inside the unnamed namespace
// below it would be a different type from qor_base::TimeConvertAccess.
struct TimeConvertAccess {
  static int32_t TypeSecond(int32_t type) { return TimeConvert::TypeSecond(type); }
};
}  // namespace qor_base

using qor_base::TimeConvert;

namespace {

// 2024-01-01 00:00:00 UTC, a Monday.
constexpr int32_t k20240101 = 1704067200;
constexpr int32_t kDay = 86400;

// Small types are fixed periods, with a month of 30 days, a year of 365 and a half year of 182.5.
// The cases from 1001 on count units above a round base: 1300 is 300 minutes, 18000 seconds, and
// 3000 is 1000 days. Numbers just past a range, such as 1301 and 3001, give 1, as do 14 and -1,
// while type 11 gives 0.
TEST(TimeConvert, SecondsPerPeriodType) {
  struct { int32_t type, seconds; } cases[] = {
      {0, 1},         {1, 60},         {4, 300},   {7, 3600},      {8, 86400},  {9, 604800},
      {10, 2592000},  {11, 0},         {12, 31536000}, {13, 15768000}, {14, 1},   {-1, 1},
      {1001, 60},     {1300, 18000},   {1301, 1},  {2001, 86400},  {3000, 86400000}, {3001, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(qor_base::TimeConvertAccess::TypeSecond(c.type), c.seconds) << c.type;
}

TEST(TimeConvert, DayAndWeekBoundaries) {
  EXPECT_EQ(TimeConvert::TodayTime(k20240101 + 13 * 3600), k20240101);
  // 17:00 UTC is 01:00 on 2 January at UTC+8. The result is that date's midnight written as if it
  // were UTC, not the true instant of local midnight, which would be k20240101 + 16 hours.
  // YMDToLocal below returns true instants, so the two must not be mixed.
  EXPECT_EQ(TimeConvert::TodayLocalTime(k20240101 + 17 * 3600), k20240101 + kDay)
      << "01:00 local on 2 January, counted in local seconds";
  EXPECT_EQ(TimeConvert::NextWeek(k20240101), k20240101 + 7 * kDay) << "Monday to next Monday";
  EXPECT_EQ(TimeConvert::NextWeek(k20240101 + 3 * kDay + 5), k20240101 + 7 * kDay);
  // Six days after Monday is Sunday, which still belongs to the week begun on that Monday,
  // although WeekDay numbers Sunday 0.
  EXPECT_EQ(TimeConvert::ThisWeek(k20240101 + 6 * kDay), k20240101);
  EXPECT_EQ(TimeConvert::WeekDay(0), 4) << "1 January 1970 was a Thursday";
  EXPECT_EQ(qor_base::GetWeekDay(k20240101), 1);
  EXPECT_EQ(TimeConvert::NextDay(k20240101 + 5), k20240101 + kDay);
  // Counts calendar days, not elapsed time: the two instants are 92805 seconds apart, little more
  // than one day, but their dates differ by two.
  EXPECT_EQ(TimeConvert::DayDifference(k20240101 + 2 * kDay + 5, k20240101 + 80000), 2);
  // 23:00 UTC on 1 January is 07:00 local on the 2nd.
  EXPECT_EQ(TimeConvert::DayDifferenceLocalTime(k20240101 + 23 * 3600, k20240101), 1);
  EXPECT_EQ(TimeConvert::DayDifference(k20240101 + 23 * 3600, k20240101), 0);
}

TEST(TimeConvert, MonthQuarterHalfYearAndYearStarts) {
  const int32_t t = 1715774400;  // 2024-05-15 12:00:00 UTC
  // The steps count from the start of the current period and carry into the next year: May plus 8
  // months is month 13, so January 2025, and the second quarter plus 3 is the first quarter of
  // 2025. A time before 1970 gives -1.
  struct { int32_t got, expect; const char* what; } cases[] = {
      {TimeConvert::ThisMonth(t), 1714521600, "2024-05-01"},
      {TimeConvert::NextMonth(t, 1), 1717200000, "2024-06-01"},
      {TimeConvert::NextMonth(t, 8), 1735689600, "2025-01-01"},
      {TimeConvert::ThisQuater(t), 1711929600, "2024-04-01"},
      {TimeConvert::NextQuater(t, 1), 1719792000, "2024-07-01"},
      {TimeConvert::NextQuater(t, 3), 1735689600, "2025-01-01"},
      {TimeConvert::ThisHalfYear(t), 1704067200, "2024-01-01"},
      {TimeConvert::NextHalfYear(t, 1), 1719792000, "2024-07-01"},
      {TimeConvert::ThisYear(t), 1704067200, "2024-01-01"},
      {TimeConvert::NextYear(t, 1), 1735689600, "2025-01-01"},
      {TimeConvert::ThisMonth(-5), -1, "before 1970"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect) << c.what;
}

TEST(TimeConvert, DateAndTimeNumbers) {
  EXPECT_EQ(TimeConvert::GmToYMD(k20240101 + 23 * 3600), 20240101);
  EXPECT_EQ(TimeConvert::LocalToYMD(k20240101 + 23 * 3600), 20240102);
  // The epoch itself gives 0 and not 19700101, the same result as for the negative time below.
  EXPECT_EQ(TimeConvert::GmToYMD(0), 0);
  EXPECT_EQ(TimeConvert::LocalToYMD(-1), 0);
  // Midnight at UTC+8 falls 8 hours before midnight UTC of the same date. Dates outside the
  // supported range give 0 here, whereas the text readers below give -1.
  EXPECT_EQ(TimeConvert::YMDToLocal(20240101), k20240101 - 8 * 3600);
  EXPECT_EQ(TimeConvert::YMDToLocal(19691231), 0);
  EXPECT_EQ(TimeConvert::YMDToLocal(21000101), 0);
  EXPECT_EQ(TimeConvert::YMDToGm(20240101), k20240101);
  EXPECT_EQ(TimeConvert::YMDToGm(0), 0);
  EXPECT_EQ(TimeConvert::GmToHMS(k20240101 + 9 * 3600 + 30 * 60 + 5), 93005);
  EXPECT_EQ(TimeConvert::GmToHMS(0), 0);
  EXPECT_EQ(TimeConvert::HMSToSecond(93005), 9 * 3600 + 30 * 60 + 5);
  // The digits above the lowest six are ignored: 1093005 is read as 09:30:05, and 12150000 below
  // as 15:00:00.
  EXPECT_EQ(TimeConvert::HHMMSSToTime(1093005), 9 * 3600 + 30 * 60 + 5);
  EXPECT_EQ(TimeConvert::FormatHHMMSS(93005), "9:30:05");
  EXPECT_EQ(TimeConvert::FormatHHMMSS(12150000), "15:00:00");
  EXPECT_EQ(TimeConvert::StringToHHMMSS("9:30:05"), 93005);
  EXPECT_EQ(TimeConvert::StringToHHMMSS("14:57"), 145700);
  EXPECT_EQ(TimeConvert::StringToHHMMSS("x"), 0);
  // 31 February is normalised to 2 March.
  EXPECT_EQ(TimeConvert::YYYYMMDDToTime(20240231), TimeConvert::YYYYMMDDToTime(20240302));
  // This is local midnight: 2 March 00:00 UTC is 1709337600, less 28800 seconds.
  EXPECT_EQ(TimeConvert::YYYYMMDDToTime(20240302), 1709308800);
  EXPECT_EQ(TimeConvert::YYYYMMDDToTime(19000101), 0);
  // Month 13 is capped to 12 and day 99 to 31. The cap knows nothing of month lengths, so 31
  // February passes it and is carried into March as above.
  EXPECT_EQ(TimeConvert::YYYYMMDDToTime(20241399), TimeConvert::YYYYMMDDToTime(20241231));
  EXPECT_EQ(TimeConvert::YYYYMMDDHHMMSSToTime(20240102093005ull), 1704159005);
  EXPECT_EQ(TimeConvert::YYYYMMDDHHMMSSToTime(20240102999999ull), 1704211199) << "23:59:59";
  EXPECT_EQ(TimeConvert::YYYYMMDDHHMMSSToTime(19000101000000ull), 0);
  EXPECT_EQ(TimeConvert::TimeToYYYYMMDD(k20240101 + 20 * 3600), "20240102");
  struct tm ok = {};
  // tm_year counts from 1900, so 124 is 2024 and the 139 below is 2039, which is refused. The day
  // is set because a zeroed record holds day 0, outside the range of tm_mday.
  ok.tm_year = 124;
  ok.tm_mday = 1;
  EXPECT_TRUE(TimeConvert::IsValidTm(&ok));
  ok.tm_year = 139;
  EXPECT_FALSE(TimeConvert::IsValidTm(&ok));
  EXPECT_FALSE(TimeConvert::IsValidTm(nullptr));
}

// The texts are taken as UTC: "24/01/02,09:30" is 1704067200 + 86400 + 34200. Two-digit years
// cover 1970 (70) to 2038 (38), and the last readable date is 2038-01-19, since the following
// midnight exceeds 32 bits. Out-of-range fields give -1 instead of being capped as in the number
// forms. An hour without minutes is dropped, leaving midnight.
TEST(TimeConvert, ReadsDateTexts) {
  struct { const char* text; int32_t expect; } cases[] = {
      {"24/01/02,09:30", 1704187800},        {"2024-1-2", 1704153600},
      {"2024/01/02,09:30:15", 1704187815},   {"99-12-31", 946598400},
      // Read through local time: within 8 hours of 1970 the conversion fails.
      {"70/1/1", -1},                        {"70/1/2", 86400},
      {"38/1/19", 2147472000},               {"38/1/20", -1},
      {"2040-01-01", -1},                    {"2024/13/01", -1},
      {"2024/12/32", -1},                    {"2024/01/02,24:00", -1},
      {"2024/01/02,09:60", -1},              {"2024/01/02,09:30:60", -1},
      {"1969/12/31", -1},                    {"2038/12/31", -1},
      {"2024/01", -1},                       {"2024/01/02,09", 1704153600},
      {"", -1},                              {"abc", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeConvert::GetTimeFromString(c.text), c.expect) << c.text;
  EXPECT_EQ(TimeConvert::GetTimeFromString(nullptr), -1);
  // The second argument shifts the date by days, across month ends too. A text that
  // GetTimeFromString answers with -1, which includes 1970-1-1, gives an empty string.
  EXPECT_EQ(TimeConvert::GetOtherTimeString("2024-1-31", 1), "2024/02/01");
  EXPECT_EQ(TimeConvert::GetOtherTimeString("2024-1-2", -1), "2024/01/01");
  EXPECT_EQ(TimeConvert::GetOtherTimeString("1970-1-1", 0), "");
  EXPECT_EQ(TimeConvert::GetOtherTimeString("bad", 3), "");
}

// Parts that are zero are left out, even between others: 172860 is 2 days and 60 seconds, printed
// without hours. Zero seconds therefore print as an empty text.
TEST(TimeConvert, FormatsDurationsInWords) {
  struct { int32_t seconds; const char* text; } cases[] = {
      {0, ""},           {86400, "1天"},       {90061, "1天1小时1分1秒"}, {3660, "1小时1分"},
      {59, "59秒"},      {3600, "1小时"},      {172860, "2天1分"},      {86401, "1天1秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeConvert::FormatSecond(c.seconds), c.text) << c.seconds;
}

TEST(TimeConvert, TradeDaysAreWeekdaysInUtc) {
  EXPECT_TRUE(TimeConvert::IsTradeDay(k20240101)) << "New Year's Day is a Monday: no holidays";
  EXPECT_FALSE(TimeConvert::IsTradeDay(k20240101 + 5 * kDay));
  EXPECT_FALSE(TimeConvert::IsTradeDay(k20240101 + 6 * kDay));
  // At UTC+8 this instant is already Saturday 07:00, so the check would fail if the weekday were
  // taken from local time.
  EXPECT_TRUE(TimeConvert::IsTradeDay(k20240101 + 4 * kDay + 23 * 3600)) << "Friday 23:00 UTC";
  // -100000 falls on Tuesday, 30 December 1969, so it is refused for being negative and not for
  // its weekday.
  EXPECT_FALSE(TimeConvert::IsTradeDay(-100000));
}

TEST(TimeConvert, FormatsInLocalTimeAndUtc) {
  EXPECT_EQ(TimeConvert::FormatTime(k20240101, "%Y-%m-%d %H:%M"), "2024-01-01 08:00");
  EXPECT_EQ(TimeConvert::FormatGmt(k20240101, "%Y-%m-%d %H:%M"), "2024-01-01 00:00");
  EXPECT_EQ(TimeConvert::FormatTime(k20240101, nullptr), "");
  EXPECT_EQ(TimeConvert::FormatTime(-1, "%Y"), "");
  // A result of 200 characters yields an empty string, not a cut one. The temporary std::string
  // lives until the full expression ends, so the pointer stays valid during the call.
  EXPECT_EQ(TimeConvert::FormatTime(k20240101, std::string(200, 'x').c_str()), "");
}

}  // namespace
