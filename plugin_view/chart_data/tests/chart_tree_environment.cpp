// The chart tree of the test program, made once before its first case.
#include "plugin_view/chart_data/tests/chart_tree.h"

namespace {

const auto* g_tree = ::testing::AddGlobalTestEnvironment(new chart_test::ChartTree);

}  // namespace
