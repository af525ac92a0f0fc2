// The field-data cache and the conversion of response tables, on tables
// built here: merges by time, reversal, minute compaction, read ranges, the
// time-series check, object codes and value-array fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/response_table_internal.h"
#include "formula_log_capture.h"

namespace qor_formula {
namespace {

// A deleter for unique_ptr, so a test's table is freed on every way out, also when a failed ASSERT
// returns from the middle of the test.
struct TableDestroyer {
  void operator()(table_t* table) const { table_destory(table); }
};
using Table = std::unique_ptr<table_t, TableDestroyer>;

// A whole multiple of 60 (60 * 23780250), so the times built from it lie exactly on a minute and
// cutting them to the minute leaves them as they are.
constexpr int32_t kMinute0930 = 1426815000;  // 2015-03-20 09:30 as stored

// A flat series table "time:i;close:f" read as one object (a "data" column
// of another type makes the whole table one series).
Table Series(const std::vector<int32_t>& times, const std::vector<float>& closes) {
  Table t(table_create("time:i;close:f;data:i", static_cast<int>(times.size()), "series"));
  // The loop runs over times and indexes closes alongside, so closes must be at least as long. The
  // data column is not written.
  for (size_t i = 0; i < times.size(); ++i) {
    table_set_int(t.get(), static_cast<int>(i), 0, times[i]);
    table_set_float(t.get(), static_cast<int>(i), 1, closes[i]);
  }
  return t;
}

// A fixed-width text cell.
void SetText(table_t* table, int row, int col, const char* text) {
  // Copies at most 15 characters and pads a shorter text with zeros up to 15, so in a 16-byte cell
  // the last byte is never written. A text shorter than 15 characters is therefore terminated by
  // the copy itself.
  std::strncpy(static_cast<char*>(table_get_buff(table, row, col)), text, 15);
}

// One object's single-value fields, as a conversion would give them.
ObjectFields Fields(const std::vector<int32_t>& times, const std::vector<double>& closes) {
  // Builds two buffers in a fixed order: first the times as numbers, then the values. Names passed
  // to SetData along with the result must follow that order, as {"time", "close"} does. The times
  // must not be empty, since front() and back() are read, and closes must be at least as long.
  ObjectFields object;
  object.times.assign(times.begin(), times.end());
  for (int k = 0; k < 2; ++k) {
    auto buffer = std::make_shared<_FieldBuffer>();
    buffer->single = std::make_shared<_FieldData>();
    // The bounds are taken in the order given, so for descending times startTime is the latest
    // time and endTime the earliest. The reversal test depends on this.
    buffer->single->startTime = times.front();
    buffer->single->endTime = times.back();
    buffer->single->values = NewMemBlock(static_cast<int>(times.size()), kInvalidValue);
    for (size_t i = 0; i < times.size(); ++i)
      buffer->single->values->data[i] = k == 0 ? times[i] : closes[i];
    object.buffers.push_back(buffer);
  }
  return object;
}

// Wraps one FieldCache under a fixed group, 4001, and a fixed code, so a test can put tables in
// and read fields and times back. Tests that need other periods or field names call Cache::SetData
// on the public cache member directly.
struct Store {
  // Converts and stores the table's one object; the update position.
  int32_t Put(table_t* table, DataPeriod period = kPeriod1Min, int32_t begin = -1) {
    std::vector<std::string> names, codes;
    std::vector<ObjectFields> objects;
    // EXPECT and not ASSERT, because a failed ASSERT does a plain return, which does not compile
    // in a function returning a value. After a failure the code goes on, and objects.at(0) throws
    // if nothing was parsed.
    EXPECT_TRUE(ParseResponseTable(names, objects, table, codes));
    int32_t pos = -1;
    // Stores the first object alone and drops SetData's result, so a refused series does not show
    // here. Tests of refusal call SetData themselves.
    Cache::SetData(pos, cache, 4001, period, "600000", names, objects.at(0), begin);
    return pos;
  }
  // Reads with a default range and copies the whole field. A field that is absent, or that holds
  // an array or tables and no single values, gives an empty vector, so a comparison with expected
  // numbers fails without a crash.
  std::vector<double> Values(const char* field, DataPeriod period = kPeriod1Min) {
    DataRange range;
    FieldBufferPtr buffer = Cache::GetData(cache, 4001, period, "600000", field, range);
    std::vector<double> out;
    if (!buffer || !buffer->single) return out;
    for (int i = 0; i < MemBlockSize(buffer->single->values); ++i)
      out.push_back(buffer->single->values->data[i]);
    return out;
  }
  // Returns a reference into the cache and not a copy, so what it shows follows later calls of
  // SetData.
  const std::deque<int32_t>& Times(DataPeriod period = kPeriod1Min) {
    return cache.groups[4001]["600000"][period].times;
  }
  FieldCache cache;
};

// Times are in seconds: At(2) is 120 after the base. Negative minutes would give earlier times in
// the same way.
int32_t At(int minutes) { return kMinute0930 + 60 * minutes; }

TEST(FieldCache, NewerBarsOverlappingTheLastAreAppendedAndThePositionCountsFromTheBegin) {
  Store store;
  store.Put(Series({At(1), At(2), At(3), At(4), At(5)}, {1, 2, 3, 4, 5}).get());
  // The begin is At(1) and the first incoming bar is At(5), which stands four places after it in
  // the time table, hence position 4. The bar at At(5) exists already, so its close turns from 5
  // into 50 while 6 and 7 are added behind it.
  const int32_t pos = store.Put(Series({At(5), At(6), At(7)}, {50, 60, 70}).get(), kPeriod1Min, At(1));
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(store.Times(), (std::deque<int32_t>{At(1), At(2), At(3), At(4), At(5), At(6), At(7)}));
  EXPECT_EQ(store.Values("close"), (std::vector<double>{1, 2, 3, 4, 50, 60, 70}));
  EXPECT_EQ(store.Values("time").size(), 7u);
}

TEST(FieldCache, OlderBarsGoInFrontAndBarsInsideAreOverwrittenInPlace) {
  Store store;
  // Starts late on purpose, so that there is room in front for older bars and a gap between 2 and
  // 10.
  store.Put(Series({At(10), At(11), At(12)}, {10, 11, 12}).get());
  // Before, with a gap: nothing is filled in.
  store.Put(Series({At(1), At(2)}, {1, 2}).get());
  EXPECT_EQ(store.Times(), (std::deque<int32_t>{At(1), At(2), At(10), At(11), At(12)}));
  EXPECT_EQ(store.Values("close"), (std::vector<double>{1, 2, 10, 11, 12}));
  // Inside: overwritten from the new first time on.
  DataRange range;
  const FieldDataPtr held =
      Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "close", range)->single;
  // By now the close field is 1, 2, 10, 11, 12. The incoming bars replace places 2 and 3, and the
  // 12 stays because the new data ends before it.
  store.Put(Series({At(10), At(11)}, {100, 110}).get());
  EXPECT_EQ(store.Values("close"), (std::vector<double>{1, 2, 100, 110, 12}));
  // The pointer taken before the write still sees 10 at At(10), although a new read gives 100. A
  // merge must therefore not write into a block that a reader holds; changing values in place
  // without a copy would break this check.
  EXPECT_EQ(held->values->data[2], 10) << "a reader's field data never changes under it";
  // Covering everything replaces it; the cached bars at times the new data
  // lacks stay at their times.
  store.Put(Series({At(0), At(20)}, {7, 8}).get());
  EXPECT_EQ(store.Values("close"), (std::vector<double>{7, 1, 2, 100, 110, 12, 8}));
}

// Every field's elements against the time table: time -> value, for the
// times the field spans.
std::map<int32_t, double> ByTime(Store& store, const char* field) {
  // Pairs a field's values with times through the entry's time table. A field may cover just a
  // part of that table, so reading its values from the front of the table would give them wrong
  // times.
  DataRange range;
  FieldBufferPtr buffer = Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", field, range);
  std::map<int32_t, double> out;
  if (!buffer || !buffer->single) return out;
  const std::deque<int32_t>& times = store.Times();
  // The first value belongs to startTime, and value k to the k-th time after it. With table times
  // 1, 2, 3, 5 and a field starting at 2, its second value is the one at 3.
  const auto first = std::lower_bound(times.begin(), times.end(), buffer->single->startTime);
  for (int k = 0; k < MemBlockSize(buffer->single->values); ++k) {
    EXPECT_LE(first + k, times.end() - 1) << field << ": more values than times";
    // EXPECT_LE reports a failure but does not stop, so the loop has to leave here before first[k]
    // reads past the table.
    if (first + k >= times.end()) break;
    out[first[k]] = buffer->single->values->data[k];
  }
  // Checks the other direction: with too few values the last time reached would be earlier than
  // endTime. Together with the check in the loop, this ties the number of values to the span the
  // field claims.
  EXPECT_EQ(out.empty() ? -1 : out.rbegin()->first, buffer->single->endTime) << field;
  return out;
}

TEST(FieldCache, NewBarsWhoseTimesTheTableLacksLandAtTheirOwnTimes) {
  struct Case {
    const char* what;
    // The closes show where a bar came from. At minute 33 a 33 means the cached bar was kept, and
    // 133 means the incoming one replaced it.
    std::vector<int32_t> cached, incoming;  // minutes; close = minute, new closes = 100 + minute
    std::map<int32_t, double> close;        // by minute
  };
  // clang-format off
  const Case cases[] = {
      {"a new time inside, then a cached one", {31, 33, 35}, {32, 33},
       {{31, 31}, {32, 132}, {33, 133}, {35, 35}}},
      {"new times between cached ones only", {31, 33, 35}, {32, 34},
       {{31, 31}, {32, 132}, {33, 33}, {34, 134}, {35, 35}}},
      {"over the back without the last cached time", {31, 33, 35}, {34, 36},
       {{31, 31}, {33, 33}, {34, 134}, {35, 35}, {36, 136}}},
      {"over the front with a time inside", {33, 35}, {31, 34},
       {{31, 131}, {33, 33}, {34, 134}, {35, 35}}},
      {"covering without the cached times", {32, 33, 34}, {31, 35},
       {{31, 131}, {32, 32}, {33, 33}, {34, 34}, {35, 135}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store;
    std::vector<int32_t> times;
    std::vector<float> closes;
    for (int32_t m : c.cached) times.push_back(At(m)), closes.push_back(static_cast<float>(m));
    store.Put(Series(times, closes).get());
    times.clear(), closes.clear();
    for (int32_t m : c.incoming) times.push_back(At(m)), closes.push_back(static_cast<float>(100 + m));
    store.Put(Series(times, closes).get());

    std::map<int32_t, double> close, time;
    for (const auto& bar : c.close) close[At(bar.first)] = bar.second;
    EXPECT_EQ(ByTime(store, "close"), close);
    std::deque<int32_t> table;
    // The time field is merged as an ordinary field beside the time table, so it is expected to
    // hold the table's own times. An inserted bar that left a filler or a shifted value there
    // would show up.
    for (const auto& bar : close) table.push_back(bar.first), time[bar.first] = bar.first;
    EXPECT_EQ(store.Times(), table);
    EXPECT_EQ(ByTime(store, "time"), time) << "each bar's time field is its time";
  }
}

// Storing rows singly makes the second one a harder case than the first: At(1) goes before At(10),
// but At(2) then has to go between At(1) and At(10), so it is an insertion and no longer a plain
// prepend.
TEST(FieldCache, FlatRowsOfOlderBarsGoInFrontOfTheCachedOnes) {
  Store store;
  store.Put(Series({At(10), At(11)}, {10, 11}).get());
  // Each row of a flat table is one object of one bar, stored in turn.
  Table rows(table_create("time:i;close:f", 3, "flat"));
  for (int i = 0; i < 3; ++i) {
    table_set_int(rows.get(), i, 0, At(1 + i));
    table_set_float(rows.get(), i, 1, static_cast<float>(1 + i));
  }
  std::vector<std::string> names, codes;
  std::vector<ObjectFields> objects;
  ASSERT_TRUE(ParseResponseTable(names, objects, rows.get(), codes));
  ASSERT_EQ(objects.size(), 3u);
  // The rows are stored in table order, each in a call of its own, so every call merges into what
  // the previous one left.
  for (ObjectFields& object : objects) {
    int32_t pos = -1;
    Cache::SetData(pos, store.cache, 4001, kPeriod1Min, "600000", names, object, -1);
  }
  EXPECT_EQ(store.Times(), (std::deque<int32_t>{At(1), At(2), At(3), At(10), At(11)}));
  EXPECT_EQ(ByTime(store, "close"),
            (std::map<int32_t, double>{{At(1), 1}, {At(2), 2}, {At(3), 3}, {At(10), 10}, {At(11), 11}}));
}

TEST(FieldCache, FieldsStoredApartKeepTheirBarsWhenTimesComeBetweenThem) {
  Store store;
  store.Put(Series({At(1), At(3), At(5)}, {1, 3, 5}).get());
  // Another field of the entry, over part of the table.
  ObjectFields volumes = Fields({At(1), At(3)}, {10, 30});
  int32_t pos = -1;
  // The names go with the two buffers of Fields by position, so the values 10 and 30 become "vol".
  // This field ends at At(3), while the entry's time table runs on to At(5).
  Cache::SetData(pos, store.cache, 4001, kPeriod1Min, "600000", {"time", "vol"}, volumes, -1);
  // A bar at 2 goes inside both fields; one at 5 is joined to vol across 4.
  store.Put(Series({At(2)}, {2}).get());
  ObjectFields late = Fields({At(5)}, {50});
  // The table has no time 4, so At(5) directly follows At(3) in it and vol grows by one value
  // without a filler.
  Cache::SetData(pos, store.cache, 4001, kPeriod1Min, "600000", {"time", "vol"}, late, -1);
  EXPECT_EQ(store.Times(), (std::deque<int32_t>{At(1), At(2), At(3), At(5)}));
  EXPECT_EQ(ByTime(store, "close"),
            (std::map<int32_t, double>{{At(1), 1}, {At(2), 2}, {At(3), 3}, {At(5), 5}}));
  // The bar at 2 came with a close but no vol. Since vol spans that time, it must get
  // kInvalidValue there; without it the 30 would slip from At(3) to At(2).
  EXPECT_EQ(ByTime(store, "vol"),
            (std::map<int32_t, double>{{At(1), 10}, {At(2), kInvalidValue}, {At(3), 30}, {At(5), 50}}));
}

TEST(FieldCache, DescendingAnswersAreReversedAndIntradayTimesCutToTheMinute) {
  Store store;
  ObjectFields descending = Fields({At(3), At(2), At(1)}, {3, 2, 1});
  int32_t pos = -1;
  Cache::SetData(pos, store.cache, 4001, kPeriod1Min, "600000", {"time", "close"}, descending, -1);
  EXPECT_EQ(store.Times(), (std::deque<int32_t>{At(1), At(2), At(3)}));
  EXPECT_EQ(store.Values("close"), (std::vector<double>{1, 2, 3}));
  // Fields set startTime to At(3) for the descending input, so reversing the values is not enough:
  // the bounds have to be turned round as well.
  DataRange range;
  EXPECT_EQ(Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "close", range)->single->startTime,
            At(1));

  // The first two times both cut to At(0), and the later value, 40, is the one kept. The third
  // cuts to At(1) with 70. The intraday period has its own entry, apart from the one-minute bars
  // stored above.
  ObjectFields seconds = Fields({At(0) + 5, At(0) + 40, At(1) + 10}, {5, 40, 70});
  Cache::SetData(pos, store.cache, 4001, kPeriodIntraday, "600000", {"time", "close"}, seconds, -1);
  EXPECT_EQ(store.Times(kPeriodIntraday), (std::deque<int32_t>{At(0), At(1)}));
  EXPECT_EQ(store.Values("close", kPeriodIntraday), (std::vector<double>{40, 70}));
}

// A table of one time takes its own bar again (today's bar updated before a
// second exists); for intraday, many ticks of that minute, compacted to it.
TEST(FieldCache, ATableOfOneTimeTakesItsOwnBarAgain) {
  struct Case {
    DataPeriod period;
    std::vector<int32_t> times;
  };
  std::vector<int32_t> ticks;
  // Integer division spreads 200 ticks over seconds 0 to 59: i = 0 gives 0 and i = 199 gives 59.
  // Several ticks share a second, so the times repeat but never fall, and they stay within one
  // minute.
  for (int i = 0; i < 200; ++i) ticks.push_back(At(0) + i * 59 / 199);
  const Case cases[] = {{kPeriodDay, {At(0)}}, {kPeriodIntraday, ticks}};
  for (const Case& c : cases) {
    Store store;
    ObjectFields first = Fields({At(0)}, {1});
    int32_t pos = -1;
    Cache::SetData(pos, store.cache, 4001, c.period, "600000", {"time", "close"}, first, -1);
    ObjectFields again = Fields(c.times, std::vector<double>(c.times.size(), 2));
    // The series begins and ends at the single cached time, the smallest overlap there is. It has
    // to count as an update of that bar, neither refused nor added as a second one.
    EXPECT_TRUE(Cache::SetData(pos, store.cache, 4001, c.period, "600000", {"time", "close"}, again, -1));
    EXPECT_EQ(store.Times(c.period), (std::deque<int32_t>{At(0)})) << c.period;
    EXPECT_EQ(store.Values("close", c.period), (std::vector<double>{2})) << c.period;
  }
}

// Bars out of order are refused whole with one warning, and what the cache
// held stays; equal times are refused too, except intraday, where the last
// of a minute is kept whether or not a time was cut.
TEST(FieldCache, BarsOutOfOrderAreRefusedAndIntradayKeepsTheLastOfAMinute) {
  struct Case {
    DataPeriod period;
    std::vector<int32_t> times;
  };
  // The first series falls from end to end (5 to 4) and the second rises (3 to 4), yet both turn
  // in the middle, so comparing just the ends would take them as descending and ascending. The
  // last is still out of order after its times are cut to the minute.
  const Case refused[] = {
      {kPeriod1Min, {At(5), At(3), At(4)}},
      {kPeriod1Min, {At(3), At(5), At(4)}},
      {kPeriodDay, {At(4), At(4), At(5)}},
      {kPeriodIntraday, {At(2) + 5, At(1) + 5, At(3) + 5}},
  };
  for (const Case& c : refused) {
    Store store;
    ObjectFields held = Fields({At(1), At(2)}, {1, 2});
    int32_t pos = -1;
    Cache::SetData(pos, store.cache, 4001, c.period, "600000", {"time", "close"}, held, -1);
    // Opened after the valid bars are stored, so the count below covers the refused call alone.
    qor_formula_test::FormulaLogCapture log;
    ObjectFields bad = Fields(c.times, std::vector<double>(c.times.size(), 9));
    EXPECT_FALSE(Cache::SetData(pos, store.cache, 4001, c.period, "600000", {"time", "close"}, bad, -1));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Has("Cache SetData 时间序列未按时间排列,数据被丢弃!"));
    EXPECT_EQ(store.Times(c.period), (std::deque<int32_t>{At(1), At(2)})) << c.period;
    EXPECT_EQ(store.Values("close", c.period), (std::vector<double>{1, 2})) << c.period;
    // Nor does such a series make an entry.
    Store empty;
    // Built afresh, so the second attempt does not depend on what the first call left in its
    // argument.
    ObjectFields bad_again = Fields(c.times, std::vector<double>(c.times.size(), 9));
    EXPECT_FALSE(
        Cache::SetData(pos, empty.cache, 4001, c.period, "600000", {"time", "close"}, bad_again, -1));
    EXPECT_TRUE(empty.cache.groups[4001]["600000"].empty()) << c.period;
  }

  Store store;
  // These times lie on the minute already, so cutting changes none of them. The two bars at At(1)
  // must still become one with the later value, 11, where a day series with equal times is refused
  // above.
  ObjectFields minutes = Fields({At(1), At(1), At(2)}, {1, 11, 2});
  int32_t pos = -1;
  EXPECT_TRUE(
      Cache::SetData(pos, store.cache, 4001, kPeriodIntraday, "600000", {"time", "close"}, minutes, -1));
  EXPECT_EQ(store.Times(kPeriodIntraday), (std::deque<int32_t>{At(1), At(2)}));
  EXPECT_EQ(store.Values("close", kPeriodIntraday), (std::vector<double>{11, 2}));
}

TEST(FieldCache, ReadRangesSelectWithinTheFieldOrRefuseWithTheirWarning) {
  Store store;
  store.Put(Series({At(1), At(2), At(3), At(4)}, {1, 2, 3, 4}).get());
  // A start or end of -1 leaves that side open. The expected first and count are places within the
  // field: At(2) to At(3) out of four bars gives first 1 and count 2.
  struct Case {
    int32_t start, end;
    bool check_start;
    bool found;
    int32_t first, count;
    const char* warning;
  };
  // clang-format off
  const Case cases[] = {
      {-1, -1, false, true, 0, 4, nullptr},
      {At(2), At(3), false, true, 1, 2, nullptr},
      {At(2), -1, false, true, 1, 3, nullptr},
      {At(0), At(3), false, false, 0, 0, "Cache SetDataRange startTime or endTime not in timetable!"},
      {At(3), At(2), false, false, 0, 0, "Cache SetDataRange startTime>endTime DataRange传递的start end 不合法!"},
      {At(2), -1, true, false, 0, 0, "Cache SetDataRange startTime<dataStartTime DataRange传递了无效的start!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    qor_formula_test::FormulaLogCapture log;
    DataRange range;
    range.startTime = c.start;
    range.endTime = c.end;
    // The range from At(2) with an open end appears twice in the cases: without this flag it gives
    // three bars, with it the read is refused.
    range.checkStart = c.check_start;
    // Asks for the times along with the values, which is why range.times is expected to hold one
    // time per selected bar.
    range.type = _FieldData::kWithTimes;
    FieldBufferPtr buffer = Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "close", range);
    EXPECT_EQ(buffer != nullptr, c.found) << c.start << " " << c.end;
    if (c.found) {
      EXPECT_EQ(range.start, c.first);
      EXPECT_EQ(range.count, c.count);
      EXPECT_EQ(range.times.size(), static_cast<size_t>(c.count));
    }
    if (c.warning) {
      EXPECT_TRUE(log.Has(c.warning)) << c.warning;
    }
  }
}

TEST(ResponseTable, FlatRowsAreObjectsWithTheirCodesCutBeforeTheLastDot) {
  Table t(table_create("obj:16c;time:i;price:f", 2, "flat"));
  SetText(t.get(), 0, 0, "ABC.DEF");
  SetText(t.get(), 1, 0, "600000.SH");
  for (int i = 0; i < 2; ++i) {
    table_set_int(t.get(), i, 1, 100 + i);
    // The values 9.5 and 10.5 are exact in float, so they can be compared for equality after the
    // conversion to double.
    table_set_float(t.get(), i, 2, 9.5f + i);
  }
  std::vector<std::string> names, codes;
  std::vector<ObjectFields> objects;
  ASSERT_TRUE(ParseResponseTable(names, objects, t.get(), codes));
  // The obj column goes into codes and not into names, so buffers are counted from the time
  // column: buffers[0] is time and buffers[1] is price.
  EXPECT_EQ(names, (std::vector<std::string>{"time", "price"}));
  EXPECT_EQ(codes, (std::vector<std::string>{"ABC", "600000"}));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].times, (std::deque<int32_t>{101}));
  EXPECT_EQ(objects[1].buffers[1]->single->values->data[0], 10.5);
  EXPECT_EQ(objects[1].buffers[1]->single->values->count, 1);
}

