// Formulas of the market-data built-ins end to end: their bars and split
// records requested by their data groups from the quote-server simulator
// through the data proxy, and their lines checked against computations of
// their own over the same data fetched directly: SAR and ZIG by the Python
// computation of swing_oracle.py, SPLIT, the tick order flow and the level-2
// totals by plain walks of the records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "formula/runtime/merge_req_group.h"
#include "formula_test_driver.h"
#include "oracle_lines.h"

namespace {

using qor_formula_test::DataPathTest;
using qor_formula_test::FormulaTestDriver;
using qor_formula_test::HeardPositions;
using qor_formula_test::Translation;

// Marks a slot without a value. It is the largest finite double and, unlike NaN, equals itself, so
// whole vectors can be compared with one equality check.
constexpr double kNone = 1.7976931348623157e308;

// The rows of the object's answer to request, one vector per field.
std::vector<std::vector<double>> Fetch(const std::string& request,
                                       const std::vector<const char*>& fields) {
  // On a failed request or a missing table the result still has one column per field, all empty.
  // Callers can index the columns, and their size checks then fail.
  DSResponse answer;
  std::vector<std::vector<double>> columns(fields.size());
  if (syncReqData(0, request.c_str(), &answer) < 0 || !answer.data) return columns;
  table_t* rows = table_get_table(answer.data, 0, table_col_index(answer.data, "data"));
  if (!rows) return columns;
  for (size_t f = 0; f < fields.size(); ++f) {
    const int col = table_col_index(rows, fields[f]);
    // The time and outter fields are read as integers and the others as floating point. Both end
    // up as doubles, which hold each 32-bit integer exactly.
    const bool whole = std::string(fields[f]) == "time" || std::string(fields[f]) == "outter";
    for (int i = 0; i < table_rows(rows); ++i)
      columns[f].push_back(whole ? table_get_int(rows, i, col) : table_get_float(rows, i, col));
  }
  return columns;
}

// Copies the whole block, invalid slots included, so the result lines up with the time axis. A
// missing name or a null block gives an empty vector, while an unknown object makes at() throw.
std::vector<double> Output(FormulaTestDriver& driver, const char* object, const char* name) {
  std::vector<double> out;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(object)) {
    if (std::string(info.name) != name || !info.block) continue;
    out.assign(info.block->data, info.block->data + info.block->count);
  }
  return out;
}

// Configures the driver for the formula over 600000 in the period, loads the
// time axis, runs the registration pass, registers the merged needs with the
// data group, waits for them and calculates.
void RunFormula(FormulaTestDriver& driver, Translation& t, DataPeriod period, std::vector<int32_t>& times,
                qor_formula::MergeReqGroup::MergeResult& needs) {
  // The assertions here return only from this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(t.ok) << t.reports.all;
  driver.Configure({"600000"}, "E2E", t.script);
  qor_formula::Environment* env = driver.env;
  env->SetPeriod(period);
  env->settings->deferred_time_table = true;
  qor_formula::DataGroup* group = env->GetDataGroup();
  HeardPositions times_heard;
  group->Begin(&times_heard, env);
  // The time axis is requested on its own first, because the registration pass below needs it and
  // the formula's other needs are known only after that pass.
  ASSERT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  ASSERT_TRUE(times_heard.Wait(1));
  ASSERT_GT(group->GetTimeTable(*env, times), 10);
  ASSERT_EQ(driver.Register(&t, times), "");
  qor_formula::MergeReqGroup::GetInstance()->MergeAPIReq(t.used, needs);
  // Time is added to the merged needs so that the second round of requests, which starts with a
  // new Begin, still covers the axis.
  needs[4001].insert("time");
  HeardPositions heard;
  group->Begin(&heard, env);
  for (const auto& need : needs) ASSERT_TRUE(group->Regist(*env, need.first, need.second));
  group->End();
  // Calculation reads the data group, so it has to wait until the requested fields have been
  // reported.
  ASSERT_TRUE(heard.Wait(1));
  // Cleared once more so that the calculation starts from no look-back, whatever the registration
  // pass left here.
  env->dp_offset = 0;
  ASSERT_EQ(driver.Calculate(), "");
}

