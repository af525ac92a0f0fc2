// The unit base: the output description read from indiExp, the unescaped
// request texts, the registry, and the request-text helpers.
#include "plugin_view/calc_units/calculate_unit.h"

#include <gtest/gtest.h>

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
