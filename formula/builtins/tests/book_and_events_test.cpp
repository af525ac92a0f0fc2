// Level-2 totals and prices, dividends and splits, and the tick order flow
// over data in the cache.
#include <gtest/gtest.h>

#include <cstring>

#include "cached_data_fixture.h"
#include "formula/builtins/dividend_functions.h"
#include "formula/builtins/level_two_functions.h"
#include "formula/builtins/order_flow_functions.h"

namespace qor_formula_test {
namespace {

// Stores order records, ticks and dividend events in the cache and checks how the built-ins line
// them up with the run's bars. Two alignments occur: the level-2 totals and the events are looked
// up for each bar's time, while order flow, ticks and book prices are packed from slot 0 with the
// records inside the window. Store files rows under the environment's current period, so a fixture
// or test sets the period before it stores. StoreBars also replaces the run's time axis, which
// fixes the length of the padded answers.
const double x = kNone;
// 09:30 of a trading day in stored time.
constexpr int32_t kOpen = 1426844107 - 1426844107 % 86400 + 9 * 3600 + 30 * 60;

// A new block's slots, freed.
std::vector<double> Take(MemBlock* block) {
  // Values copies the slots before the owner frees the block. A null block reads as an empty
  // vector, so a missing answer shows up as a failed comparison and not as a crash.
  Block owned(block);
  return Values(owned.get());
}

// Runs on the intraday period, set in SetUp before any record is stored, because Store takes the
// period from the environment.
class OrderBook : public CachedDataTest {
 protected:
  void SetUp() override {
    CachedDataTest::SetUp();
    env_->SetPeriod(kPeriodIntraday);
  }
  // Minute records at the given minutes after 09:30: allorder_sell and
  // allorder_buy nested tables of one row each.
  void StoreRecords(const std::vector<int>& minutes, const std::vector<int>& sell_vol,
                    const std::vector<int>& sell_price, const std::vector<int>& buy_new) {
    Store(1021, "time:i;allorder_sell:t;allorder_buy:t;avg_buy:i", static_cast<int>(minutes.size()),
          [&](table_t* rows) {
            for (size_t i = 0; i < minutes.size(); ++i) {
              const int row = static_cast<int>(i);
              table_set_int(rows, row, 0, kOpen + 60 * minutes[i]);
              // The two sides get different constants, 7 and 8 on the sell side against 3 on the
              // buy side, and buy volumes start at 1000, so a built-in that reads the wrong side
              // or column gives a visibly different number. The nested tables are handed to the
              // row and not destroyed here.
              table_t* sell = table_create("allvol:i;avgprice:i;newvol:i;wdvol:i", 1, "");
              table_set_int(sell, 0, 0, sell_vol[i]);
              table_set_int(sell, 0, 1, sell_price[i]);
              table_set_int(sell, 0, 2, 7);
              table_set_int(sell, 0, 3, 8);
              table_set_table_raw(rows, row, 1, sell);
              table_t* buy = table_create("allvol:i;avgprice:i;newvol:i;wdvol:i", 1, "");
              table_set_int(buy, 0, 0, 1000 + row);
              table_set_int(buy, 0, 1, 0);
              table_set_int(buy, 0, 2, buy_new[i]);
              table_set_int(buy, 0, 3, 3);
              table_set_table_raw(rows, row, 2, buy);
              // The average for buy orders is a plain column of the outer row, not part of the
              // nested tables.
              table_set_int(rows, row, 3, 50 + row);
            }
          });
  }
  // The object's facts, stamped at the start of the day, before any minute.
  void StoreDigits(int digits) {
    Store(1027, "time:i;pricedigit:i", 1, [&](table_t* rows) {
      table_set_int(rows, 0, 0, kOpen - 9 * 3600 - 30 * 60);
      table_set_int(rows, 0, 1, digits);
    });
  }
  void StoreMinuteBars(const std::vector<int>& minutes) {
    // Just the times matter to these tests; the constant close gives the bars a column to store.
    std::vector<int32_t> times;
    std::vector<double> close;
    for (int m : minutes) {
      times.push_back(kOpen + 60 * m);
      close.push_back(10);
    }
    StoreBars(times, {{"close", close}});
  }
};

TEST_F(OrderBook, EachBarShowsTheLatestRecordBeforeIt) {
  // No bar stands at 09:33, so the -1 record of 09:32 is the latest for none of them. The bars at
  // 09:34 and 09:35 both take the 09:33 record.
  StoreRecords({1, 2, 3}, {100, -1, 300}, {1234, 1250, 1260}, {5, 6, 7});
  // The window opens at 09:30, before the first record.
  StoreMinuteBars({0, 1, 2, 4, 5});
  EXPECT_EQ(Take(ALLASKVOL(env())), (std::vector<double>{x, x, 100, 300, 300}))
      << "09:31 has no earlier record; 09:32 shows 09:31; 09:34 shows 09:33";
  EXPECT_EQ(Take(ALLBIDVOL(env())), (std::vector<double>{x, x, 1000, 1002, 1002}));
  EXPECT_EQ(Take(AVGASKPRICE(env())), (std::vector<double>{x, x, x, x, x})) << "no price digits";
  // Two digits turn the stored integer 1234 into 12.34 and 1260 into 12.6. An average of 0 stays a
  // valid 0 and does not become invalid.
  StoreDigits(2);
  EXPECT_EQ(Take(AVGASKPRICE(env())), (std::vector<double>{x, x, 12.34, 12.6, 12.6}));
  EXPECT_EQ(Take(AVGBIDPRICE(env())), (std::vector<double>{x, x, 0, 0, 0}));

  // Storing the same minutes again replaces the earlier values; otherwise 100 and 300 would still
  // show.
  StoreRecords({1, 2, 3}, {-1, -1, -1}, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Take(ALLASKVOL(env())), (std::vector<double>{x, x, x, x, x})) << "records of -1";
}

TEST_F(OrderBook, WithoutRecordsTheTotalsAreInvalidForTheWholeRun) {
  StoreMinuteBars({1, 2, 4});
  for (auto total : {&ALLASKVOL, &ALLBIDVOL, &AVGASKPRICE, &AVGBIDPRICE}) {
    // The exported totals give one invalid slot for each of the three bars, whereas the internal
    // LevelTwoSeries below answers null for the same state.
    MemBlock* got = total(env());
    ASSERT_NE(got, nullptr) << "generated code indexes the answer";
    EXPECT_EQ(Take(got), (std::vector<double>{x, x, x}));
  }
  EXPECT_EQ(qor_formula::LevelTwoSeries(env(), qor_formula::LevelTwoKind::kAskVolume), nullptr);
}

TEST_F(OrderBook, NewAndWithdrawnOrdersAndTheAverageOrderSize) {
  StoreRecords({1, 2, 3}, {100, 200, 300}, {0, 0, 0}, {5, 6, 7});
  StoreMinuteBars({1, 2, 3});
  EXPECT_EQ(Take(NEWORDER(env(), 1)), (std::vector<double>{5, 6, 7}));
  // Side 1 reads the buy table; the other numbers tried here, 0 and 7 included, read the sell
  // table with its constant 7.
  for (int side : {2, 0, 7})
    EXPECT_EQ(Take(NEWORDER(env(), side)), (std::vector<double>{7, 7, 7})) << side;
  EXPECT_EQ(Take(WIDTHDRAWORDER(env(), 1)), (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(Take(WIDTHDRAWORDER(env(), 2)), (std::vector<double>{8, 8, 8}));
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 1)), (std::vector<double>{50, 51, 52}));
  // Side 3 does not fall back to the stored buy averages 50, 51, 52.
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 3)), (std::vector<double>{x, x, x}));
  // The same stored data is read again with the pass flag switched, so the differing answers come
  // from the flag alone.
  env_->first_run = true;
  EXPECT_EQ(Take(NEWORDER(env(), 1)), (std::vector<double>{x, x, x}))
      << "nothing in the registration pass";
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 1)), (std::vector<double>{50, 51, 52})) << "read in both passes";
  // The bars and records were stored under the intraday period; the time axis keeps its three
  // slots, hence three invalid values.
  env_->SetPeriod(kPeriodDay);
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 1)), (std::vector<double>{x, x, x})) << "the day period";
}

