// The statistics, regression, index and security information built-ins end
// to end: a formula's data groups fetch the security's and the index's bars,
// the object information and the financial data from the quote-server
// simulator through the data proxy, LuaJIT runs the translated formula, and
// its lines equal a plain computation over the same data fetched on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "allocated_bytes.h"
#include "data_fixture.h"
#include "formula/runtime/merge_req_group.h"
#include "formula_test_driver.h"
#include "platform/win/handle_table.h"

namespace {

using qor_formula_test::AllocatedBytes;
using qor_formula_test::DataPathTest;
using qor_formula_test::FormulaTestDriver;
using qor_formula_test::HeardPositions;
using qor_formula_test::Translation;

constexpr double kNone = DBL_MAX;

// A column of the first object's rows of an answer asked for directly (its
// nested "data" table when it has one).
std::vector<double> Column(const std::string& request, const char* column) {
  DSResponse answer;
  std::vector<double> values;
  if (syncReqData(0, request.c_str(), &answer) < 0 || !answer.data) return values;
  table_t* rows = answer.data;
  const int nested = table_col_index(rows, "data");
  if (nested != -1) rows = table_get_table(rows, 0, nested);
  const int col = table_col_index(rows, column);
  if (col == -1) return values;
  for (int i = 0; i < table_rows(rows); ++i)
    values.push_back(table_col_type(rows, col) == 5 ? table_get_float(rows, i, col)
                                                    : table_get_int(rows, i, col));
  return values;
}

std::vector<double> Closes(const char* object) {
  return Column(std::string("service=quote&type=kline&k_period=1d&field=time,close&where=obj=") + object +
                    "&response_times=1",
                "close");
}

std::vector<double> Output(FormulaTestDriver& driver, const char* object, const char* name) {
  std::vector<double> out;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(object)) {
    if (std::string(info.name) != name || !info.block) continue;
    out.assign(info.block->data, info.block->data + info.block->count);
  }
  return out;
}

// The plain computations, window by window.
double SampleStd(const std::vector<double>& x, size_t end, size_t n) {
  double mean = 0, s = 0;
  for (size_t j = end + 1 - n; j <= end; ++j) mean += x[j] / n;
  for (size_t j = end + 1 - n; j <= end; ++j) s += (x[j] - mean) * (x[j] - mean);
  return std::sqrt(s / (n - 1));
}

double Covariance(const std::vector<double>& x, const std::vector<double>& y, size_t begin, size_t end) {
  const double n = static_cast<double>(end - begin + 1);
  double mx = 0, my = 0, s = 0;
  for (size_t j = begin; j <= end; ++j) {
    mx += x[j] / n;
    my += y[j] / n;
  }
  for (size_t j = begin; j <= end; ++j) s += (x[j] - mx) * (y[j] - my);
  return s / n;
}

