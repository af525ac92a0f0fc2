// The security information built-ins over object information, snapshot and
// financial rows handed in as a chart hands data, the key tables, and the
// folded built-ins that read nothing.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/security_info_functions.h"
#include "formula/builtins/security_info_tables_internal.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

namespace qor_formula_test {
namespace {

using qor_formula::DataCenter;

// Fills the time column of every row handed in; no expected value in these tests depends on it.
constexpr int32_t kWhen = 1704672000;

// One row of numbers under group for object, in the day period.
void HandIn(int group, const char* object, const std::vector<std::pair<const char*, float>>& fields) {
  // Time takes column 0, so field c sits in column c + 1. The fields type and attr give
  // "time:i;type:f;attr:f". Values travel as floats, and the exact comparisons below rely on
  // numbers a float holds exactly, such as 12.5 and 900.
  std::string schema = "time:i";
  for (const auto& field : fields) schema += std::string(";") + field.first + ":f";
  table_t* rows = table_create(schema.c_str(), 1, "");
  table_set_int(rows, 0, 0, kWhen);
  for (size_t c = 0; c < fields.size(); ++c)
    table_set_float(rows, 0, static_cast<int>(c + 1), fields[c].second);
  // The data centre takes rows nested in an outer table, in its second column. That outer table
  // remains this function's to destroy once SetData has returned.
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  DataCenter::GetInstance()->SetData(group, object, kPeriodDay, top, false, -1);
  table_destory(top);
}

// The data centre is a singleton, so each test starts it and shuts it down again. If Init fails,
// the fatal assertion in SetUp keeps the test body from running.
class SecurityInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    DataCenter::SetProxy(0);
    ASSERT_TRUE(DataCenter::GetInstance()->Init());
  }
  void TearDown() override { DataCenter::GetInstance()->UnInit(); }
  // With registering set, the environment is in its first run, where a built-in may behave
  // differently: DYNAINFO then leaves its result unwritten for a valid key, while FINANCE2 still
  // answers.
  static Env EnvOn(const char* object, bool registering = false) {
    Env env(qor_formula::Environment::NewInstace());
    env->SetObjects({object});
    env->SetPeriod(kPeriodDay);
    env->SetCycle(-1, -1);
    env->first_run = registering;
    return env;
  }
};

using Fact = MemBlock* (*)(void*, int, MemBlock*);

// For built-ins that give one value for the whole series: it calls with -1 to fill the block,
// compares the first slot with the last and returns the first.
double One(Fact fn, const Env& env) {
  Block result = Fresh(3);
  EXPECT_EQ(fn(env.get(), -1, result.get()), result.get());
  EXPECT_EQ(result->data[0], result->data[2]) << "every slot the same";
  return result->data[0];
}

