// The description of an indicator run: its initial values, its parameters
// and their value blocks.
#include "plugin_view/chart_data/environment_records.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "formula/runtime/mem_block.h"

namespace {

using namespace qor_chart;

std::vector<double> Slots(const MemBlock* block) {
  return {block->data[0], block->data[1], block->data[2], block->data[3]};
}

TEST(EnvironmentInfo, ParametersAreCheckedAppendedOrRenamed) {
  qor_calculate::EnvironmentInfo info;
  info.period = 3;
  info.name = "stale";
  InitEnvironmentInfo(info);
  EXPECT_EQ(info.period, 8);
  EXPECT_EQ(info.runType, 2);
  EXPECT_EQ(info.indiType, 7);
  EXPECT_EQ(info.cycleStart, -1);
  EXPECT_EQ(info.runTimes, -1);
  EXPECT_EQ(info.name, "");

  struct Case {
    int index;
    ParamSpec spec;
    bool accepted;
    size_t count;  // parameters afterwards
  } const cases[] = {
      {0, {"N", 5, 1, 100, 1}, true, 1},                                           // appended
      {1, {"M", 5, 1, 100, 0}, false, 1},                                          // step 0
      {1, {"M", 0, 1, 100, 1}, false, 1},                                          // value below min
      {1, {"M", 5, 1, 0, 1}, false, 1},                                            // max below min
      {1, {"M", 101, 1, 100, 1}, false, 1},                                        // value above max
      {1, {"M", 10, 2, 200, 0.5f}, true, 2}, {3, {"P", 1, 1, 1, 1}, false, 2},     // beyond the count
      {-1, {"P", 1, 1, 1, 1}, false, 2},     {0, {"N2", 50, 50, 50, 9}, true, 2},  // renames, values stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.name + " at " + std::to_string(c.index));
    EXPECT_EQ(AddEnvironmentParam(c.index, info, c.spec), c.accepted);
    EXPECT_EQ(info.params.size(), c.count);
  }
  EXPECT_EQ(info.params[0].name, "N2");
  EXPECT_EQ(info.params[0].values->type, 0);
  EXPECT_EQ(info.params[0].values->count, 4);
  EXPECT_EQ(Slots(info.params[0].values), (std::vector<double>{5, 1, 100, 1}));
  EXPECT_EQ(Slots(info.params[1].values), (std::vector<double>{10, 2, 200, 0.5}));

  info.objects = {"SH600000"};
  info.scriptText = "MA(C,5)";
  info.params.push_back({"T", qor_formula::NewTextBlock("text")});  // a text block frees its buffer too
  FreeEnvironmentInfo(info);  // ASan reports a leak or a double free
  EXPECT_TRUE(info.params.empty());
  EXPECT_TRUE(info.objects.empty());
  EXPECT_TRUE(info.scriptText.empty());
  EXPECT_EQ(info.period, 8);
}

TEST(EnvironmentInfo, ValueBlocksHoldFourEqualSlots) {
  MemBlock* block = MakeValueBlock(DBL_MAX);
  EXPECT_EQ(block->type, 0);
  EXPECT_EQ(block->count, 4);
  EXPECT_EQ(Slots(block), (std::vector<double>(4, DBL_MAX)));
  qor_formula::DeleteMemBlock(block);
}

}  // namespace