TEST(ResponseTable, NestedAnswersGiveEachObjectItsOwnSeries) {
  Table t(table_create("obj:32c;data:t", 3, "nested"));
  for (int i = 0; i < 3; ++i) {
    SetText(t.get(), i, 0, ("00000" + std::to_string(i)).c_str());
    table_t* rows = table_create("time:i;open:f;close:f", i + 1, "");
    // The inner table of row i has i + 1 bars, and its open column holds i throughout. A mix-up
    // between objects then shows in both the length and the values.
    for (int j = 0; j <= i; ++j) {
      table_set_int(rows, j, 0, 1000 + j);
      table_set_float(rows, j, 1, static_cast<float>(i));
      table_set_float(rows, j, 2, static_cast<float>(j));
    }
    // The inner table gets no Table handle and is not destroyed here. It passes into the outer
    // table, whose handle is the one that cleans up.
    table_set_table_raw(t.get(), i, 1, rows);
  }
  std::vector<std::string> names, codes;
  std::vector<ObjectFields> objects;
  ASSERT_TRUE(ParseResponseTable(names, objects, t.get(), codes));
  EXPECT_EQ(names, (std::vector<std::string>{"time", "open", "close"}));
  EXPECT_EQ(codes[2], "000002");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i].times.size(), static_cast<size_t>(i + 1));
    ASSERT_EQ(objects[i].buffers.size(), 3u);
    EXPECT_EQ(objects[i].buffers[1]->single->values->data[0], i);
  }
}