// The three share counts differ, so the result tells which field was read: 3000 * 10000 / 100 =
// 300000 can only come from bshare. Attribute 16 has bit 4 set and attribute 4 does not, which
// separates a test of the bit from a comparison with the number 4. The exchange letters are
// matched with their case, so "sz" falls back to the unrestricted shares.
TEST_F(SecurityInfo, CapitalReadsTheShareClassOfTheCode) {
  struct Case {
    const char* what;
    const char* object;
    float type, attr;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"SZ, type 1, attribute bit 4: B shares", "SZ000001", 1, 16, 3000 * 10000.0 / 100},
      {"SZ, type 1, attribute 4: A shares", "SZ000002", 1, 4, 2000 * 10000.0 / 100},
      {"SH, type 0: unrestricted shares", "SH600000", 0, 16, 2500 * 10000.0 / 100},
      {"other letters: unrestricted shares", "HK000001", 1, 16, 2500 * 10000.0 / 100},
      {"lower-case letters: unrestricted shares", "sz000001", 1, 16, 2500 * 10000.0 / 100},
  };
  // clang-format on
  for (const Case& c : cases) {
    HandIn(1027, c.object, {{"type", c.type}, {"attr", c.attr}, {"volunit", 100}});
    HandIn(1029, c.object, {{"norestrictshare", 2500}, {"ashare", 2000}, {"bshare", 3000}});
    EXPECT_DOUBLE_EQ(One(&CAPITAL, EnvOn(c.object)), c.expected) << c.what;
  }
  // Uses the rows the loop handed in for this code, with the result written out as a number
  // instead of a formula.
  EXPECT_DOUBLE_EQ(One(&CAPITAL, EnvOn("SH600000")), 250000) << "2500 and 100";

  // Type 0 leads to the unrestricted shares, which are present, so the zero divisor alone makes
  // the result invalid.
  HandIn(1027, "SZ000003", {{"type", 0}, {"volunit", 0}});
  HandIn(1029, "SZ000003", {{"norestrictshare", 2500}});
  EXPECT_EQ(One(&CAPITAL, EnvOn("SZ000003")), kNone) << "a volume unit of 0";
  // Only the financial row exists for this code; without a type the share class cannot be chosen,
  // even though a share count is there.
  HandIn(1029, "SZ000004", {{"norestrictshare", 2500}});
  EXPECT_EQ(One(&CAPITAL, EnvOn("SZ000004")), kNone) << "no type";
  EXPECT_EQ(One(&CAPITAL, EnvOn("S")), kNone) << "a short code, nothing cached";
}

// Attribute 17 is 16 + 1: bit 4 decides, whatever the other bits hold, and turns type 1 into 2.
// MINDIFF is ten to the power of minus pricedigit, so 2 digits give 0.01 and 0 digits give 1.
TEST_F(SecurityInfo, ObjectFacts) {
  struct Case {
    const char* what;
    Fact fn;
    float type, attr, digits;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"TYPE 1", &TYPE, 1, 0, 2, 1}, {"TYPE 1 with bit 4", &TYPE, 1, 17, 2, 2},
      {"TYPE 1 with attribute 4", &TYPE, 1, 4, 2, 1},
      {"TYPE 2", &TYPE, 2, 0, 2, 4}, {"TYPE 4", &TYPE, 4, 0, 2, 18}, {"TYPE 7", &TYPE, 7, 0, 2, 7},
      {"MINDIFF 2", &MINDIFF, 1, 0, 2, 0.01}, {"MINDIFF 0", &MINDIFF, 1, 0, 0, 1},
      {"PRECISION", &PRECISION, 1, 0, 3, 3}, {"CATEGORY", &CATEGORY, 5, 0, 2, 5},
      {"VOLUNIT", &VOLUNIT, 1, 0, 2, 100},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The same object is handed in again for each case, so the expectations also require the
    // latest row to be the one read.
    HandIn(1027, "SZ000001",
           {{"type", c.type}, {"attr", c.attr}, {"pricedigit", c.digits}, {"volunit", 100}});
    EXPECT_DOUBLE_EQ(One(c.fn, EnvOn("SZ000001")), c.expected) << c.what;
  }
  EXPECT_EQ(One(&TYPE, EnvOn("SZ000009")), kNone) << "no object information";
  // Type 1 needs the attribute to choose between 1 and 2, so its absence gives an invalid value,
  // not a default.
  HandIn(1027, "SZ000005", {{"type", 1}});
  EXPECT_EQ(One(&TYPE, EnvOn("SZ000005")), kNone) << "type 1 without an attribute";

  // One bar alone, and nothing beyond the block.
  Env env = EnvOn("SZ000001");
  // Bar 1 fills just its own slot. Bar 3 equals the block's length, so the second call must change
  // nothing and the earlier 100 stays.
  Block result = Fresh(3);
  VOLUNIT(env.get(), 1, result.get());
  EXPECT_EQ(Values(result.get()), (std::vector<double>{kNone, 100, kNone}));
  VOLUNIT(env.get(), 3, result.get());
  EXPECT_EQ(Values(result.get()), (std::vector<double>{kNone, 100, kNone}));
}