TEST_F(DataPathTest, SwingLinesAndSplitsOverTheSimulatorsDataMatchOwnComputations) {
  Translation t = qor_formula_test::Translate("S: SAR(4, 2, 20);\nZ: ZIG(3, 5, 0);\nP: SPLIT(0);\n");
  FormulaTestDriver driver;
  std::vector<int32_t> times;
  qor_formula::MergeReqGroup::MergeResult needs;
  ASSERT_NO_FATAL_FAILURE(RunFormula(driver, t, kPeriodDay, times, needs));
  // The merged needs are checked as an exact set: a field too many is as much a failure as one
  // missing.
  EXPECT_EQ(needs[1024], (qor_formula::MergeReqGroup::FieldSet{"give", "pei", "time"}));
  ASSERT_GT(times.size(), 100u);

  const auto bars = Fetch(
      "service=quote&type=kline&k_period=1d&field=time,open,high,low,close&where=obj=600000"
      "&response_times=1",
      {"time", "open", "high", "low", "close"});
  // The direct answer must have one row per slot of the axis, since the code below pairs them by
  // index.
  ASSERT_EQ(bars[0].size(), times.size());
  const std::string file = dir_ + "/bars.txt";
  {
    // The inner block closes the file, and so flushes it, before the oracle reads it. Seventeen
    // significant digits bring a double back to the same value, which the exact comparisons below
    // rely on.
    std::ofstream out(file);
    out.precision(17);
    for (size_t i = 0; i < times.size(); ++i)
      out << bars[1][i] << " " << bars[2][i] << " " << bars[3][i] << " " << bars[4][i] << "\n";
  }
  const auto want = qor_formula_test::OracleLines("formula/builtins/tests/swing_oracle.py " + file);
  // Stops here if the oracle gave no lines, before at() would throw on the missing key.
  ASSERT_EQ(want.count("sar"), 1u) << "the oracle ran";
  EXPECT_EQ(Output(driver, "600000", "S"), want.at("sar"));
  EXPECT_EQ(Output(driver, "600000", "Z"), want.at("zig"));

  // Split records inside the run's window, latest on or before each bar's day.
  const auto events = Fetch(
      "service=quote&type=split&k_period=1d&field=time,give,pei&where=obj=600000"
      "&response_times=1",
      {"time", "give", "pei"});
  // Bars before the first split keep the no-value mark.
  std::vector<double> split(times.size(), kNone);
  size_t seen = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    for (size_t e = 0; e < events[0].size(); ++e) {
      const double ratio = events[1][e] + events[2][e];
      const int32_t at = static_cast<int32_t>(events[0][e]);
      // Times are compared by whole days, so a split counts for a bar of the same day even if its
      // time is later: 1700000000 and 1700003600 both divide to day 19675. Later matches overwrite
      // earlier ones, so the last record that applies wins, given records in ascending time.
      if (ratio == 0 || at < times.front() || at / 86400 > times[i] / 86400) continue;
      split[i] = ratio;
      // Counts pairs of bar and split, not splits. It only has to show that the expected line is
      // not all empty.
      ++seen;
    }
  }
  ASSERT_GT(seen, 0u) << "the simulator splits the object inside the window";
  EXPECT_EQ(Output(driver, "600000", "P"), split);
}