TEST(ResponseTable, ATimeThatDoesNotIncreaseEndsTheSeriesAndFloatTimesAreTruncated) {
  qor_formula_test::FormulaLogCapture log;
  // The third time, 150, is below 200, so the series is cut to two bars. Parsing still succeeds,
  // and the value buffers must be cut to the same count as the times.
  Table ints = Series({100, 200, 150}, {1, 2, 3});
  std::vector<std::string> names, codes;
  std::vector<ObjectFields> objects;
  ASSERT_TRUE(ParseResponseTable(names, objects, ints.get(), codes));
  EXPECT_TRUE(log.Has(",时间序列数据有误:3个时间中的第3个"));
  EXPECT_EQ(objects[0].times, (std::deque<int32_t>{100, 200}));
  EXPECT_EQ(objects[0].buffers[1]->single->values->count, 2);

  Table floats(table_create("time:f;close:f;data:i", 2, ""));
  table_set_float(floats.get(), 0, 0, 0.5f);
  table_set_float(floats.get(), 1, 0, 2.5f);
  // The same output vectors are used again, and objects[0] must now describe this table. Parsing
  // therefore has to replace earlier results and not append to them. The times 0.5 and 2.5
  // truncate to 0 and 2.
  ASSERT_TRUE(ParseResponseTable(names, objects, floats.get(), codes));
  EXPECT_EQ(objects[0].times, (std::deque<int32_t>{0, 2}));
  // A float time beyond 32 bits ends the series as a bad time does.
  table_set_float(floats.get(), 1, 0, 9.6e12f);
  ASSERT_TRUE(ParseResponseTable(names, objects, floats.get(), codes));
  EXPECT_EQ(objects[0].times, (std::deque<int32_t>{0}));
  // So does one that truncates to the time before it.
  table_set_float(floats.get(), 1, 0, 0.9f);
  // 0.9 truncates to 0, the same as the first time, so the check for rising times has to work on
  // the truncated numbers; as floats, 0.9 is still above 0.5.
  ASSERT_TRUE(ParseResponseTable(names, objects, floats.get(), codes));
  EXPECT_EQ(objects[0].times, (std::deque<int32_t>{0}));

  Table strange(table_create("time:i;d:d;s:s;data:i", 1, ""));
  table_set_int(strange.get(), 0, 0, 5);
  // Columns of other types keep their slot with a null buffer, so the buffers stay in step with
  // the names. Code that walks them must test for null.
  ASSERT_TRUE(ParseResponseTable(names, objects, strange.get(), codes));
  EXPECT_FALSE(objects[0].buffers[1]) << "a double column is not converted";
  EXPECT_FALSE(objects[0].buffers[2]) << "nor a text column";

  // Without a time column there is nothing to order the bars by, so parsing reports failure, as it
  // does for a null table.
  Table untimed(table_create("close:f", 1, ""));
  EXPECT_FALSE(ParseResponseTable(names, objects, untimed.get(), codes));
  EXPECT_FALSE(ParseResponseTable(names, objects, nullptr, codes));
}

