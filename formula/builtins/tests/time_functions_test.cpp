// The time and calendar built-ins and the lunar calendar: readers over a bar
// handed in as a chart hands it, the four conversions, BARPOS, and the lunar
// table made from python3-lunardate, checked year by year against the new
// moons and solar terms (lunar_oracle.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/time_functions.h"
#include "formula/builtins/time_functions_internal.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"
#include "oracle_lines.h"

namespace qor_formula {
namespace {

using qor_formula_test::Block;
using qor_formula_test::Env;

// Short form of the invalid value for the expected series.
constexpr double x = kInvalidValue;

using qor_formula_test::Series;

// The stamp is 16514 days of 86400 s plus 34507 s, which the readers show as 9:35:07 on 20 March
// 2015. DATE counts years from 1900, hence 1150320, and TIME0 is 34507 less eight hours, 5707. The
// same day is the first of the second lunar month.
TEST(TimeReaders, ABarStampedOnAFridayMorning) {
  DataCenter::SetProxy(0);
  ASSERT_TRUE(DataCenter::GetInstance()->Init());
  Env env(Environment::NewInstace());
  env->SetObjects({"600000"});
  env->SetPeriod(kPeriodDay);
  env->SetCycle(-1, -1);
  // Read before bar data is stored: the reader still returns a block, with no valid slot in it.
  Block none(TIME(env.get()));
  ASSERT_TRUE(none) << "generated code never gets null";
  EXPECT_EQ(FirstValidIndex(none.get()), MemBlockSize(none.get()));

  // One row holding the stamp, nested below in an outer table as its data column, the shape in
  // which the bars go to the data centre.
  table_t* rows = table_create("time:i;close:f", 1, "");
  table_set_int(rows, 0, 0, 1426844107);
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, top, false, -1);
  table_destory(top);
  // The environment gets the same stamp as the stored row, so that the current bar and the data
  // agree.
  env->cycle_times = {1426844107};