TEST_F(DataPathTest, TickOrderFlowOverTheSimulatorsTicksMatchesAPlainWalk) {
  Translation t = qor_formula_test::Translate("B: BUYVOL;\nS: SELLVOL;\n");
  FormulaTestDriver driver;
  std::vector<int32_t> times;
  qor_formula::MergeReqGroup::MergeResult needs;
  ASSERT_NO_FATAL_FAILURE(RunFormula(driver, t, kPeriodTick, times, needs));
  EXPECT_EQ(needs[1003], (qor_formula::MergeReqGroup::FieldSet{"outter", "volume"}));
  const auto ticks = Fetch(
      "service=quote&type=tick&k_period=tick&field=time,volume,outter&where=obj=600000"
      "&response_times=1",
      {"time", "volume", "outter"});
  ASSERT_EQ(ticks[0].size(), times.size());
  // Both lines start at 0 and not at the no-value mark: a tick on one side is a zero on the other.
  std::vector<double> buy(times.size(), 0), sell(times.size(), 0);
  for (size_t i = 0; i < times.size(); ++i) {
    // Volume is a running total, so a tick's own trade is the difference from the tick before:
    // totals 100, 150, 180 give 100, 50, 30. The first tick has none before it and counts whole.
    const double traded = ticks[1][i] - (i ? ticks[1][i - 1] : 0);
    // A tick whose flag is neither 1 nor 0 leaves both lines at 0.
    if (ticks[2][i] == 1) buy[i] = traded;
    if (ticks[2][i] == 0) sell[i] = traded;
  }
  EXPECT_EQ(Output(driver, "600000", "B"), buy);
  EXPECT_EQ(Output(driver, "600000", "S"), sell);
}

TEST_F(DataPathTest, LevelTwoTotalsOverTheSimulatorsMinutesShowTheRecordBeforeEachBar) {
  Translation t = qor_formula_test::Translate("A: ALLASKVOL;\nP: AVGBIDPRICE;\n");
  FormulaTestDriver driver;
  std::vector<int32_t> times;
  qor_formula::MergeReqGroup::MergeResult needs;
  ASSERT_NO_FATAL_FAILURE(RunFormula(driver, t, kPeriodIntraday, times, needs));
  DSResponse answer;
  ASSERT_GE(syncReqData(0, "service=quote&type=l2min&where=obj=600000&response_times=1", &answer), 0);
  table_t* rows = table_get_table(answer.data, 0, table_col_index(answer.data, "data"));
  ASSERT_NE(rows, nullptr);
  DSResponse info;
  ASSERT_GE(
      syncReqData(0, "service=objinfo&type=base&field=pricedigit&where=obj=600000;&response_times=1",
                  &info),
      0);
  // The average price comes as a scaled number and is divided by ten to this power below: with 2
  // digits, 1234 becomes 12.34.
  const int digits = table_get_int(info.data, 0, table_col_index(info.data, "pricedigit"));
  std::vector<double> ask(times.size(), kNone), bid(times.size(), kNone);
  for (size_t i = 0; i < times.size(); ++i) {
    for (int r = 0; r < table_rows(rows); ++r) {
      // A record at the bar's own time is already too late: with records at 60, 120 and 180, the
      // bar at 120 shows the one from 60. Each earlier record overwrites the one before it, so the
      // last stays, and a bar with none keeps the mark.
      if (table_get_int(rows, r, table_col_index(rows, "time")) >= times[i]) break;
      table_t* sell = table_get_table(rows, r, table_col_index(rows, "allorder_sell"));
      table_t* buy = table_get_table(rows, r, table_col_index(rows, "allorder_buy"));
      ask[i] = table_get_float(sell, 0, table_col_index(sell, "allvol"));
      bid[i] = table_get_float(buy, 0, table_col_index(buy, "avgprice")) / std::pow(10.0, digits);
    }
  }
  EXPECT_EQ(Output(driver, "600000", "A"), ask);
  const std::vector<double> got = Output(driver, "600000", "P");
  ASSERT_EQ(got.size(), bid.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Empty slots are compared exactly, because a relative tolerance on so large a number would
    // accept almost anything. Real prices get a tolerance of one part in 1e9, as the scaling may
    // round differently.
    if (bid[i] == kNone) {
      EXPECT_EQ(got[i], kNone) << i;
    } else {
      EXPECT_NEAR(got[i], bid[i], 1e-9 * std::fabs(bid[i])) << i;
    }
  }
}

}  // namespace