// What a cache entry holds: its times, and each field's numbers in order.
std::string Contents(FieldCache& cache, const std::string& code) {
  // Turns an entry into text so that two caches can be compared in one step and a failure prints
  // both. Times are given in seconds from the base, so At(2) reads 120. A field with a null buffer
  // still prints its name, which sets it apart from a field that is missing.
  auto& entry = cache.groups[4001][code][kPeriod1Min];
  std::string out = "times";
  for (int32_t t : entry.times) out += " " + std::to_string(t - kMinute0930);
  for (auto& [name, buffer] : entry.fields) {
    out += "\n" + name + ":";
    if (!buffer) continue;
    if (buffer->single) {
      for (int i = 0; i < MemBlockSize(buffer->single->values); ++i)
        out += " " + std::to_string(buffer->single->values->data[i]);
    } else if (buffer->array) {
      for (double v : buffer->array->cells) out += " " + std::to_string(v);
    }
  }
  return out;
}

// A flat table's rows of one object stored at once leave the cache as the
// rows stored one by one: into an empty entry or around bars already there,
// with a time out of order, rows of two codes and an array column.
TEST(ResponseTable, RowsOfOneObjectJoinedLeaveTheCacheAsRowsStoredInTurn) {
  struct Case {
    const char* what;
    std::vector<int> minutes;        // the rows' times
    std::vector<const char*> codes;  // per row, cycled
    std::vector<int> cached;         // bars stored before
  };
  // In the third case the times fall from 7 to 5 and repeat 6. As a single one-minute series
  // SetData would refuse them whole, while singly stored rows are one bar each and go in, so
  // joining has to respect such breaks.
  const Case cases[] = {
      {"an empty entry", {1, 2, 3, 4, 5, 6}, {"600000"}, {}},
      {"around cached bars", {1, 3, 5, 8, 9, 12}, {"600000"}, {2, 3, 4, 9, 10}},
      {"a time out of order", {1, 2, 7, 5, 6, 6, 8}, {"600000"}, {5}},
      {"two codes", {1, 2, 3, 4, 5, 6}, {"600000", "600000", "000001"}, {3}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.minutes.size());
    Table rows(table_create("obj:16c;time:i;close:f;book:3f", n, "flat"));
    for (int i = 0; i < n; ++i) {
      // The codes are taken in rotation: with three of them, rows 0, 1, 3 and 4 belong to 600000
      // and rows 2 and 5 to 000001.
      SetText(rows.get(), i, 0, c.codes[i % c.codes.size()]);
      table_set_int(rows.get(), i, 1, At(c.minutes[i]));
      table_set_float(rows.get(), i, 2, 10.5f + i);
      float* cell = static_cast<float*>(table_get_buff(rows.get(), i, 3));
      // Each element tells its row and place: row 2 holds 200, 201 and 202. A shifted or swapped
      // row in the joined array would show.
      for (int e = 0; e < 3; ++e) cell[e] = static_cast<float>(100 * i + e);
    }
    FieldCache in_turn, joined;
    for (FieldCache* cache : {&in_turn, &joined}) {
      // Needed because Fields reads the first and last time and cannot take an empty series.
      if (c.cached.empty()) continue;
      std::vector<int32_t> times;
      std::vector<double> closes;
      for (int m : c.cached) times.push_back(At(m)), closes.push_back(m);
      for (const char* code : {"600000", "000001"}) {
        // Built anew for each cache and code, since the buffers are held by shared pointers and
        // one object stored twice could tie the two caches together.
        ObjectFields fields = Fields(times, closes);
        int32_t pos = -1;
        Cache::SetData(pos, *cache, 4001, kPeriod1Min, code, {"time", "close"}, fields, -1);
      }
    }
    std::vector<std::string> names, codes;
    std::vector<ObjectFields> objects;
    ASSERT_TRUE(ParseResponseTable(names, objects, rows.get(), codes));
    for (size_t i = 0; i < objects.size(); ++i) {
      int32_t pos = -1;
      Cache::SetData(pos, in_turn, 4001, kPeriod1Min, codes[i], names, objects[i], -1);
    }
    // Parses the same table again, now with the final argument set to join rows; names, objects
    // and codes are overwritten by the joined result.
    ASSERT_TRUE(ParseResponseTable(names, objects, rows.get(), codes, true));
    // Makes sure that rows really were joined. Otherwise both caches would be filled in the same
    // way and the comparison below would prove nothing.
    EXPECT_LT(objects.size(), static_cast<size_t>(n)) << c.what;
    ASSERT_EQ(objects.size(), codes.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      int32_t pos = -1;
      Cache::SetData(pos, joined, 4001, kPeriod1Min, codes[i], names, objects[i], -1);
    }
    for (const char* code : {"600000", "000001"})
      EXPECT_EQ(Contents(joined, code), Contents(in_turn, code)) << c.what << ", " << code;
  }
}

