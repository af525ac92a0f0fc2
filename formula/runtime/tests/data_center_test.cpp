// The data center and the data groups over the real data proxy and the
// quote-server simulator: batches, placeholders, cached fields, exceptions,
// ticks as bars, splits, chart bars, sub-fields, and the refusal of codes
// that would change a request.
#include <gtest/gtest.h>

#include <malloc.h>

#include <thread>
#include <utility>

#include "data_fixture.h"
#include "formula/runtime/formula_manager.h"
#include "formula/runtime/mem_block.h"
#include "formula_log_capture.h"

#if defined(__SANITIZE_ADDRESS__)
// Drives the data center through data groups, whose usual path is Begin with an observer, Regist
// for each need, End to close the batch, a wait for the observer, and only then a read. Answers
// arrive on other threads, so the observer's list of positions is what tells a test that the cache
// is filled. ChartBars builds the tables that tests hand to SetData on the caller's own thread,
// the second way into the same cache. The data center is a single shared instance: the fixture
// sets it up before a test and, after releasing the environments, takes it down again.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace qor_formula {
namespace {

// Counts the bytes the program holds from the allocator, not the size of the process, so memory
// freed but kept by the allocator does not look like growth. ASan replaces malloc, which is why
// its own counter is asked in that build.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

using qor_formula_test::DataPathTest;
using qor_formula_test::HeardPositions;

// A table_t is released by a C call, so the pointer needs this deleter; it also frees the table
// when a failed ASSERT leaves the test early.
struct TableDestroyer {
  void operator()(table_t* table) const { table_destory(table); }
};
using Table = std::unique_ptr<table_t, TableDestroyer>;

// Bars as a chart hands them in: one object row without a code, its
// series "time:i;close:f" nested.
Table ChartBars(int32_t first, int n, float base) {
  Table t(table_create("obj:32c;data:t", 1, "bars"));
  table_t* rows = table_create("time:i;close:f", n, "");
  for (int i = 0; i < n; ++i) {
    // The step is one day whatever period the caller later stores the bars under; the week and
    // 5-minute calls below only change the key, not the times.
    table_set_int(rows, i, 0, first + 86400 * i);
    // With base 10 and n 5 the closes are 10, 11, 12, 13 and 14.
    table_set_float(rows, i, 1, base + static_cast<float>(i));
  }
  // The outer table holds the rows from here on, so they are not destroyed separately; the deleter
  // of t is the only release.
  table_set_table_raw(t.get(), 0, 1, rows);
  return t;
}

TEST(DataCenterAlone, InitNeedsTheProxyIdAndUnInitTwiceIsHarmless) {
  DataCenter* center = DataCenter::GetInstance();
  DataCenter::SetProxy(-1);  // no root proxy yet, as at start-up
  EXPECT_FALSE(center->Init());
  DataCenter::SetProxy(0);
  EXPECT_TRUE(center->Init()) << "0 is a valid root proxy id";
  // The second call finds the center already taken down and must do nothing more.
  center->UnInit();
  center->UnInit();
  // A read after UnInit still has to answer, with an empty range, because an environment may
  // outlive the center's data.
  Environment* env = Environment::NewInstace();
  EXPECT_FALSE(center->GetData(*env, 4001, "close", 3).data);
  env->Release();
}

// Needing only "time" with the deferred time table off sends no request. The registration is
// parked, End completes it with position 0, and bars stored later for the same object, period and
// split notify it a second time.
TEST_F(DataPathTest, AParkedBarRegistrationCompletesAtEndAndChartBarsWakeIt) {
  Environment* env = NewEnv("600000", false);
  // The split "0" has to agree with the last argument of SetData below: 0 wakes this registration,
  // 2 does not.
  env->SetSplit("0");
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  // The count comes from the server itself, so an unchanged number shows that no request reached
  // it.
  const long long before = Requests();
  group->Begin(&heard, env);
  EXPECT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  EXPECT_EQ(heard.Positions()[0], 0);
  EXPECT_EQ(Requests(), before) << "nothing was sent";

  Table bars = ChartBars(1426844107, 5, 10);
  // SetData leaves the table with the caller, which is why the same bars can be handed in again
  // further down.
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, bars.get(), false, 0);
  ASSERT_TRUE(heard.Wait(2));
  const _FieldRange range = group->GetData(*env, 4001, "close", 3);
  ASSERT_TRUE(range.data);
  EXPECT_EQ(range.count, 5);
  EXPECT_EQ(range.data->values->data[4], 14);
  // Another object, period or split wakes nothing.
  DataCenter::GetInstance()->SetData(4001, "000001", kPeriodDay, bars.get(), false, 0);
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodWeek, bars.get(), false, 0);
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, bars.get(), false, 2);
  EXPECT_EQ(heard.Positions().size(), 2u);
  // Three entries are already in the vector and five bar times are added behind them, so the
  // returned total is 3 + 5 = 8.
  std::vector<int32_t> times{1, 2, 3};
  EXPECT_EQ(group->GetTimeTable(*env, times), 8) << "appended to what the vector held";
}

