// The calendar functions against Python's datetime over many random instants.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "base/time/calendar.h"
#include "platform/testing/scratch_folder.h"

using qor_base::TimeConvert;

namespace {

// Reads lines of "t n" and prints sixteen columns: the two inputs, twelve expected numbers, then
// two date texts. The column order must match the v[] indices used in the test. month_start folds
// months past December into later years: month 14 of 2024 gives 2024 + 13 // 12 = 2025 and 13 % 12
// + 1 = 2, so 1 February 2025. The texts join date and time with a comma, because a space would
// split them into two tokens for %31s.
const char kScript[] = R"PY(
import sys
from datetime import datetime, timezone, timedelta
utc = timezone.utc
cst = timezone(timedelta(hours=8))
def ts(d): return int(d.replace(tzinfo=utc).timestamp())
def month_start(y, m): return ts(datetime(y + (m - 1) // 12, (m - 1) % 12 + 1, 1))
for line in sys.stdin:
    t, n = map(int, line.split())
    d = datetime.fromtimestamp(t, utc)
    l = datetime.fromtimestamp(t, cst)
    q = (d.month - 1) // 3
    h = (d.month - 1) // 6
    print(t, n,
          ts(datetime(d.year, d.month, d.day)),
          month_start(d.year, d.month),
          month_start(d.year, d.month + n),
          month_start(d.year, q * 3 + 1 + 3 * n),
          month_start(d.year, h * 6 + 1 + 6 * n),
          ts(datetime(d.year + n, 1, 1)),
          d.isoweekday() % 7,
          d.year * 10000 + d.month * 100 + d.day,
          l.year * 10000 + l.month * 100 + l.day,
          d.hour * 10000 + d.minute * 100 + d.second,
          ts(datetime(d.year, d.month, d.day) - timedelta(days=d.weekday())),
          int(datetime(l.year, l.month, l.day, tzinfo=cst).timestamp()),
          d.strftime("%Y-%m-%d,%H:%M:%S"),
          d.strftime("%y/%m/%d,%H:%M"))
)PY";

TEST(CalendarAgainstPython, RandomInstants) {
  qor_test::ScratchFolder scratch("qor_calendar");
  const std::string dir = scratch.path();
  std::string script_path = dir + "/check.py", input_path = dir + "/input.txt";
  std::FILE* script = std::fopen(script_path.c_str(), "w");
  ASSERT_NE(script, nullptr);
  std::fputs(kScript, script);
  // Closing flushes the buffered text, so the script is complete on disk before Python opens it by
  // name.
  std::fclose(script);

  // The fixed seed makes a failing instant come up again on the next run with the same standard
  // library.
  std::mt19937 rng(20240515);
  // 1971 to 2024, and at most 12 periods on: every result stays inside 32 bits.
  std::uniform_int_distribution<int32_t> instant(31536000, 1735689599);
  std::uniform_int_distribution<int32_t> step(0, 12);
  std::ostringstream input;
  const int kCount = 4000;
  for (int i = 0; i < kCount; ++i) input << instant(rng) << ' ' << step(rng) << '\n';
  std::FILE* in = std::fopen(input_path.c_str(), "w");
  std::fputs(input.str().c_str(), in);
  std::fclose(in);

  // popen succeeds as soon as the shell starts. If Python itself fails, the loop below reads no
  // rows and the count check at the end reports it.
  std::FILE* out = popen(("/usr/bin/python3 " + script_path + " < " + input_path).c_str(), "r");
  ASSERT_NE(out, nullptr);
  int rows = 0;
  long long v[16];
  char full[32], short_form[32];
  while (std::fscanf(out, "%lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %31s %31s",
                     &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                     &v[11], &v[12], &v[13], full, short_form) == 16) {
    // The inputs come back in the row itself, so the comparison needs no second list kept in step
    // with the output.
    int32_t t = static_cast<int32_t>(v[0]), n = static_cast<int32_t>(v[1]);
    SCOPED_TRACE(t);
    EXPECT_EQ(TimeConvert::TodayTime(t), v[2]);
    EXPECT_EQ(TimeConvert::ThisMonth(t), v[3]);
    EXPECT_EQ(TimeConvert::NextMonth(t, n), v[4]);
    EXPECT_EQ(TimeConvert::NextQuater(t, n), v[5]);
    EXPECT_EQ(TimeConvert::NextHalfYear(t, n), v[6]);
    EXPECT_EQ(TimeConvert::NextYear(t, n), v[7]);
    EXPECT_EQ(TimeConvert::WeekDay(t), v[8]);
    EXPECT_EQ(TimeConvert::GmToYMD(t), v[9]);
    EXPECT_EQ(TimeConvert::LocalToYMD(t), v[10]);
    EXPECT_EQ(TimeConvert::GmToHMS(t), v[11]);
    EXPECT_EQ(TimeConvert::ThisWeek(t), v[12]);
    // The inverse direction: the expected local date goes in, and the true instant of midnight at
    // UTC+8 must come out. The next check does the same for the UTC date and must return the
    // TodayTime value.
    EXPECT_EQ(TimeConvert::YMDToLocal(static_cast<int32_t>(v[10])), v[13]);
    EXPECT_EQ(TimeConvert::YMDToGm(static_cast<int32_t>(v[9])), v[2]);
    EXPECT_EQ(TimeConvert::IsTradeDay(t), v[8] >= 1 && v[8] <= 5);
    // The texts read back as UTC; the two-digit form has no seconds.
    EXPECT_EQ(TimeConvert::GetTimeFromString(full), t) << full;
    EXPECT_EQ(TimeConvert::GetTimeFromString(short_form), t - t % 60) << short_form;
    ++rows;
  }
  pclose(out);
  // The loop ends quietly at the first malformed or missing row, so without this check a short
  // output would pass.
  EXPECT_EQ(rows, kCount);
}

}  // namespace