// No rows are handed in, as the answer comes from the period alone. Neighbouring numbers mark the
// edges: 1300 still maps to 15 while 1301 is invalid, and 14 maps to 11 while 15 is invalid.
TEST_F(SecurityInfo, DataTypeOfThePeriod) {
  // clang-format off
  const std::pair<int, double> cases[] = {
      {1005, 15}, {1001, 15}, {1300, 15}, {2003, 11}, {14, 11}, {0, 2}, {1, 1}, {8, 9}, {10, 13},
      {13, 0}, {12, 12}, {15, kNone}, {1301, kNone}, {3001, kNone}, {-1, kNone},
  };
  // clang-format on
  for (const auto& c : cases) {
    Env env = EnvOn("SZ000001");
    env->SetPeriod(static_cast<DataPeriod>(c.first));
    EXPECT_EQ(One(&DATATYPE, env), c.second) << c.first;
  }
}

// A key outside the table gives 0, but a key inside it without data gives an invalid value.
// Fractions are cut off, so 8.9 reads key 8, the volume of 900. Key 85 names a text field, which a
// block of numbers cannot take.
TEST_F(SecurityInfo, SnapshotAndFinanceKeys) {
  HandIn(1028, "SZ000001", {{"new", 12.5f}, {"volume", 900}});
  HandIn(1029, "SZ000001", {{"totalshare", 5000}});
  using Keyed = MemBlock* (*)(void*, int, MemBlock*, MemBlock*);
  struct Case {
    const char* what;
    Keyed fn;
    double key;
    bool registering;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"DYNAINFO 2", &DYNAINFO, 2, false, 0}, {"DYNAINFO 123", &DYNAINFO, 123, false, 0},
      {"DYNAINFO 2 registering", &DYNAINFO, 2, true, 0},
      {"DYNAINFO 7", &DYNAINFO, 7, false, 12.5}, {"DYNAINFO 8.9", &DYNAINFO, 8.9, false, 900},
      {"DYNAINFO 7 registering writes nothing", &DYNAINFO, 7, true, kNone},
      {"DYNAINFO 5 without data", &DYNAINFO, 5, false, kNone},
      {"DYNAINFO 85 into a number block", &DYNAINFO, 85, false, kNone},
      {"DYNAINFO invalid key", &DYNAINFO, kNone, false, kNone},
      {"FINANCE2 51", &FINANCE2, 51, false, 0}, {"FINANCE2 -1", &FINANCE2, -1, true, 0},
      {"FINANCE2 35", &FINANCE2, 35, false, 5000}, {"FINANCE2 35 registering", &FINANCE2, 35, true, 5000},
      {"FINANCE2 36 without data", &FINANCE2, 36, false, kNone},
  };
  // clang-format on
  for (const Case& c : cases) {
    Env env = EnvOn("SZ000001", c.registering);
    Block key = Scalar(c.key), result = Fresh(3);
    EXPECT_EQ(c.fn(env.get(), -1, result.get(), key.get()), result.get()) << c.what;
    EXPECT_EQ(Values(result.get()), std::vector<double>(3, c.expected)) << c.what;
  }
  Env env = EnvOn("SZ000001");
  // The key must be a scalar: a series holding a valid key in each bar still writes nothing. Both
  // calls share one result block, so a write by either would show.
  Block series_key = Series({7, 7, 7}), result = Fresh(3);
  DYNAINFO(env.get(), -1, result.get(), series_key.get());
  FINANCE2(env.get(), -1, result.get(), series_key.get());
  EXPECT_EQ(Values(result.get()), std::vector<double>(3, kNone)) << "a series key";
  EXPECT_EQ(DYNAINFO(env.get(), -1, nullptr, series_key.get()), nullptr);
}

