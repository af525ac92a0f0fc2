// The index lined up with the security's bars by time bucket, the index
// readers and the market betas over bars handed in as a chart hands them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/index_functions.h"
#include "formula/builtins/index_functions_internal.h"
#include "formula/builtins/regression_functions.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

namespace qor_formula_test {
namespace {

using qor_formula::AlignToObjectBars;
using qor_formula::DataCenter;

// The tests pair index values with a security's bars and check what the index readers and betas
// make of the pairs. The alignment test passes times and values straight to AlignToObjectBars. The
// IndexData tests go through shared state instead: HandIn puts bars into the DataCenter singleton,
// and the environment names the security, the market object and the period by which the built-ins
// find them. Bars must therefore be handed in after SetUp has initialised the singleton and before
// the built-in under test runs.
constexpr int32_t kDay = 86400;
// Monday 2024-01-08 00:00 UTC.
constexpr int32_t kMonday = 1704672000;

// Wraps the three columns in blocks, aligns them and returns the slots as a vector. A null result
// comes back as {-1}, so a refused call can be told from a row of invalid slots, which would hold
// kNone.
std::vector<double> Aligned(const std::vector<double>& s, const std::vector<double>& i,
                            const std::vector<double>& v, DataPeriod period) {
  Block ss = Series(s), is = Series(i), vs = Series(v);
  Block r(AlignToObjectBars(ss.get(), is.get(), period, vs.get()));
  return r ? Values(r.get()) : std::vector<double>{-1};
}

// The result has one slot per security bar. In the first case the security's day 3 has no index
// bar and repeats day 2's value, while index day 6 has no security bar and disappears. Carrying
// forward repeats an earlier pair; it does not reach back to an index bar older than the first
// security bar. That is why an index bar at d + 299 leaves a security bar at d + 300 invalid: the
// two fall on either side of a 300-second boundary.
TEST(IndexAlignment, PairsBarsByTimeBucket) {
  const double _ = kNone;
  const double d = kMonday;
  auto day = [d](int k) { return d + k * kDay; };
  struct Case {
    const char* what;
    std::vector<double> security, index, values;
    DataPeriod period;
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"a missing index day carries forward, a late one is dropped",
       {day(1), day(2), day(3), day(4), day(5)}, {day(1), day(2), day(4), day(5), day(6)},
       {1, 2, 4, 5, 6}, kPeriodDay, {1, 2, 2, 4, 5}},
      {"security bars before the index stay invalid",
       {day(0), day(1), day(2)}, {day(1), day(2)}, {1, 2}, kPeriodDay, {_, 1, 2}},
      {"the 1st and the 28th of one UTC month",
       {1706745600 /* 2024-02-01 */}, {1709078400 /* 2024-02-28 */}, {7}, kPeriodMonth, {7}},
      {"the same month a year apart",
       {1706745600}, {1675209600 /* 2023-02-01 */}, {7}, kPeriodMonth, {_}},
      {"one 300-second bucket", {d + 299}, {d + 1}, {3}, kPeriod5Min, {3}},
      {"adjacent 300-second buckets", {d + 300}, {d + 299}, {3}, kPeriod5Min, {_}},
      {"one week either side of Wednesday", {day(-4) /* Thu */}, {day(2) /* Wed */}, {9}, kPeriodWeek, {9}},
      {"a week starts on Thursday 00:00 UTC", {day(3) /* Thu */}, {day(2) /* Wed */}, {9}, kPeriodWeek, {_}},
      {"two index bars in one bucket: the first pairs",
       {day(1), day(2)}, {day(1), day(1) + 60, day(2)}, {1, 5, 2}, kPeriodDay, {1, 2}},
      {"sizes of times and values differ", {day(1)}, {day(1)}, {1, 2}, kPeriodDay, {-1}},
      {"an invalid last index time", {day(1)}, {day(1), _}, {1, 2}, kPeriodDay, {-1}},
      {"an invalid last security time", {day(1), _}, {day(1)}, {1}, kPeriodDay, {-1}},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(Aligned(c.security, c.index, c.values, c.period), c.expected) << c.what;
}

// Bars of the day period with the given columns, stored as a chart hands
// them under group and object.
void HandIn(int group, const char* object, const std::vector<int32_t>& times,
            const std::vector<std::pair<const char*, std::vector<float>>>& columns) {
  // With one column named close the schema becomes "time:i;close:f". Time takes column 0, so
  // columns[c] lands in table column c + 1. Every column needs at least as many values as there
  // are times, because the loop indexes it by row without checking.
  std::string schema = "time:i";
  for (const auto& column : columns) schema += std::string(";") + column.first + ":f";
  const int n = static_cast<int>(times.size());
  table_t* rows = table_create(schema.c_str(), n, "");
  for (int i = 0; i < n; ++i) {
    table_set_int(rows, i, 0, times[i]);
    for (size_t c = 0; c < columns.size(); ++c)
      table_set_float(rows, i, static_cast<int>(c + 1), columns[c].second[i]);
  }
  // The bars go in as a nested table in column 1 of a one-row outer table. The obj column is not
  // filled here; the object name reaches SetData as an argument. Only the outer table is destroyed
  // afterwards.
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  DataCenter::GetInstance()->SetData(group, object, kPeriodDay, top, false, -1);
  table_destory(top);
}

std::vector<int32_t> Days(std::initializer_list<int> days) {
  std::vector<int32_t> times;
  for (int k : days) times.push_back(kMonday + k * kDay);
  return times;
}

class IndexData : public ::testing::Test {
 protected:
  // The security is SZ000001 and the market object SH000001, and the run has eight slots, days 1
  // to 8. A test may hand in fewer bars than that, which is how padding shows. first_run is
  // cleared so that the built-ins compute instead of registering their needs. If Init fails, the
  // assertion leaves SetUp and the test body is skipped.
  void SetUp() override {
    DataCenter::SetProxy(0);
    ASSERT_TRUE(DataCenter::GetInstance()->Init());
    env_.reset(qor_formula::Environment::NewInstace());
    env_->SetObjects({"SZ000001"});
    env_->SetMarket("SH000001");
    env_->SetPeriod(kPeriodDay);
    env_->SetCycle(-1, -1);
    env_->first_run = false;
    for (int32_t t : Days({1, 2, 3, 4, 5, 6, 7, 8})) env_->cycle_times.push_back(t);
  }
  void TearDown() override {
    // The environment goes before the data center is shut down, the reverse of the order in SetUp.
    env_.reset();
    DataCenter::GetInstance()->UnInit();
  }
  Env env_;
};

TEST_F(IndexData, IndexCloseLinedUpWithTheSecurity) {
  // Nothing has been handed in yet. The block still has the run's eight slots, and a first valid
  // index equal to the count means that no slot is valid.
  Block none(INDEXC(env_.get()));
  EXPECT_EQ(none->count, 8) << "the run's slot count";
  EXPECT_EQ(qor_formula::FirstValidIndex(none.get()), 8);
  HandIn(4001, "SZ000001", Days({1, 2, 3, 4, 5}), {{"close", {10, 11, 12, 13, 14}}});
  HandIn(5001, "SH000001", Days({1, 2, 4, 5, 6}), {{"close", {100, 102, 104, 105, 106}}});
  // ReadIndexField returns one slot per security bar, five here, with day 3 carrying 102 forward.
  // INDEXC below starts from the same closes but fills the run's eight slots, so its last three
  // are invalid.
  Block close(qor_formula::ReadIndexField(env_.get(), "close"));
  ASSERT_TRUE(close);
  EXPECT_EQ(Values(close.get()), (std::vector<double>{100, 102, 102, 104, 105}));
  Block padded(INDEXC(env_.get()));
  EXPECT_EQ(Values(padded.get()), (std::vector<double>{100, 102, 102, 104, 105, kNone, kNone, kNone}));
  EXPECT_EQ(qor_formula::ReadIndexField(env_.get(), "open"), nullptr) << "no index opens";

  env_->SetPeriod(kPeriodTick);
  EXPECT_EQ(qor_formula::ReadIndexField(env_.get(), "close"), nullptr) << "the tick period";
  // The day period has to be back before the market changes; otherwise the null below could still
  // come from the tick period.
  env_->SetPeriod(kPeriodDay);
  env_->SetMarket("SZ000001");
  EXPECT_EQ(qor_formula::ReadIndexField(env_.get(), "close"), nullptr) << "the market object";
}

// BETA fits N bar-over-bar returns, so N = 3 needs four closes and slot 3 is the first with a
// value. The returns there are 0.05, -0.0286 and 0.0784 against 0.02, -0.0098 and 0.0396; their
// covariance over the index variance is 2.2042. BETAUP keeps the rising bars of the window and
// BETADOWN the falling ones, and a single bar left gives 0. In the series N case, N of 1 or 0
// repeats the previous value.
TEST_F(IndexData, MarketBetasOverTheIndexCloses) {
  const std::vector<int32_t> days = Days({1, 2, 3, 4, 5, 6, 7, 8});
  HandIn(4001, "SZ000001", days, {{"close", {10, 10.5f, 10.2f, 11, 10.8f, 11.5f, 12, 11.4f}}});
  HandIn(5001, "SH000001", days, {{"close", {100, 102, 101, 105, 104, 108, 110, 107}}});
  const double _ = kNone;
  using Beta = MemBlock* (*)(void*, int, MemBlock*, MemBlock*);
  struct Case {
    const char* what;
    Beta fn;
    std::vector<double> n;
    int current;
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"BETA", &BETA, {3}, -1, {_, _, _, 2.204223, 2.067269, 1.85367, 1.760188, 1.797839}},
      {"BETAUP", &BETAUP, {3}, -1, {_, _, _, 1.450287, 0.0, 11.919027, 1.069876, 1.069876}},
      {"BETADOWN", &BETADOWN, {3}, -1, {_, _, _, 0.0, 37.090909, 0.0, 0.0, 0.0}},
      {"BETA at 6", &BETA, {3}, 6, {_, _, _, _, _, _, 1.760188, _}},
      {"BETA series N", &BETA, {3, 3, 3, 3, 1, 0, 3, 2}, -1,
       {_, _, _, 2.204223, 2.204223, 2.204223, 1.760188, 2.0414}},
      {"BETA N of the bar count", &BETA, {8}, -1, {_, _, _, _, _, _, _, _}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A one-element n becomes a scalar that applies to all slots; a longer one gives N slot by
    // slot.
    Block n = c.n.size() == 1 ? Scalar(c.n[0]) : Series(c.n), result = Fresh(8);
    EXPECT_EQ(c.fn(env_.get(), c.current, result.get(), n.get()), result.get());
    const std::vector<double> got = Values(result.get());
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.expected[i] == kNone) {
        EXPECT_EQ(got[i], kNone) << c.what << " at " << i;
      } else {
        // The closes were stored as floats.
        EXPECT_NEAR(got[i], c.expected[i], 1e-4 * std::max(1.0, c.expected[i])) << c.what << " at " << i;
      }
    }
  }
  // With the security as its own market, all eight slots become 1, although the call asks for
  // position 2 alone.
  env_->SetMarket("SZ000001");
  Block n = Scalar(3), result = Fresh(8);
  BETA(env_.get(), 2, result.get(), n.get());
  EXPECT_EQ(Values(result.get()), std::vector<double>(8, 1.0)) << "the market object";
}

}  // namespace
}  // namespace qor_formula_test