TEST(ResponseTable, AFloatColumnOfFiveElementsIsAnArrayFieldReadByIndex) {
  Table t(table_create("time:i;book:5f;data:i", 2, ""));
  for (int i = 0; i < 2; ++i) {
    table_set_int(t.get(), i, 0, 10 + i);
    float* cell = static_cast<float*>(table_get_buff(t.get(), i, 1));
    for (int e = 0; e < 5; ++e) cell[e] = static_cast<float>(10 * i + e);
  }
  std::vector<std::string> names, codes;
  std::vector<ObjectFields> objects;
  ASSERT_TRUE(ParseResponseTable(names, objects, t.get(), codes));
  const FieldBufferPtr& book = objects[0].buffers[1];
  ASSERT_EQ(book->type, _FieldBuffer::FIELD_ARRAY);
  EXPECT_EQ(book->array->width, 5);
  qor_formula_test::FormulaLogCapture log;
  // Valid indexes are 0 to 4, so 5 is the first one outside. It gives a null pointer and a warning
  // that names both the size and the index.
  EXPECT_FALSE(GetArraySubField(book, 5));
  EXPECT_TRUE(log.Has("多数据类型数据索引越界,实际大小:5,请求索引:5."));
  const FieldDataPtr third = GetArraySubField(book, 2);
  ASSERT_TRUE(third);
  // The cells are filled with 10 * row + element, so element 2 is 2 in the first row and 12 in the
  // second.
  EXPECT_EQ(third->values->data[0], 2);
  EXPECT_EQ(third->values->data[1], 12);
  // Compares the pointers, not the numbers: a second request must return the same extracted field.
  EXPECT_EQ(GetArraySubField(book, 2), third) << "extracted once";
}

