// The unit base: the output description read from indiExp, the unescaped
// request texts, the registry, and the request-text helpers.
#include "plugin_view/calc_units/calculate_unit.h"

#include <gtest/gtest.h>

#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"
#include "core/value/matrix.h"
#include "plugin_view/calc_units/script_calc_unit.h"

namespace qor_chart {
namespace {

// The base with its pure slots filled.
class TestUnit : public ICalculateUnit {
 public:
  void Init() override {}
  void Compute(const UnitContext&) override {}
};

ICalculateUnit* MakeFirst() {
  auto* unit = new TestUnit;
  unit->kind = 1;
  return unit;
}
ICalculateUnit* MakeSecond() {
  auto* unit = new TestUnit;
  unit->kind = 2;
  return unit;
}
const int kRegistered =
    RegisterUnitClass("TESTUNIT", MakeFirst) + RegisterUnitClass("TESTUNIT", MakeSecond);

TEST(CalculateUnitTest, IndiExpGivesTheOutputDescription) {
  // clang-format off
  struct Case { const char* exp; const char* name; uint32_t color; int type; int display; } cases[] = {
      {"name=ma5;color=0xff0000;type=1;attrib=2;", "MA5", 0xFF0000, 1, 2},
      {"type=3;name=a;",                             "A",   0,        3, 0},
      {"color=0xff0000;type=1;",                     "",    0,        1, 0},  // no "name=": nothing taken
      {"name=ma5",                                   "",    0,        1, 0},  // no ";" after it
  };
  // clang-format on
  for (const Case& c : cases) {
    TestUnit unit;
    unit.userOutput.calcName = "ETFSUM";
    unit.userOutput.indiExp = c.exp;
    unit.ParseOutputs();
    EXPECT_EQ(unit.GetName(), "ETFSUM") << c.exp;
    EXPECT_EQ(unit.output.name, c.name) << c.exp;
    EXPECT_EQ(unit.output.color, c.color) << c.exp;
    EXPECT_EQ(unit.output.lineType, c.type) << c.exp;
    EXPECT_EQ(unit.output.displayType, c.display) << c.exp;
  }
  TestUnit none;  // without a user output the unit keeps its name
  none.output.calcName = "KEEP";
  none.userOutput.indiExp = "name=x;";
  none.ParseOutputs();
  EXPECT_EQ(none.GetName(), "KEEP");
  EXPECT_EQ(none.output.name, "");
}

TEST(CalculateUnitTest, RequestTextsAreUnescapedInOrder) {
  TestUnit unit;
  unit.userOutput.reqs = {"a=1&amp;b=&amp;lt;x&gt;"};
  unit.userOutput.hisReqs = {""};
  unit.BuildRequests();
  ASSERT_EQ(unit.todayRequests.size(), 1u);
  // "&amp;" first, so "&amp;lt;" becomes "&lt;" and then "<".
  EXPECT_EQ(unit.todayRequests.begin()->first, "a=1&b=<x>");
  EXPECT_EQ(unit.todayRequests.begin()->second, "a=1&b=<x>");
  ASSERT_EQ(unit.historyRequests.size(), 1u);
  EXPECT_EQ(unit.historyRequests.begin()->first, "");
}

TEST(CalculateUnitTest, TheRegistryGivesTheFirstClassOfAName) {
  EXPECT_EQ(kRegistered, 0);
  ICalculateUnit* unit = CreateCalculateUnit("TESTUNIT");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->kind, 1);
  delete unit;
  EXPECT_EQ(CreateCalculateUnit("NOPE"), nullptr);
  EXPECT_EQ(CreateCalculateUnit("testunit"), nullptr);  // names match exactly
  // With the script flag a registered name gives a script unit of that name.
  ICalculateUnit* script = CreateCalculateUnit("TESTUNIT", true);
  ASSERT_NE(dynamic_cast<CScriptCalcUnit*>(script), nullptr);
  EXPECT_EQ(script->GetName(), "TESTUNIT");
  EXPECT_EQ(script->kind, 303);
  delete script;
  EXPECT_EQ(CreateCalculateUnit("NOPE", true), nullptr);
}

TEST(CalculateUnitTest, ObjectInfoMatrix) {
  ObjectInfo info;
  info.label = "SH600000";
  info.pricedigit = 3;
  qor_value::Value two = ObjectInfoToMatrix(info);
  ASSERT_TRUE(two.IsMatrix());
  const qor_value::Matrix& m = two.Matrix();
  ASSERT_EQ(m.RowNum(), 1u);
  ASSERT_EQ(m.ColumnNum(), 10u);
  EXPECT_STREQ(m.GetAt(0, 0u).Str(), "SH600000");
  const int expected[] = {1, 0, 3, 100, 2, 34200, 41400, 46800, 54000};
  for (uint32_t c = 1; c < 10; ++c) EXPECT_EQ(m.GetAt(0, c).Int(), expected[c - 1]) << c;
  // A session count past the table's six reads six.
  info.open_close_num = 9;
  EXPECT_EQ(ObjectInfoToMatrix(info).Matrix().ColumnNum(), 18u);
  EXPECT_EQ(ObjectInfoToMatrix(info).Matrix().GetAt(0, 5u).Int(), 6);
}

TEST(CalculateUnitTest, FillLineTakesRowsOfFiveColumns) {
  TestUnit unit;
  QorSeries series{QorFloatData(1, 1)};
  unit.FillLine(series);  // no matrix
  unit.scriptResult.ToMatrix(0u, 5u);
  unit.FillLine(series);  // an empty one
  EXPECT_EQ(series.size(), 1u);
  unit.scriptResult = qor_value::Value();
  qor_value::Matrix* m = unit.scriptResult.ToMatrix(1u, 5u);
  m->SetAt(0, 0u, qor_value::Value(qor_time_t(int32_t{1704159000})));
  const char* prices[] = {"1.25", "-2", "3.5", "0"};
  for (uint32_t c = 1; c < 5; ++c) m->SetAt(0, c, qor_value::Value(PFloat(prices[c - 1])));
  unit.FillLine(series);
  ASSERT_EQ(series.size(), 2u);  // appended, nothing cleared
  EXPECT_EQ(series[1].time, 1704159000);
  EXPECT_FLOAT_EQ(series[1].values[0], 1.25f);
  EXPECT_FLOAT_EQ(series[1].values[1], -2.0f);
  EXPECT_FLOAT_EQ(series[1].values[2], 3.5f);
  unit.scriptResult = qor_value::Value();
  unit.scriptResult.ToMatrix(3u, 4u);  // rows too short
  unit.FillLine(series);
  EXPECT_EQ(series.size(), 2u);
}

TEST(CalculateUnitTest, RequestTextHelpers) {
  EXPECT_EQ(SubstituteUnitCode("o={obj}&s={shortobj}&o2={obj}", "510050.SH"),
            "o=510050.SH&s=510050&o2=510050.SH");
  EXPECT_EQ(SubstituteUnitCode("o={obj}&s={shortobj}", "SH510050"), "o=SH510050&s=SH510050");
  // clang-format off
  struct Case { const char* text; int times; } cases[] = {
      {"a=1&response_times=5&b=2", 5},
      {"response_times=5&",        5},
      {"a=1&response_times=5",     0},  // no "&" after the value
      {"a=1",                      0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ResponseTimes(c.text), c.times) << c.text;
}

}  // namespace
}  // namespace qor_chart