// An environment's destruction unregisters its data group: chart bars that
// arrive later find no registration of it to wake.
TEST_F(DataPathTest, AReleasedEnvironmentLeavesNoRegistrationBehind) {
  // Made by hand and not with NewEnv, because the fixture releases its own environments in
  // TearDown and this one is released in the middle of the test.
  Environment* env = Environment::NewInstace();
  env->SetObjects({"600000"});
  env->SetPeriod(kPeriodDay);
  env->SetCycle(-1, -1);
  env->settings->deferred_time_table = false;
  env->SetSplit("0");
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  group->Begin(&heard, env);
  EXPECT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  env->Release();
  // The same object, period and split that wake a live registration in the test above, so silence
  // here can only come from the release.
  Table bars = ChartBars(1426844107, 5, 10);
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, bars.get(), false, 0);
  EXPECT_EQ(heard.Positions().size(), 1u);
}

// The two environments differ in their split alone. A split of -1 stores plain names such as
// close, while the environment with split "0" looks for close_0 and must neither be notified nor
// find data.
TEST_F(DataPathTest, ChartBarsWithoutASuffixWakeTheRegistrationsThatReadThem) {
  Environment* plain = NewEnv("600000", false);
  Environment* split = NewEnv("600000", false);
  split->SetSplit("0");
  HeardPositions& plain_heard = NewHeard();
  HeardPositions& split_heard = NewHeard();
  for (auto [env, heard] : {std::pair{plain, &plain_heard}, std::pair{split, &split_heard}}) {
    env->GetDataGroup()->Begin(heard, env);
    ASSERT_TRUE(env->GetDataGroup()->Regist(*env, 4001, {"time"}));
    env->GetDataGroup()->End();
    ASSERT_EQ(heard->Positions().size(), 1u);
  }
  Table bars = ChartBars(1426844107, 5, 10);
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, bars.get(), false, -1);
  // There is no wait here: SetData notifies matching registrations before it returns.
  ASSERT_EQ(plain_heard.Positions().size(), 2u) << "the names stored are the ones it reads";
  const _FieldRange close = plain->GetDataGroup()->GetData(*plain, 4001, "close", 3);
  ASSERT_TRUE(close.data);
  EXPECT_EQ(close.count, 5);
  EXPECT_EQ(split_heard.Positions().size(), 1u) << "it reads suffixed names, none were stored";
  EXPECT_FALSE(split->GetDataGroup()->GetData(*split, 4001, "close", 3).data);
}

// A need that an earlier one in the group covers is not sent again, while one with a new field is.
// The order of the calls matters, since a superset registered first would cover all the others.
TEST_F(DataPathTest, ASentRegistrationNotifiesWithItsFirstResponseAndEqualNeedsAreSentOnce) {
  Environment* env = NewEnv("600000");
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  group->Begin(&heard, env);
  const long long before = Requests();
  ASSERT_TRUE(group->Regist(*env, 4001, {"close", "time"}));
  EXPECT_TRUE(group->Regist(*env, 4001, {"close", "time"}));
  EXPECT_TRUE(group->Regist(*env, 4001, {"close"})) << "a subset";
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  // Positions from 0 up mean data; -1 is what an exception reports.
  EXPECT_GE(heard.Positions()[0], 0);
  ASSERT_TRUE(group->Regist(*env, 4001, {"close", "open", "time"})) << "a superset";
  ASSERT_TRUE(heard.Wait(2)) << heard.Positions().size() << " " << Requests() - before;
  // {close, time} is sent, its repeat and {close} are not, and {close, open, time} is: 1 + 0 + 0 +
  // 1 = 2.
  EXPECT_EQ(Requests() - before, 2);
  const _FieldRange open = group->GetData(*env, 4001, "open", 3);
  ASSERT_TRUE(open.data);
  EXPECT_GT(open.count, 20);
  std::vector<int32_t> times;
  EXPECT_EQ(group->GetTimeTable(*env, times), open.count);

  // Everything cached over the window: sent, and counted as arrived at once.
  Environment* again = NewEnv("600000");
  // Closing the window on the first and last cached times lets the cache cover it completely; with
  // an open end the group could not count as arrived at once.
  again->SetCycle(times.front(), times.back());
  HeardPositions& at_once = NewHeard();
  again->GetDataGroup()->Begin(&at_once, again);
  again->GetDataGroup()->End();
  EXPECT_TRUE(at_once.Positions().empty()) << "a fresh group is not complete";
  ASSERT_TRUE(again->GetDataGroup()->Regist(*again, 4001, {"close"}));
  // The notification runs on the thread that calls Regist, before Regist returns, so an observer
  // has to be ready by then.
  EXPECT_EQ(at_once.Positions(), std::vector<int>{0}) << "notified from inside Regist";
}