TEST_F(OrderBook, OrderFlowKeepsTheRecordsInsideTheWindow) {
  // Averages of the sell side for the previous day only: the group's clock
  // then starts two times before the nested tables.
  Store(1021, "time:i;avg_sell:i", 2, [](table_t* rows) {
    for (int row = 0; row < 2; ++row) {
      table_set_int(rows, row, 0, kOpen - 86400 + 60 * row);
      table_set_int(rows, row, 1, 40 + row);
    }
  });
  StoreRecords({1, 2, 3, 6}, {100, 200, 300, 400}, {0, 0, 0, 0}, {5, 6, 7, 9});
  // Minute bars of two days; the window opens on the previous day, before the
  // first record of today, and closes at 09:34, before the last.
  StoreMinuteBars({-1440, -1439, -1438, 0, 1, 2, 3, 4});
  env_->SetCycle(-1, kOpen + 60 * 4);
  ASSERT_EQ(env_->GetCycleEndTime(), kOpen + 60 * 4);
  // The run has eight bars, three of the previous day and five of today. Three leading values plus
  // these five invalid ones make up a full answer.
  const std::vector<double> none(5, x);
  // Joins two runs of expected slots; head is taken by value so that it can grow and be returned.
  auto then = [](std::vector<double> head, const std::vector<double>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  EXPECT_EQ(Take(NEWORDER(env(), 1)), then({5, 6, 7}, none)) << "09:36 lies after the window";
  EXPECT_EQ(Take(NEWORDER(env(), 2)), then({7, 7, 7}, none));
  EXPECT_EQ(Take(WIDTHDRAWORDER(env(), 1)), then({3, 3, 3}, none));
  EXPECT_EQ(Take(WIDTHDRAWORDER(env(), 2)), then({8, 8, 8}, none));
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 1)), then({50, 51, 52}, none));
  // The sell averages 40 and 41 lie at 09:30 and 09:31 of the previous day, inside the window that
  // opens at its 09:30. They fill slots 0 and 1, and slot 2 stays invalid because the field has no
  // third value there.
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 2)), then({40, 41}, then({x}, none)))
      << "a field that ends before the window does";
  // The three bars of the previous day and today's 09:30 and 09:31 have no earlier record, which
  // gives five invalid slots. 09:32 then shows 100 from 09:31, 09:33 shows 200 and 09:34 shows
  // 300.
  EXPECT_EQ(Take(ALLASKVOL(env())), (std::vector<double>{x, x, x, x, x, 100, 200, 300}))
      << "each bar shows the latest record strictly before it";

  // The window now opens at today's 09:32: the 09:31 record lies before it.
  env_->calc_base = 5;
  // Slots 0 to 2 are the previous day, 3 is 09:30 and 4 is 09:31, so base 5 is 09:32. The records
  // left between 09:32 and 09:34 are the second and third, packed from slot 0 as 6 and 7.
  ASSERT_EQ(env_->GetCalcStartTime(), kOpen + 60 * 2);
  EXPECT_EQ(Take(NEWORDER(env(), 1)), then({6, 7}, then({x}, none)));
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 1)), then({51, 52}, then({x}, none)));
  EXPECT_EQ(Take(AVGORDERSIZE(env(), 2)), then({x, x, x}, none)) << "no average inside the window";
}