// DYNAINFO keys run from 3 to 122, which makes 120 fields, and FINANCE2 keys from 0 to 50, which
// makes 51. The keys just outside must give a null name.
TEST(SecurityInfoTables, CountsAndEntries) {
  EXPECT_EQ(qor_formula::DynainfoFieldCount(), 120u);
  EXPECT_EQ(qor_formula::Finance2FieldCount(), 51u);
  EXPECT_EQ(qor_formula::DatatypeRowCount(), 17u);
  // clang-format off
  const std::pair<int, const char*> dynainfo[] = {
      {3, "lastclose"}, {7, "new"}, {40, "buysellsym"}, {85, "marketname"}, {86, "marketshortname"},
      {91, "buyerder"}, {119, "time"}, {122, "addself_time"},
  };
  // Names are compared letter for letter, so a spelling changed in the table has to change here
  // too.
  const std::pair<int, const char*> finance[] = {
      {0, "pubdate"}, {18, "floatdebet"}, {35, "totalshare"}, {36, "norestrictshare"}, {38, "bshare"},
      {49, "foreingIndshare"}, {50, "preforothershare"},
  };
  // clang-format on
  for (const auto& entry : dynainfo) EXPECT_STREQ(qor_formula::DynainfoField(entry.first), entry.second);
  for (const auto& entry : finance) EXPECT_STREQ(qor_formula::Finance2Field(entry.first), entry.second);
  EXPECT_EQ(qor_formula::DynainfoField(2), nullptr);
  EXPECT_EQ(qor_formula::DynainfoField(123), nullptr);
  EXPECT_EQ(qor_formula::Finance2Field(51), nullptr);
  int text_keys = 0;
  for (int key = 3; key <= 122; ++key) text_keys += qor_formula::IsDynainfoTextKey(key) ? 1 : 0;
  EXPECT_EQ(text_keys, 4);
}

// The date is coded with years since 1900, so 5 March 2024 is 124 * 10000 + 3 * 100 + 5 = 1240305.
// The time 14:05:09 is 140509.
TEST(SecurityInfoClock, CurrentDateAndTime) {
  Block date = Fresh(2), time_of_day = Fresh(2);
  time_t before, after;
  tm local{};
  // Repeats until both clock readings fall in the same second; otherwise a second ticking over
  // between the calls could make the expected values differ from the ones written.
  do {
    before = std::time(nullptr);
    CURRENTDATE(nullptr, -1, date.get());
    CURRENTTIME(nullptr, 0, time_of_day.get());
    after = std::time(nullptr);
  } while (before != after);
  localtime_r(&before, &local);
  EXPECT_EQ(date->data[1], local.tm_year * 10000.0 + (local.tm_mon + 1) * 100 + local.tm_mday);
  EXPECT_EQ(time_of_day->data[0], local.tm_hour * 10000.0 + local.tm_min * 100 + local.tm_sec);
  // The time was asked for bar 0 alone, so slot 1 stays invalid.
  EXPECT_EQ(time_of_day->data[1], kNone);
}

TEST(SecurityInfoFolded, ReadNothingAndNeverReturnNull) {
  Env env = CalcEnv(4);
  // These three return a block of their own, which Block takes over and frees. Asking for a single
  // bar with a null argument must still give a block of all 4 bars.
  Block param(ENTERPOOLPARAM(env.get(), -1)), price(ENTERPOOLPRICE(env.get(), 0, nullptr)),
      issue(ISSUEDATE(env.get(), -1));
  for (const Block* block : {&param, &price, &issue}) {
    ASSERT_TRUE(*block);
    EXPECT_EQ(Values(block->get()), std::vector<double>(4, kNone));
  }
  // PRODUCTID differs in that it takes the caller's block and returns that same pointer.
  Block result = Fresh(4);
  EXPECT_EQ(PRODUCTID(env.get(), -1, result.get()), result.get());
  EXPECT_EQ(Values(result.get()), std::vector<double>(4, kNone));
}

}  // namespace
}  // namespace qor_formula_test