TEST_F(DataPathTest, AGroupNeededWithoutAFieldStillFindsItsFieldsCached) {
  Environment* first = NewEnv("600000");
  HeardPositions& first_heard = NewHeard();
  first->GetDataGroup()->Begin(&first_heard, first);
  ASSERT_TRUE(first->GetDataGroup()->Regist(*first, 4001, {"close", "time"}));
  first->GetDataGroup()->End();
  ASSERT_TRUE(first_heard.Wait(1));
  std::vector<int32_t> times;
  // Also guards the front() and back() below, which need at least one time.
  ASSERT_GT(first->GetDataGroup()->GetTimeTable(*first, times), 0);

  // REQDATA's need names the bar group alone.
  const exprfront::APIInfo* reqdata = FormulaManager::GetInstance()->GetInfo("REQDATA");
  ASSERT_NE(reqdata, nullptr);
  // A hand-made record with named fields, merged with REQDATA's need of the bare group. The merged
  // need must still be recognised as cached, or the second environment would wait for an answer it
  // does not require.
  exprfront::APIInfo bars;
  bars.dependencies = {{4001, "close"}, {4001, "time"}};
  MergeReqGroup::MergeResult needs;
  MergeReqGroup::GetInstance()->MergeAPIReq({reqdata, &bars}, needs);
  Environment* env = NewEnv("600000");
  env->SetCycle(times.front(), times.back());
  HeardPositions& heard = NewHeard();
  env->GetDataGroup()->Begin(&heard, env);
  env->GetDataGroup()->End();
  ASSERT_TRUE(env->GetDataGroup()->Regist(*env, 4001, needs[4001]));
  EXPECT_EQ(heard.Positions(), std::vector<int>{0}) << "every field it asks for is cached";
}

TEST_F(DataPathTest, AnExceptionReachesTheObserverAndTheRequestStaysPending) {
  qor_formula_test::FormulaLogCapture log;
  Environment* env = NewEnv("600000");
  // Replaces the day period that NewEnv set, and has to come before Regist, which builds the
  // request from it.
  env->SetPeriod(kPeriodInvalid);  // a period the server does not know
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  group->Begin(&heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"close", "time"}));
  ASSERT_TRUE(heard.Wait(1));
  EXPECT_EQ(heard.Positions()[0], -1);
  EXPECT_TRUE(log.Has("HandleDataCallBack: dataerror -1"));
  group->End();
  // An exception does not count as an answer, so closing the batch cannot complete it and the
  // observer's list stays at the single -1.
  EXPECT_EQ(heard.Positions().size(), 1u) << "End notifies nothing while it is pending";
}