// Runs on the tick period. StoreTicks sets the time axis by hand to the tick times, since no bars
// of group 4001 are stored that could supply it.
class Ticks : public CachedDataTest {
 protected:
  void SetUp() override {
    CachedDataTest::SetUp();
    env_->SetPeriod(kPeriodTick);
  }
  // Ticks one second apart with cumulative volume, side flags and five ask
  // prices each.
  void StoreTicks(const std::vector<int>& volume, const std::vector<int>& side) {
    Store(1003, "time:i;volume:i;outter:i;sellprice:5f", static_cast<int>(volume.size()),
          [&](table_t* rows) {
            for (size_t i = 0; i < volume.size(); ++i) {
              const int row = static_cast<int>(i);
              table_set_int(rows, row, 0, kOpen + row);
              table_set_int(rows, row, 1, volume[i]);
              // The side list may be shorter than the volume list; ticks past its end keep
              // whatever table_create left in the column.
              if (i < side.size()) table_set_int(rows, row, 2, side[i]);
              float asks[5];
              // Level l of tick r costs 10 + l + r / 4, so level 3 of tick 1 is 13.25. Quarters
              // are exact in float, which lets the tests compare with equality.
              for (int level = 0; level < 5; ++level)
                asks[level] = 10.0f + static_cast<float>(level) + row / 4.0f;
              table_set_buff(rows, row, 3, asks, sizeof asks, 0);
            }
          });
    env_->cycle_times.clear();
    for (size_t i = 0; i < volume.size(); ++i)
      env_->cycle_times.push_back(kOpen + static_cast<int32_t>(i));
  }
};