TEST_F(DataPathTest, StatisticsRegressionsIndexAndFactsOverTheSimulatorsData) {
  Translation t = qor_formula_test::Translate(
      "SD: STD(CLOSE, 5);\nSL: SLOPE(CLOSE, 4);\nIC: INDEXC;\nCV: COVAR(CLOSE, INDEXC, 5);\n"
      "BT: BETA(5);\nCP: CAPITAL;\nTS: FINANCE2(35);\nQ: DYNAINFO(7);\nDT: DATATYPE;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"SZ000001"}, "E2E", t.script);
  qor_formula::Environment* env = driver.env;
  env->SetMarket("SH000001");
  env->settings->deferred_time_table = true;
  qor_formula::DataGroup* group = env->GetDataGroup();

  HeardPositions times_heard;
  group->Begin(&times_heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  ASSERT_TRUE(times_heard.Wait(1));
  std::vector<int32_t> times;
  ASSERT_GT(group->GetTimeTable(*env, times), 100);

  // The registration pass inside the batch: FINANCE2 and DYNAINFO register
  // their fields there.
  HeardPositions heard;
  group->Begin(&heard, env);
  ASSERT_EQ(driver.Register(&t, times), "");
  EXPECT_TRUE(group->Registed(1028, {"new"})) << "DYNAINFO(7) registers its field";
  EXPECT_TRUE(group->Registed(1029, {"totalshare"})) << "FINANCE2(35) registers its field";
  qor_formula::MergeReqGroup::MergeResult needs;
  qor_formula::MergeReqGroup::GetInstance()->MergeAPIReq(t.used, needs);
  EXPECT_EQ(needs[5001], (qor_formula::MergeReqGroup::FieldSet{"close", "time"}));
  EXPECT_EQ(needs[1027], (qor_formula::MergeReqGroup::FieldSet{"attr", "type", "volunit"}));
  for (const auto& need : needs) ASSERT_TRUE(group->Regist(*env, need.first, need.second));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  env->dp_offset = 0;
  ASSERT_EQ(driver.Calculate(), "");
  // CAPITAL knows its share class only once the object information is
  // there: its field arrives with a later answer, and a second pass has it.
  ASSERT_TRUE(heard.Wait(2));
  ASSERT_EQ(driver.Calculate(), "");
  EXPECT_TRUE(group->Registed(1029, {"ashare"})) << "CAPITAL registers its share class";
  EXPECT_EQ(qor_formula::MergeReqGroup::Group1029_Callback(*env, {"ashare"}),
            "service=finance&type=basic_finance&where=obj=SZ000001;&response_times=1&response_mode=0");

  const std::vector<double> close = Closes("SZ000001"), index = Closes("SH000001");
  ASSERT_EQ(close.size(), times.size());
  ASSERT_EQ(index.size(), times.size()) << "the index trades on the same days";
  const size_t n = close.size();

  const std::vector<double> sd = Output(driver, "SZ000001", "SD"), sl = Output(driver, "SZ000001", "SL"),
                            ic = Output(driver, "SZ000001", "IC"), cv = Output(driver, "SZ000001", "CV"),
                            bt = Output(driver, "SZ000001", "BT");
  ASSERT_EQ(sd.size(), n);
  ASSERT_EQ(ic.size(), n);
  ASSERT_EQ(bt.size(), n);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(ic[i], index[i]) << i;
    if (i < 4) {
      EXPECT_EQ(sd[i], kNone) << i;
      EXPECT_EQ(cv[i], kNone) << i;
      continue;
    }
    EXPECT_NEAR(sd[i], SampleStd(close, i, 5), 1e-9 * close[i]) << i;
    EXPECT_NEAR(cv[i], Covariance(close, index, i - 4, i), 1e-7 * close[i] * index[i]) << i;
    // SLOPE over 4 bars: the covariance with the positions over their variance.
    const std::vector<double> t4 = {0, 1, 2, 3};
    std::vector<double> x4(close.begin() + i - 3, close.begin() + i + 1);
    EXPECT_NEAR(sl[i], Covariance(t4, x4, 0, 3) / 1.25, 1e-9 * close[i]) << i;
  }
  // BETA over the 5 changes into each bar.
  std::vector<double> dx(n - 1), dy(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) {
    dx[k] = index[k + 1] / index[k] - 1;
    dy[k] = close[k + 1] / close[k] - 1;
  }
  for (size_t j = 0; j < n; ++j) {
    if (j < 5) {
      EXPECT_EQ(bt[j], kNone) << j;
      continue;
    }
    const double want = Covariance(dx, dy, j - 5, j - 1) / Covariance(dx, dx, j - 5, j - 1);
    EXPECT_NEAR(bt[j], want, 1e-7 * std::max(1.0, std::fabs(want))) << j;
  }

  // The facts: a stock of type 1 without the B-share bit reads "ashare".
  const std::string finance = "service=finance&type=basic_finance&where=obj=SZ000001;&response_times=1";
  const double ashare = Column(finance, "ashare").at(0), total = Column(finance, "totalshare").at(0);
  const double unit =
      Column("service=objinfo&type=base&field=volunit&where=obj=SZ000001;&response_times=1", "volunit")
          .at(0);
  EXPECT_EQ(Output(driver, "SZ000001", "CP"), std::vector<double>(n, ashare * 10000.0 / unit));
  EXPECT_EQ(Output(driver, "SZ000001", "TS"), std::vector<double>(n, total));
  EXPECT_EQ(Output(driver, "SZ000001", "DT"), std::vector<double>(n, 9)) << "the day period";
  const std::vector<double> quote = Output(driver, "SZ000001", "Q");
  ASSERT_EQ(quote.size(), n);
  EXPECT_NE(quote[0], kNone) << "the snapshot's last price";
  EXPECT_EQ(quote, std::vector<double>(n, quote[0]));

  // Many more passes over the cached data keep nothing.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Calculate(), "");
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  const size_t bytes = AllocatedBytes();
  const int lua_kb = lua_gc(driver.state, LUA_GCCOUNT, 0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(driver.Calculate(), "");
  EXPECT_LE(qor_platform::HandleTable::Instance().Count(), handles);
  EXPECT_LT(AllocatedBytes(), bytes + 64 * 1024) << "200 passes";
  EXPECT_LE(lua_gc(driver.state, LUA_GCCOUNT, 0), lua_kb + 64);
}

}  // namespace