// Ticks carry only a price, so close, open, high and low are filled from it, each in a block of
// its own. The second half shows that a split becomes part of the cached name but not of the name
// a reader passes.
TEST_F(DataPathTest, TickPricesBecomeBarsAndSplitsSuffixTheCachedNames) {
  Environment* tick = NewEnv("600000");
  tick->SetPeriod(kPeriodTick);
  HeardPositions& heard = NewHeard();
  tick->GetDataGroup()->Begin(&heard, tick);
  ASSERT_TRUE(tick->GetDataGroup()->Regist(*tick, 4001, {"price", "time"}));
  tick->GetDataGroup()->End();
  ASSERT_TRUE(heard.Wait(1));
  const _FieldRange price = tick->GetDataGroup()->GetData(*tick, 4001, "price", 3);
  ASSERT_TRUE(price.data);
  for (const char* name : {"close", "open", "high", "low"}) {
    const _FieldRange bar = tick->GetDataGroup()->GetData(*tick, 4001, name, 3);
    ASSERT_TRUE(bar.data) << name;
    // The loop below indexes both blocks by price.count, so unequal lengths must end the test
    // first.
    ASSERT_EQ(bar.count, price.count);
    EXPECT_NE(bar.data, price.data) << "a copy of its own";
    for (int i = 0; i < price.count; ++i)
      EXPECT_EQ(bar.data->values->data[i], price.data->values->data[i]);
  }

  // Nothing else in this test stores bars for 000001, so the miss of the plain environment at the
  // end is due to the suffix alone.
  Environment* split = NewEnv("000001");
  split->SetSplit("1");
  HeardPositions& split_heard = NewHeard();
  split->GetDataGroup()->Begin(&split_heard, split);
  ASSERT_TRUE(split->GetDataGroup()->Regist(*split, 4001, {"close", "time"}));
  split->GetDataGroup()->End();
  ASSERT_TRUE(split_heard.Wait(1));
  EXPECT_TRUE(split->GetDataGroup()->GetData(*split, 4001, "close", 3).data);
  Environment* plain = NewEnv("000001");
  EXPECT_FALSE(plain->GetDataGroup()->GetData(*plain, 4001, "close", 3).data) << "stored as close_1";
}

TEST_F(DataPathTest, NestedAndArrayFieldsAreReadAsSubFields) {
  Environment* env = NewEnv("600000");
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  group->Begin(&heard, env);
  // An empty field list is accepted for this group and asks for it as a whole.
  ASSERT_TRUE(group->Regist(*env, 1021, {}));
  ASSERT_TRUE(group->Regist(*env, 6001, {"buyvol"}));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  // Both answers may be needed before the batch is complete; wait for 6001.
  for (int i = 0; i < 300 && !group->GetSubData(*env, 6001, "buyvol", 2u, 3).data; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(group->GetData(*env, 1021, "allorder_buy", 3).data) << "nested tables are no plain field";
  const _FieldRange allvol = group->GetSubData(*env, 1021, "allorder_buy", "allvol", 3);
  ASSERT_TRUE(allvol.data);
  EXPECT_GT(allvol.count, 0);
  // The same block comes back, so the nested cells are gathered on the first read and not again.
  EXPECT_EQ(group->GetSubData(*env, 1021, "allorder_buy", "allvol", 3).data, allvol.data) << "remembered";
  EXPECT_FALSE(group->GetSubData(*env, 1021, "allorder_buy", "nosuch", 3).data);
  // Index 2 picks the third element of each array cell. The last argument decides what accompanies
  // the values: with 4 the range has one time per value, with 5 it has none.
  const _FieldRange third = group->GetSubData(*env, 6001, "buyvol", 2u, 4);
  ASSERT_TRUE(third.data);
  EXPECT_EQ(third.times.size(), static_cast<size_t>(third.count)) << "times into the caller's range";
  EXPECT_TRUE(group->GetSubData(*env, 6001, "buyvol", 2u, 5).times.empty());
}

TEST_F(DataPathTest, CodesThatWouldChangeTheRequestAreRefused) {
  qor_formula_test::FormulaLogCapture log;
  // The first code would add a time condition to the request text, the second another field, and
  // the third names no object.
  for (const char* code : {"600000;time>=1", "60&field=x", ""}) {
    Environment* env = NewEnv("600000");
    env->SetObjects({code});
    HeardPositions& heard = NewHeard();
    env->GetDataGroup()->Begin(&heard, env);
    EXPECT_FALSE(env->GetDataGroup()->Regist(*env, 4001, {"close"})) << code;
  }
  Environment* env = NewEnv("600000");
  // The split goes into the request as well, so it is held to the same rule as the code.
  env->SetSplit("1&x=2");
  EXPECT_FALSE(env->GetDataGroup()->Regist(*env, 4001, {"close"}));
  EXPECT_FALSE(env->GetDataGroup()->Regist(*NewEnv("600000"), 1026, {})) << "no builder";
  EXPECT_TRUE(log.Has("Regist: "));
}

TEST_F(DataPathTest, ResponsesForDroppedRequestsAreIgnoredAndOrdinaryObjectsGetTheirTables) {
  Environment* env = NewEnv("600000");
  env->AddOrdianry("600000");
  HeardPositions& heard = NewHeard();
  DataGroup* group = env->GetDataGroup();
  group->Begin(&heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"close", "time"}));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  {
    // Answers are handled on another thread and fill these entries, so the lock stays held for as
    // long as the reference into the map is used.
    qor_base::AutoLock hold(DataCenter::GetInstance()->RequestLock());
    const Environment::OrdinaryObject& entry = env->GetOrdinaryObjects().at("600000");
    EXPECT_GT(entry.position, 0);
    EXPECT_NE(entry.table, nullptr);
  }
  group->UnRegist();
  // A response whose request UnRegist has already dropped: the callback must find no owner for it
  // and leave the observer alone.
  DSResponse late;
  late.id = 1;
  DataCenter::HandleDataCallBack(&late, nullptr);
  EXPECT_EQ(heard.Positions().size(), 1u);
}