TEST_F(Ticks, ActiveVolumeFollowsTheSideOfEachTick) {
  // The cumulative volumes give steps of 100, 50, 0, 30, 20 and 30, the first tick counting in
  // full. Side 1 goes to BUYVOL and side 0 to SELLVOL; the steps of 20 and 30 under sides 2 and -1
  // count for neither.
  StoreTicks({100, 150, 150, 180, 200, 230}, {1, 0, 1, 1, 2, -1});
  EXPECT_EQ(Take(BUYVOL(env())), (std::vector<double>{100, 0, 0, 30, 0, 0}));
  EXPECT_EQ(Take(SELLVOL(env())), (std::vector<double>{0, 50, 0, 0, 0, 0}));
  // The flag is passed through as stored, 2 and -1 included.
  EXPECT_EQ(Take(ISBUYORDER(env())), (std::vector<double>{1, 0, 1, 1, 2, -1}));
  const double none[] = {x, x, x, x, x, x};
  env_->SetPeriod(kPeriod1Min);
  EXPECT_EQ(Take(BUYVOL(env())), std::vector<double>(std::begin(none), std::end(none)));
  // The tick period is restored first, so that the invalid slots below come from the object now
  // being the market object and not from the period.
  env_->SetPeriod(kPeriodTick);
  env_->SetMarket("600000");
  EXPECT_EQ(Take(SELLVOL(env())), std::vector<double>(std::begin(none), std::end(none)))
      << "the market object";
  EXPECT_EQ(Take(ISBUYORDER(env())), std::vector<double>(std::begin(none), std::end(none)));
}

TEST_F(Ticks, ActiveVolumeStopsAtTheShorterSeries) {
  // The side field is stored for fewer ticks than the volume field.
  Store(1003, "time:i;volume:i", 3, [](table_t* rows) {
    for (int row = 0; row < 3; ++row) {
      table_set_int(rows, row, 0, kOpen + row);
      table_set_int(rows, row, 1, 100 + 50 * row);
    }
  });
  Store(1003, "time:i;outter:i", 2, [](table_t* rows) {
    for (int row = 0; row < 2; ++row) {
      table_set_int(rows, row, 0, kOpen + row);
      table_set_int(rows, row, 1, 1);
    }
  });
  env_->cycle_times = {kOpen, kOpen + 1, kOpen + 2};
  // The internal routine returns as many slots as the shorter field has, two here, without padding
  // to the three time slots. The volumes 100 and 150 give steps of 100 and 50.
  MemBlock* volume = qor_formula::ActiveTradeVolume(env(), 1.0);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(Take(volume), (std::vector<double>{100, 50}));
}

TEST_F(Ticks, AskPriceCopiesOneLevelOfTheBook) {
  StoreTicks({1, 2, 3, 4}, {1, 1, 1, 1});
  // Levels count from 0, so 4 is the deepest and 5 leaves its block untouched. A current of 2
  // writes slot 2 alone, with 10 + 2 / 4 = 10.5.
  Block level0 = Fresh(4), level3 = Fresh(4), beyond = Fresh(4), one = Fresh(4);
  ASKPRICE(env(), -1, level0.get(), Scalar(0).get());
  ASKPRICE(env(), -1, level3.get(), Scalar(3).get());
  ASKPRICE(env(), -1, beyond.get(), Scalar(5).get());
  ASKPRICE(env(), 2, one.get(), Scalar(0).get());
  EXPECT_EQ(Values(level0.get()), (std::vector<double>{10, 10.25, 10.5, 10.75}));
  EXPECT_EQ(Values(level3.get()), (std::vector<double>{13, 13.25, 13.5, 13.75}));
  EXPECT_EQ(FirstValidIndex(beyond.get()), 4) << "the book is five levels wide";
  EXPECT_EQ(Values(one.get()), (std::vector<double>{x, x, 10.5, x}));
  // StoreTicks writes ask prices and no buyprice column, so the bid block stays invalid.
  Block bid = Fresh(4);
  BIDPRICE(env(), -1, bid.get(), Scalar(0).get());
  EXPECT_EQ(FirstValidIndex(bid.get()), 4) << "no bid prices";
}

