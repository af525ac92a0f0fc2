// The catalogue records of the market-data built-ins: what the translator
// declares and calls, and the fields request merging asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/runtime/formula_manager.h"

namespace qor_formula_test {
namespace {

// One row per built-in states what its catalogue record must hold, and the test looks each name up
// in the FormulaManager singleton and compares field by field. The parameter count covers the
// formula's own arguments; the environment, position and result pointers that appear in a
// prototype are not counted. SAR, for example, has 3 parameters but six arguments in its C
// declaration.
struct Want {
  const char* name;
  uint32_t flags;
  size_t params;
  std::vector<std::string> dependencies;  // "group field"
  // Null where the row does not check the prototype text.
  const char* prototype;
};

TEST(MarketRecords, FlagsParametersDependenciesAndPrototypes) {
  const std::vector<std::string> bars4 = {"4001 high", "4001 low", "4001 close", "4001 open"};
  const std::vector<std::string> capital = {"1027 type", "1027 attr", "1027 volunit"};
  // Takes the first list by value and appends to the copy, so capital can be shared between rows.
  // MAXCYC ends up with six fields, the three of capital first.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Want wants[] = {
      {"SAR",
       14,
       3,
       {"4001 low", "4001 high"},
       "void * SAR(void *,int,void *,const void *,const void *,const void *);"},
      {"SARTURN", 14, 3, {"4001 high", "4001 low"}, nullptr},
      {"ZIG", 14, 3, bars4, nullptr},
      {"FLATZIG", 14, 3, bars4, nullptr},
      {"PEAK", 14, 4, bars4,
       "void * PEAK(void *,int,void *,const void *,const void *,const void *,const void *);"},
      {"TROUGHBARS", 14, 4, bars4, nullptr},
      {"MAXCYC", 14, 0, with(capital, {"4001 close", "4001 open", "4001 volume"}),
       "void * MAXCYC(void *,int,void *);"},
      {"CYW", 14, 0, with(capital, {"4001 close", "4001 volume", "4001 high", "4001 low"}), nullptr},
      {"LFS", 14, 0, with(capital, {"4001 volume"}), nullptr},
      {"CYC", 14, 1, with(capital, {"4001 close", "4001 open", "4001 volume"}),
       "void * CYC(void *,int,void *,void *);"},
      {"PVI", 14, 0, {"4001 close", "4001 volume"}, nullptr},
      {"LON", 14, 0, {"4001 close", "4001 volume", "4001 high", "4001 low"}, nullptr},
      {"KVTR", 14, 1, {}, nullptr},
      {"ALLASKVOL", 18, 0, {"1021 allorder_sell", "4001 time"}, "void * ALLASKVOL(void *);"},
      {"AVGBIDPRICE", 18, 0, {"1021 allorder_buy", "4001 time", "1027 pricedigit"}, nullptr},
      {"ASKPRICE", 14, 1, {"1003 sellprice"}, "void * ASKPRICE(void *,int,void *,void *);"},
      {"DIVIDEND", 14, 1, {"1024 profit", "1024 time", "4001 time"}, nullptr},
      {"SPLITBARS", 14, 1, {"1024 time", "1024 give", "1024 pei", "4001 time"}, nullptr},
      {"BUYVOL", 19, 0, {"1003 volume", "1003 outter"}, "void * BUYVOL(void *);"},
      {"AVGORDERSIZE", 19, 1, {}, "void * AVGORDERSIZE(void *,int);"},
      {"WIDTHDRAWORDER", 19, 1, {"1021 allorder_buy", "1021 allorder_sell"}, nullptr},
  };
  auto* manager = qor_formula::FormulaManager::GetInstance();
  for (const Want& want : wants) {
    const exprfront::APIInfo* api = manager->GetInfo(want.name);
    // A missing record ends the test here, before api is dereferenced.
    ASSERT_NE(api, nullptr) << want.name;
    EXPECT_EQ(api->flags, want.flags) << want.name;
    EXPECT_EQ(api->result_type, exprfront::kResultBlock) << want.name;
    EXPECT_EQ(api->params.size(), want.params) << want.name;
    // Both limits equal the parameter count, so none of these built-ins has optional arguments.
    EXPECT_EQ(api->min_args, static_cast<int32_t>(want.params)) << want.name;
    EXPECT_EQ(api->max_args, static_cast<int32_t>(want.params)) << want.name;
    std::vector<std::string> dependencies;
    for (const auto& d : api->dependencies)
      dependencies.push_back(std::to_string(d.group) + " " + d.field);
    // The order counts as well as the content: SAR lists low before high, SARTURN high before low.
    // Reordering a record's fields fails the test even when the set is the same.
    EXPECT_EQ(dependencies, want.dependencies) << want.name;
    if (want.prototype) {
      // The writer gets a new empty string for each row, so no text is left over from the row
      // before.
      std::string text;
      api->prototype_writer(want.name, text);
      EXPECT_EQ(text, want.prototype);
    }
  }
  // COST can be called from C++, but formulas cannot look it up by name.
  EXPECT_EQ(manager->GetInfo("COST"), nullptr) << "an export without a record";
}

}  // namespace
}  // namespace qor_formula_test