// One round: a registration answered and cancelled, chart bars replacing
// the cached ones, and a response handed to the callback for the request.
void Churn(Environment* env, int round, HeardPositions& heard) {
  DataGroup* group = env->GetDataGroup();
  // The observer is shared by all rounds and keeps its old positions, so a round waits for one
  // more than it found, not for a fixed number.
  const size_t heard_before = heard.Positions().size();
  group->Begin(&heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"close", "time"}));
  group->End();
  ASSERT_TRUE(heard.Wait(heard_before + 1));
  Table bars = ChartBars(1426844107, 40, static_cast<float>(round));
  // Stored under the week period, so each round replaces the previous round's bars without waking
  // the day registration.
  DataCenter::GetInstance()->SetData(4001, "600000", kPeriodWeek, bars.get(), false, -1);
  group->UnRegist();
}

TEST_F(DataPathTest, ManyResponsesReplacementsAndCancelsDoNotGrowMemory) {
  Environment* env = NewEnv("600000");
  HeardPositions& heard = NewHeard();
  // Ten rounds first, so that caches and pools reach their working size before the measurement
  // starts.
  for (int i = 0; i < 10; ++i) Churn(env, i, heard);
  const size_t bytes = AllocatedBytes();
  for (int i = 0; i < 100; ++i) Churn(env, i, heard);
  // The allowance of 262144 bytes over 100 rounds is about 2.6 KB a round, so even a small block
  // lost in each round would break it.
  EXPECT_LT(AllocatedBytes(), bytes + 256 * 1024)
      << "100 registrations, answers, replacements and cancels";
}

// Callback, pool and UI threads at once: pushed updates, chart bars and
// readers over the same entries.
TEST_F(DataPathTest, ReadersWritersAndCallbacksRunAtOnce) {
  Environment* env = NewEnv("600000");
  HeardPositions& heard = NewHeard();
  env->GetDataGroup()->Begin(&heard, env);
  ASSERT_TRUE(env->GetDataGroup()->Regist(*env, 4001, {"close", "time"}));
  env->GetDataGroup()->End();
  ASSERT_TRUE(heard.Wait(1));
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        const _FieldRange range = env->GetDataGroup()->GetData(*env, 4001, "close", 4);
        // Copying reads every value of the range while other threads replace entries, so a block
        // freed too early would be touched here.
        if (range.data) DeleteMemBlock(CopyMemBlock(range.data->values, range.count, range.start));
        std::vector<int32_t> times;
        env->GetDataGroup()->GetTimeTable(*env, times);
      }
    });
  }
  std::thread ui([&] {
    for (int i = 0; i < 200; ++i) {
      // Lengths run from 50 to 56 as i % 7 changes, so consecutive replacements differ in size.
      Table bars = ChartBars(1426844107, 50 + i % 7, static_cast<float>(i));
      DataCenter::GetInstance()->SetData(4001, "600000", kPeriod5Min, bars.get(), false, -1);
    }
  });
  for (int i = 0; i < 5; ++i) server_.Control("{\"cmd\":\"tick\",\"n\":240}");
  // No ASSERT stands between starting the threads and joining them: an early return would destroy
  // a joinable std::thread, which terminates the process. The readers go on until the writer is
  // done and stop is set.
  ui.join();
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_TRUE(heard.Wait(2)) << "pushed days notified again";
}

}  // namespace
}  // namespace qor_formula