TEST_F(Ticks, BookPricesUnderBarsThatOpenBeforeTheFirstTick) {
  // The period changes from tick to intraday before the first Store, which files the ticks and the
  // bars under it.
  env_->SetPeriod(kPeriodIntraday);
  // Ticks of today only, one a minute, the last after the window.
  const int minutes[] = {0, 1, 2, 5};
  Store(1003, "time:i;sellprice:5f;buyprice:5f", 4, [&](table_t* rows) {
    for (int row = 0; row < 4; ++row) {
      table_set_int(rows, row, 0, kOpen + 60 * minutes[row]);
      float asks[5], bids[5];
      for (int level = 0; level < 5; ++level) {
        asks[level] = 10.0f + static_cast<float>(level) + row / 4.0f;
        bids[level] = 9.0f - static_cast<float>(level) + row / 4.0f;
      }
      table_set_buff(rows, row, 1, asks, sizeof asks, 0);
      table_set_buff(rows, row, 2, bids, sizeof bids, 0);
    }
  });
  // Minute bars of the previous day and of today up to 09:33.
  std::vector<int32_t> bars;
  for (int m : {-1440, -1439, 0, 1, 2, 3}) bars.push_back(kOpen + 60 * m);
  StoreBars(bars, {{"close", std::vector<double>(bars.size(), 10)}});
  // The window ends at 09:33, which keeps the ticks of 09:30, 09:31 and 09:32 and drops the one of
  // 09:35.
  env_->SetCycle(-1, kOpen + 60 * 3);
  Block ask = Fresh(6), bid = Fresh(6), one = Fresh(6);
  ASKPRICE(env(), -1, ask.get(), Scalar(1).get());
  BIDPRICE(env(), -1, bid.get(), Scalar(0).get());
  // The slot counts ticks inside the window, not bars: slot 1 receives the second tick, 10 + 1 / 4
  // = 10.25, although bar 1 belongs to the previous day.
  ASKPRICE(env(), 1, one.get(), Scalar(0).get());
  EXPECT_EQ(Values(ask.get()), (std::vector<double>{11, 11.25, 11.5, x, x, x}))
      << "the ticks inside the window, the 09:35 tick not among them";
  EXPECT_EQ(Values(bid.get()), (std::vector<double>{9, 9.25, 9.5, x, x, x}));
  EXPECT_EQ(Values(one.get()), (std::vector<double>{x, 10.25, x, x, x, x}));
}

// Keeps the day period of the base fixture. Day numbers count from kFirstDay, so they equal bar
// slots, and a negative day lies before the first bar.
class Events : public CachedDataTest {
 protected:
  // Day bars on days 0 .. n - 1 and records of group 1024 on the given days.
  void StoreEvents(int bars, const std::vector<int>& days, const std::vector<float>& profit,
                   const std::vector<float>& give, const std::vector<float>& pei) {
    std::vector<double> close(static_cast<size_t>(bars), 10.0);
    StoreDayBars({{"close", close}});
    Store(1024, "time:i;profit:f;give:f;pei:f", static_cast<int>(days.size()), [&](table_t* rows) {
      for (size_t i = 0; i < days.size(); ++i) {
        const int row = static_cast<int>(i);
        table_set_int(rows, row, 0, kFirstDay + 86400 * days[i]);
        table_set_float(rows, row, 1, profit[i]);
        table_set_float(rows, row, 2, give[i]);
        table_set_float(rows, row, 3, pei[i]);
      }
    });
  }
};

