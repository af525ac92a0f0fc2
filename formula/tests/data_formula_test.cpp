// A formula end to end: its bars requested by its data groups from the
// quote-server simulator through the data proxy, read by the real bar
// readers, and its MA and MACD lines checked against a plain computation
// over the same bars fetched on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data_fixture.h"
#include "formula/runtime/merge_req_group.h"
#include "formula_test_driver.h"

namespace {

using qor_formula_test::DataPathTest;
using qor_formula_test::FormulaTestDriver;
using qor_formula_test::HeardPositions;
using qor_formula_test::Translation;

// Each window is summed afresh, so no rounding error carries over from bar to bar. With n = 5 the
// first value lands at index 4, from x[0] to x[4]; indexes 0 to 3 stay NAN and the caller has to
// skip them. n must be at least 1.
std::vector<double> Ma(const std::vector<double>& x, size_t n) {
  std::vector<double> out(x.size(), NAN);
  for (size_t i = n - 1; i < x.size(); ++i) {
    double sum = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) sum += x[j];
    out[i] = sum / static_cast<double>(n);
  }
  return out;
}

// The first element seeds the average and each later value needs its predecessor, so the loop must
// run in order. With n = 12 and inputs 10 then 23, the second value is (2 * 23 + 11 * 10) / 13 =
// 12.
std::vector<double> Ema(const std::vector<double>& x, double n) {
  std::vector<double> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * out[i - 1]) / (n + 1);
  return out;
}

// The closes of the object's day bars, asked for directly.
std::vector<double> Closes(const char* object) {
  DSResponse answer;
  const std::string request =
      std::string("service=quote&type=kline&k_period=1d&field=time,close&where=obj=") + object +
      "&response_times=1";
  std::vector<double> closes;
  // A failed or empty answer gives an empty vector, which the test's size check then reports.
  if (syncReqData(0, request.c_str(), &answer) < 0 || !answer.data) return closes;
  table_t* rows = table_get_table(answer.data, 0, table_col_index(answer.data, "data"));
  const int col = table_col_index(rows, "close");
  for (int i = 0; i < table_rows(rows); ++i) closes.push_back(table_get_float(rows, i, col));
  return closes;
}

// Copies the values, so the result no longer depends on the environment's block. An output without
// a block is skipped and a name that is not found gives an empty vector, while an unknown object
// makes at() throw.
std::vector<double> Output(FormulaTestDriver& driver, const char* object, const char* name) {
  std::vector<double> out;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(object)) {
    if (std::string(info.name) != name || !info.block) continue;
    out.assign(info.block->data, info.block->data + info.block->count);
  }
  return out;
}

TEST_F(DataPathTest, MaAndMacdOverTheSimulatorsBarsMatchAPlainComputation) {
  Translation t = qor_formula_test::Translate(
      "M5: MA(CLOSE, 5);\nDIF: EMA(CLOSE, 12) - EMA(CLOSE, 26);\nDEA: EMA(DIF, 9);\nMACD: (DIF - DEA) * "
      "2;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "E2E", t.script);
  qor_formula::Environment* env = driver.env;
  env->settings->deferred_time_table = true;
  qor_formula::DataGroup* group = env->GetDataGroup();

  // The bar times first, as the calculation unit loads them.
  HeardPositions& times_heard = NewHeard();
  group->Begin(&times_heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  // GetTimeTable reads what this batch brings in, so the answer has to be heard first.
  ASSERT_TRUE(times_heard.Wait(1));
  std::vector<int32_t> times;
  ASSERT_GT(group->GetTimeTable(*env, times), 100);

  ASSERT_EQ(driver.Register(&t, times), "");
  qor_formula::MergeReqGroup::MergeResult needs;
  qor_formula::MergeReqGroup::GetInstance()->MergeAPIReq(t.used, needs);
  needs[4001].insert("time");
  EXPECT_EQ(needs[4001], (qor_formula::MergeReqGroup::FieldSet{"close", "time"}));
  HeardPositions& heard = NewHeard();
  group->Begin(&heard, env);
  for (const auto& need : needs) ASSERT_TRUE(group->Regist(*env, need.first, need.second));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  env->dp_offset = 0;  // every bar loaded is output
  ASSERT_EQ(driver.Calculate(), "");

  const std::vector<double> close = Closes("600000");
  // The lines are compared by index, so both series must hold the same number of bars.
  ASSERT_EQ(close.size(), times.size());
  const std::vector<double> ma = Ma(close, 5);
  std::vector<double> dif(close.size()), dea, macd(close.size());
  const std::vector<double> fast = Ema(close, 12), slow = Ema(close, 26);
  for (size_t i = 0; i < close.size(); ++i) dif[i] = fast[i] - slow[i];
  dea = Ema(dif, 9);
  for (size_t i = 0; i < close.size(); ++i) macd[i] = (dif[i] - dea[i]) * 2;

  const std::vector<double> got_ma = Output(driver, "600000", "M5");
  const std::vector<double> got_macd = Output(driver, "600000", "MACD");
  ASSERT_EQ(got_ma.size(), close.size());
  ASSERT_EQ(got_macd.size(), close.size());
  // Bars 0 to 3 have no full window: ma is NAN there, and EXPECT_NEAR fails on NAN.
  for (size_t i = 4; i < close.size(); ++i) EXPECT_NEAR(got_ma[i], ma[i], 1e-9) << i;
  // MACD can be compared from bar 0: both averages start at the first close, so DIF, DEA and MACD
  // are all 0 there.
  for (size_t i = 0; i < close.size(); ++i) EXPECT_NEAR(got_macd[i], macd[i], 1e-9) << i;
}

}  // namespace