TEST(FieldCache, ArrayAndTableFieldsMergeByTheSameRule) {
  Store store;
  auto put_book = [&](std::vector<int32_t> times) {
    Table t(table_create("time:i;book:2i;data:i", static_cast<int>(times.size()), ""));
    for (size_t i = 0; i < times.size(); ++i) {
      table_set_int(t.get(), static_cast<int>(i), 0, times[i]);
      int32_t* cell = static_cast<int32_t*>(table_get_buff(t.get(), static_cast<int>(i), 1));
      cell[0] = times[i];
      cell[1] = -times[i];
    }
    store.Put(t.get());
  };
  put_book({At(1), At(2)});
  put_book({At(2), At(3)});
  DataRange range;
  FieldBufferPtr book = Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "book", range);
  ASSERT_TRUE(book);
  // At(2) is in both tables and counts once, so two and two bars make three rows.
  ASSERT_EQ(book->array->rows, 3);
  EXPECT_EQ(book->array->Row(2)[1], -At(3));
  EXPECT_EQ(book->array->Row(1)[0], At(2));
}

TEST(FieldCache, ArrayAndTableFieldsTakeNewTimesAtTheirPlace) {
  Store store;
  auto put = [&](std::vector<int32_t> minutes) {
    const int n = static_cast<int>(minutes.size());
    Table t(table_create("time:i;book:2i;deal:t;data:i", n, ""));
    for (int i = 0; i < n; ++i) {
      table_set_int(t.get(), i, 0, At(minutes[i]));
      int32_t* cell = static_cast<int32_t*>(table_get_buff(t.get(), i, 1));
      cell[0] = minutes[i];
      cell[1] = -minutes[i];
      table_t* deal = table_create("price:i", 1, "");
      // The inner table carries its bar's minute as the price, so a table that ends up beside the
      // wrong time can be recognized.
      table_set_int(deal, 0, 0, minutes[i]);
      table_set_table_raw(t.get(), i, 2, deal);
    }
    store.Put(t.get());
  };
  put({1, 3, 5});
  // Minute 2 is inserted between 1 and 3, and minute 3 overwrites the bar already there, which
  // leaves four bars: 1, 2, 3 and 5.
  put({2, 3});
  DataRange range;
  FieldBufferPtr book = Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "book", range);
  FieldBufferPtr deal = Cache::GetData(store.cache, 4001, kPeriod1Min, "600000", "deal", range);
  ASSERT_TRUE(book && book->array && deal && deal->tables);
  ASSERT_EQ(book->array->rows, 4);
  ASSERT_EQ(deal->tables->tables.size(), 4u);
  const int32_t minutes[] = {1, 2, 3, 5};
  // Arrays and tables are kept in separate stores, so both are checked at every place. A merge
  // that moved one of them and not the other would pass the size checks above and fail here.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(book->array->Row(k)[0], minutes[k]) << k;
    EXPECT_EQ(book->array->Row(k)[1], -minutes[k]) << k;
    EXPECT_EQ(table_get_int(deal->tables->tables[k], 0, 0), minutes[k]) << k;
  }
}

}  // namespace
}  // namespace qor_formula