TEST_F(Events, DividendsOfTheLatestOrAnEarlierEvent) {
  StoreEvents(14, {-2, 3, 6, 10}, {0.7f, 0.5f, 0, 0.3f}, {0, 0, 0, 0}, {0, 0, 0, 0});
  // The table stores floats, and 0.3f widened to double differs from 0.3, so the expected values
  // go through float as well.
  const double a = static_cast<float>(0.5), b = static_cast<float>(0.3);
  Block latest = Fresh(14), earlier = Fresh(14), latest_bars = Fresh(14), earlier_bars = Fresh(14);
  // The argument tells how many events to go back: 0 is the latest at the bar, 1 the one before
  // it.
  DIVIDEND(env(), -1, latest.get(), Scalar(0).get());
  DIVIDEND(env(), -1, earlier.get(), Scalar(1).get());
  DIVIDBARS(env(), -1, latest_bars.get(), Scalar(0).get());
  DIVIDBARS(env(), -1, earlier_bars.get(), Scalar(1).get());
  EXPECT_EQ(Values(latest.get()), (std::vector<double>{x, x, x, a, a, a, a, a, a, a, b, b, b, b}))
      << "day -2 lies before the run's window; the record of 0 on day 6 is no event";
  EXPECT_EQ(Values(earlier.get()), (std::vector<double>{x, x, x, x, x, x, x, x, x, x, a, a, a, a}));
  // The count is 0 on the event's own bar. Day 9 is 6 bars after day 3, and day 10 starts again at
  // 0; the earlier event is then 10 - 3 = 7 bars back.
  EXPECT_EQ(Values(latest_bars.get()), (std::vector<double>{x, x, x, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3}));
  EXPECT_EQ(Values(earlier_bars.get()), (std::vector<double>{x, x, x, x, x, x, x, x, x, x, 7, 8, 9, 10}));

  Block repeat = Fresh(14);
  // The argument is read per slot. At -1 slots 4, 5 and 11 show the same value as the slot before
  // them, and at 1 slots 12 and 13 go back from the event of day 10 to that of day 3.
  DIVIDEND(env(), -1, repeat.get(), Series({0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, -1, 1, 1}).get());
  EXPECT_EQ(Values(repeat.get()), (std::vector<double>{x, x, x, a, a, a, a, a, a, a, b, b, a, a}));
  Block one = Fresh(14);
  DIVIDEND(env(), 11, one.get(), Scalar(0).get());
  EXPECT_EQ(Values(one.get()), (std::vector<double>{x, x, x, x, x, x, x, x, x, x, x, b, x, x}));
  Block unchanged = Fresh(14);
  // An invalid argument writes nothing, so all 14 slots stay as allocated.
  DIVIDEND(env(), -1, unchanged.get(), Scalar(kNone).get());
  EXPECT_EQ(FirstValidIndex(unchanged.get()), 14);
}

TEST_F(Events, SplitsAddBonusAndRightsShares) {
  StoreEvents(6, {2, 4}, {0.2f, 0}, {0.1f, 0}, {0.2f, 0});
  Block split = Fresh(6), bars = Fresh(6);
  SPLIT(env(), -1, split.get(), Scalar(0).get());
  SPLITBARS(env(), -1, bars.get(), Scalar(0).get());
  // Each part is widened from float before the addition; adding in another precision could miss
  // the exact comparison below.
  const double ratio = static_cast<double>(0.1f) + static_cast<double>(0.2f);
  EXPECT_EQ(Values(split.get()), (std::vector<double>{x, x, ratio, ratio, ratio, ratio}))
      << "give and pei both 0 on day 4: no event";
  EXPECT_NEAR(ratio, 0.3, 1e-7);
  EXPECT_EQ(Values(bars.get()), (std::vector<double>{x, x, 0, 1, 2, 3}));
}

TEST_F(Events, NoEventsLeaveTheResult) {
  StoreEvents(4, {1}, {0}, {0}, {0});
  // Both calls share one block, so a write by either of them would show.
  Block result = Fresh(4);
  DIVIDEND(env(), -1, result.get(), Scalar(0).get());
  SPLITBARS(env(), -1, result.get(), Scalar(0).get());
  EXPECT_EQ(FirstValidIndex(result.get()), 4);
}

}  // namespace
}  // namespace qor_formula_test
