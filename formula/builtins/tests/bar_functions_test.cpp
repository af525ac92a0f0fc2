// The bar readers, the candle tests, BARSTATUS and REQDATA over bars handed
// in as a chart hands them.
#include <gtest/gtest.h>

#include <memory>

#include "builtin_test_blocks.h"
#include "formula/builtins/bar_functions.h"
#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/memory_functions.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

namespace qor_formula {
namespace {

using qor_formula_test::Block;
using qor_formula_test::Env;

// Puts small bar tables into the data center's cache and compares what the built-ins make of them
// slot by slot. HandIn stores the columns under group 4001 and the day period, which the fixture
// also sets on its environment, so the readers find them by object and period. Tables hold two or
// three bars while the run has four time slots, which tells a block padded to the run from one
// that keeps the stored length. BARSTATUS needs no stored bars and runs on a bare environment.
constexpr int32_t kFirst = 1426844107;

// Stores bars of 600000 (day period) with the given columns.
void HandIn(const char* object, const std::vector<std::pair<const char*, std::vector<float>>>& columns) {
  // Time takes column 0, so the column at index c of the argument lands in table column c + 1.
  std::string schema = "time:i";
  for (const auto& column : columns) schema += std::string(";") + column.first + ":f";
  const int n = static_cast<int>(columns.front().second.size());
  table_t* rows = table_create(schema.c_str(), n, "");
  for (int i = 0; i < n; ++i) {
    table_set_int(rows, i, 0, kFirst + 86400 * i);
    for (size_t c = 0; c < columns.size(); ++c)
      table_set_float(rows, i, static_cast<int>(c + 1), columns[c].second[i]);
  }
  // The bar rows go into column 1 of a one-row outer table, and just the outer table is destroyed
  // here. The object name travels as an argument of SetData; the obj column stays unset.
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  DataCenter::GetInstance()->SetData(4001, object, kPeriodDay, top, false, -1);
  table_destory(top);
}

class BarFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    DataCenter::SetProxy(0);
    ASSERT_TRUE(DataCenter::GetInstance()->Init());
    env_.reset(Environment::NewInstace());
    env_->SetObjects({"600000"});
    env_->SetPeriod(kPeriodDay);
    env_->SetCycle(-1, -1);
    // The four slots use the same start and day step as HandIn, so stored bar i falls on slot i.
    for (int i = 0; i < 4; ++i) env_->cycle_times.push_back(kFirst + 86400 * i);
  }
  void TearDown() override {
    env_.reset();
    DataCenter::GetInstance()->UnInit();
  }
  Env env_;
};

TEST_F(BarFunctions, ReadersCopyTheWindowAndGeneratedCodeNeverGetsNull) {
  // With an empty cache the internal reader answers null, while OPEN still returns a block of four
  // invalid slots. FirstValidIndex equal to the count, here 4, means that no slot is valid.
  EXPECT_EQ(ReadBarField(env_.get(), "open"), nullptr) << "nothing cached";
  Block fresh(OPEN(env_.get()));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->count, 4) << "the run's slot count";
  EXPECT_EQ(FirstValidIndex(fresh.get()), 4);

  HandIn("600000", {{"open", {1, 2, 3}}, {"close", {1, 3, 2.5f}}, {"volume", {7, 8, 9}}});
  Block open(OPEN(env_.get())), o(O(env_.get()));
  EXPECT_NE(open.get(), o.get());
  EXPECT_EQ(qor_formula_test::Values(open.get()), (std::vector<double>{1, 2, 3, kInvalidValue}))
      << "padded to the run";
  EXPECT_EQ(qor_formula_test::Values(o.get()), qor_formula_test::Values(open.get()));
  Block raw(ReadBarField(env_.get(), "volume"));
  EXPECT_EQ(qor_formula_test::Values(raw.get()), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(ReadBarField(env_.get(), "amount"), nullptr);

  // The open and close pairs are (1, 1), (2, 3) and (3, 2.5): equal, up, down. Selector 0 marks
  // up, 1 down and 2 equal, and the internal test keeps the three stored bars without padding.
  Block up(CandleTest(env_.get(), 0)), down(CandleTest(env_.get(), 1)), equal(CandleTest(env_.get(), 2));
  EXPECT_EQ(qor_formula_test::Values(up.get()), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(qor_formula_test::Values(down.get()), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(qor_formula_test::Values(equal.get()), (std::vector<double>{1, 0, 0}));
  Block advance(ADVANCE(env_.get()));
  EXPECT_EQ(FirstValidIndex(advance.get()), 4) << "not the market object";
}

TEST_F(BarFunctions, ACandleTestWithoutOpenHasNoData) {
  HandIn("600000", {{"close", {1, 2}}});
  // The internal test reports the absent open column as null; the exported ISUP turns that into a
  // block of the run's four slots.
  EXPECT_EQ(CandleTest(env_.get(), 0), nullptr);
  Block up(ISUP(env_.get()));
  EXPECT_EQ(up->count, 4);
}

TEST(BarStatus, MarksTheFirstAndLastSlot) {
  Environment* env = Environment::NewInstace();
  // A current of -1 fills the whole block, other values one slot. With a single slot, which is
  // both first and last, the whole-block call gives 2 but current 0 gives 1. A current of 7 in
  // five slots writes nothing.
  struct Case {
    int count, current;
    std::vector<double> want;
  };
  const double x = kInvalidValue;
  // clang-format off
  const Case cases[] = {
      {5, -1, {1, 0, 0, 0, 2}}, {1, -1, {2}}, {1, 0, {1}},
      {5, 4, {x, x, x, x, 2}}, {5, 2, {x, x, 0, x, x}}, {5, 7, {x, x, x, x, x}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Block result(NewMemBlock(c.count, kInvalidValue));
    EXPECT_EQ(BARSTATUS(env, c.current, result.get()), result.get());
    EXPECT_EQ(qor_formula_test::Values(result.get()), c.want) << c.count << " " << c.current;
  }
  EXPECT_EQ(BARSTATUS(env, 0, nullptr), nullptr);
  env->Release();
}

TEST_F(BarFunctions, ReqDataAddsAnOrdinaryObjectOnce) {
  // A null name returns 0 and adds no object.
  EXPECT_EQ(REQDATA(env_.get(), nullptr), 0);
  EXPECT_TRUE(env_->GetOrdinaryObjects().empty());
  REQDATA(env_.get(), "SH600000");
  REQDATA(env_.get(), "SH600000");
  EXPECT_EQ(env_->GetOrdinaryObjects().size(), 1u);
}

}  // namespace
}  // namespace qor_formula