  struct Case {
    MemBlock* (*reader)(void*);
    double want;
  };
  const Case cases[] = {{&TIME, 93507}, {&DATE, 1150320},   {&YEAR, 2015}, {&MONTH, 3},
                        {&DAY, 20},     {&HOUR, 9},         {&MINUTE, 35}, {&WEEKDAY, 5},
                        {&TIME0, 5707}, {&DAYS1970, 16514}, {&LDAY, 1},    {&LMONTH, 2},
                        {&LYEAR, 2015}};
  for (const Case& c : cases) {
    Block got(c.reader(env.get()));
    ASSERT_TRUE(got);
    EXPECT_EQ(qor_formula_test::Values(got.get()), std::vector<double>{c.want}) << c.want;
  }
  // Called with 0 here, BARPOS returns ten slots, all invalid.
  Block position(BARPOS(env.get(), 0));
  EXPECT_EQ(qor_formula_test::Values(position.get()), std::vector<double>(10, x));
  // Lets go of the environment before the data centre is shut down.
  env.reset();
  DataCenter::GetInstance()->UnInit();
}

// Dates outside 1970 to 2038 give -1, as does month 13, but a day too large rolls over: 700132 is
// 1 February, day 31. Times beyond a day wrap one way only: 90000 s become 10000 (1:00:00), while
// 250000 becomes 90000 s. Negative seconds count back from midnight and keep the sign: -3661 is
// 86400 - 3661 = 82739 s, 22:58:59, written -225859. A full hour is written with 60 seconds, so
// -3600 gives -225960.
TEST(TimeConversions, DatesDayCountsAndTimesOfDay) {
  Env env(Environment::NewInstace());
  struct Case {
    MemBlock* (*convert)(void*, int, MemBlock*, const MemBlock*);
    double in, out;
  };
  // clang-format off
  const Case cases[] = {
      {&D1970TODATE, 0, 700101}, {&D1970TODATE, 16514, 1150320}, {&D1970TODATE, -1, -1}, {&D1970TODATE, 24856, -1},
      {&DATETOD1970, 700101, 0}, {&DATETOD1970, 1000229, 11016}, {&DATETOD1970, 1381231, 25201},
      {&DATETOD1970, 691231, -1}, {&DATETOD1970, 1390101, -1}, {&DATETOD1970, 1151320, -1},
      {&DATETOD1970, 700132, 31},
      {&T0TOTIME, 34507, 93507}, {&T0TOTIME, 90000, 10000}, {&T0TOTIME, -1, -235959},
      {&T0TOTIME, -3661, -225859}, {&T0TOTIME, -3600, -225960},
      {&TIMETOT0, 93507, 34507}, {&TIMETOT0, 250000, 90000}, {&TIMETOT0, -225859, -3661},
      {&TIMETOT0, -225960, -3600},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A size of -1 makes a scalar block; the output is a series of one slot that starts invalid.
    Block in(NewMemBlock(-1, c.in)), out(NewMemBlock(1, x));
    EXPECT_EQ(c.convert(env.get(), -1, out.get(), in.get()), out.get());
    EXPECT_EQ(out->data[0], c.out) << c.in;
  }
  // There and back for seconds within a day on both sides of zero. The step of 97 moves through
  // changing minutes and seconds without trying every value.
  for (int s = -86399; s < 86400; s += 97) {
    Block in(NewMemBlock(-1, s)), time(NewMemBlock(1, x)), back(NewMemBlock(1, x));
    T0TOTIME(env.get(), -1, time.get(), in.get());
    TIMETOT0(env.get(), -1, back.get(), time.get());
    EXPECT_EQ(back->data[0], s);
  }
}

// Bar by bar, each conversion writes what the whole-series call writes, and
// nothing before the argument's first value.
TEST(TimeConversions, BarByBarCallsMatchTheWholeSeries) {
  Env env(Environment::NewInstace());
  using Conversion = MemBlock* (*)(void*, int, MemBlock*, const MemBlock*);
  const Conversion conversions[] = {&DATETOD1970, &D1970TODATE, &T0TOTIME, &TIMETOT0};
  // Three invalid slots in front and one at bar 6, between values that suit different conversions.
  // All four run over the same series, so values out of a conversion's range are compared too.
  Block argument = Series({x, x, x, 1150320, 16514, 93507, x, 60});
  for (Conversion convert : conversions) {
    Block whole(NewMemBlock(8, x)), by_bar(NewMemBlock(8, x));
    convert(env.get(), -1, whole.get(), argument.get());
    // Each call may fill its own slot only, and together the eight calls must add up to the
    // whole-series result.
    for (int bar = 0; bar < 8; ++bar) convert(env.get(), bar, by_bar.get(), argument.get());
    const std::vector<double> want = qor_formula_test::Values(whole.get());
    EXPECT_EQ(qor_formula_test::Values(by_bar.get()), want);
    EXPECT_EQ(std::vector<double>(want.begin(), want.begin() + 3), std::vector<double>(3, x));
  }
}

// Writing starts at the argument's first valid slot, 5 here: 60 s are 0:01:00, written 100, then
// 200 and 300. With current 6 slot 6 alone changes.
TEST(TimeConversions, PositionsFollowCurrentAndTheFirstValidSlot) {
  Env env(Environment::NewInstace());
  Block seconds = Series({x, x, x, x, x, 60, 120, 180});
  // Filled with 7, a valid number, so that slots the call leaves alone can be told from slots
  // written as invalid.
  Block out(NewMemBlock(8, 7));
  T0TOTIME(env.get(), -1, out.get(), seconds.get());
  EXPECT_EQ(qor_formula_test::Values(out.get()), (std::vector<double>{7, 7, 7, 7, 7, 100, 200, 300}));
  Block one(NewMemBlock(8, 7));
  T0TOTIME(env.get(), 6, one.get(), seconds.get());
  EXPECT_EQ(qor_formula_test::Values(one.get()), (std::vector<double>{7, 7, 7, 7, 7, 7, 200, 7}));
  // A series without a valid slot and an invalid scalar both write nothing, not even the invalid
  // value, so the 7s remain.
  Block invalid = Series({x, x});
  Block untouched(NewMemBlock(2, 7));
  T0TOTIME(env.get(), -1, untouched.get(), invalid.get());
  Block scalar(NewMemBlock(-1, x));
  T0TOTIME(env.get(), -1, untouched.get(), scalar.get());
  EXPECT_EQ(qor_formula_test::Values(untouched.get()), (std::vector<double>{7, 7}));
  // A current below -1 and a null environment still return the result block, so a caller can use
  // the return value without a check.
  EXPECT_EQ(T0TOTIME(env.get(), -2, untouched.get(), seconds.get()), untouched.get());
  EXPECT_EQ(T0TOTIME(nullptr, -1, untouched.get(), seconds.get()), untouched.get());
}

// The table covers 1970 to 2099, and a year on either side gives null, which callers must check
// for.
TEST(LunarCalendar, TheBuildTimeTableHoldsThePublishedRows) {
  struct Row {
    int year;
    int word;
  };
  const Row rows[] = {{1970, 0x096D46}, {1984, 0xAB25C2}, {1990, 0x5497BB}, {2000, 0x0C9645},
                      {2020, 0x474AB9}, {2023, 0x24DAB6}, {2033, 0xB4AEBF}, {2099, 0x2D92B5}};
  for (const Row& row : rows) {
    const int* entry = LunarYearEntry(row.year);
    ASSERT_NE(entry, nullptr);
    // An entry is three ints of one byte each, the highest first: 0x0C, 0x96 and 0x45 join to
    // 0x0C9645 for the year 2000.
    EXPECT_EQ((entry[0] << 16) | (entry[1] << 8) | entry[2], row.word) << row.year;
  }
  EXPECT_EQ(LunarYearEntry(1969), nullptr);
  EXPECT_EQ(LunarYearEntry(2100), nullptr);
  const int* y2020 = LunarYearEntry(2020);
  // A leap year has 13 months, so 0 and 14 lie just outside the range; they count as not long
  // instead of reading beyond the entry's bits.
  EXPECT_EQ(LunarMonthIsLong(y2020, 0), 0);
  EXPECT_EQ(LunarMonthIsLong(y2020, 14), 0);
}

// The words the calendar rules give from the new moons and the principal
// terms. A year whose calendar turns on an event within a minute of midnight
// (the oracle prints the words either side) may hold any of them.
TEST(LunarCalendar, EveryYearAgreesWithTheAstronomy) {
  const auto oracle = qor_formula_test::OracleLines("formula/builtins/tests/lunar_oracle.py");
  // One line for each year from 1970 to 2099. A missing or partial output fails here, before at()
  // below could throw.
  ASSERT_EQ(oracle.size(), 130u) << "python3-ephem is missing (scripts/install-deps)";
  for (int year = 1970; year <= 2099; ++year) {
    const int* entry = LunarYearEntry(year);
    ASSERT_NE(entry, nullptr);
    // Held as a double to compare with the script's numbers; 24 bits fit exactly.
    const double word = (entry[0] << 16) | (entry[1] << 8) | entry[2];
    const std::vector<double>& want = oracle.at(std::to_string(year));
    ASSERT_FALSE(want.empty()) << year;
    // One word from the script must match exactly. Several mean that an event lies too close to
    // midnight to decide, so the table has to hold one of them.
    if (want.size() == 1) {
      EXPECT_EQ(word, want[0]) << year;
    } else {
      EXPECT_NE(std::find(want.begin(), want.end(), word), want.end()) << year;
    }
  }
}

// Packed as year, month and day in decimal digits. A leap month keeps the number of the month
// before it, so 2020-05-22 gives 20200430 and the next day 20200401 again. The year is the lunar
// one: 2000-01-01 still belongs to 1999. The first day covered is 1970-02-06, the lunar new year
// of the table's first row; the day before is refused.
TEST(LunarCalendar, GregorianDatesToPackedLunarDates) {
  struct Case {
    int y, m, d;
    bool ok;
    int packed;
  };
  // clang-format off
  const Case cases[] = {
      {2015, 3, 20, true, 20150201}, {2015, 2, 19, true, 20150101}, {2015, 2, 18, true, 20141230},
      {2020, 5, 22, true, 20200430}, {2020, 5, 23, true, 20200401}, {2020, 6, 21, true, 20200501},
      {2023, 3, 22, true, 20230201}, {2023, 4, 20, true, 20230301},
      {2000, 1, 1, true, 19991125},  {2033, 12, 22, true, 20331101}, {1970, 2, 6, true, 19700101},
      {2099, 12, 31, true, 20991120},
      // The new moon of 1978-09-03 00:09 UTC+8 begins the eighth month.
      {1978, 9, 2, true, 19780730},  {1978, 9, 3, true, 19780801},
      // The new moons of 2057-09-28 and 2097-08-07 lie 11 s and 43 s before
      // midnight by the oracle's Delta T: the table begins the ninth and the
      // seventh month on those days.
      {2057, 9, 28, true, 20570901}, {2097, 8, 7, true, 20970701},
      {1970, 2, 5, false, 0}, {1969, 12, 31, false, 0}, {2100, 1, 1, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Starts at 0 because a refused date must leave it at 0.
    int packed = 0;
    EXPECT_EQ(LunarDate(c.y, c.m, c.d, packed), c.ok) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(packed, c.packed) << c.y << "-" << c.m << "-" << c.d;
  }
}

}  // namespace
}  // namespace qor_formula
