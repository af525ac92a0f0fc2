// The one registration list of the catalogue: the families in the order their
// records are registered, at library load.
#include "formula/builtins/bar_functions.h"
#include "formula/builtins/builtin_frame.h"
#include "formula/builtins/cost_functions.h"
#include "formula/builtins/dividend_functions.h"
#include "formula/builtins/drawing_functions.h"
#include "formula/builtins/index_functions.h"
#include "formula/builtins/level_two_functions.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/operator_functions.h"
#include "formula/builtins/order_flow_functions.h"
#include "formula/builtins/regression_functions.h"
#include "formula/builtins/security_info_functions.h"
#include "formula/builtins/statistics_functions.h"
#include "formula/builtins/swing_functions.h"
#include "formula/builtins/time_functions.h"
#include "formula/builtins/trend_functions.h"
#include "formula/builtins/unary_functions.h"
#include "formula/builtins/window_functions.h"

namespace qor_formula {

namespace {

using FamilyList = const BuiltinEntry* (*)(size_t* count);

// clang-format off
constexpr FamilyList kFamilies[] = {
    &SecurityInfoFunctions,  // CAPITAL .. FINANCE2
    &RegressionFunctions,  // COVAR .. BETADOWN
    &BarFunctions,  // REQDATA .. ISUP
    &IndexFunctions,  // INDEXO .. INDEXDEC
    &SwingFunctions,  // SAR .. TROUGHBARS
    &CostFunctions,  // MAXCYC .. CYC
    &TrendFunctions,  // PVI .. KVTR
    &OperatorFunctions,  // GT .. RANGE
    &LevelTwoFunctions,  // ALLASKVOL .. BIDPRICE
    &DividendFunctions,  // DIVIDEND .. SPLITBARS
    &WindowFunctions,  // MA .. TIMEYMD
    &MemoryFunctions,
    &OrderFlowFunctions,  // BUYVOL .. WIDTHDRAWORDER
    &StatisticsFunctions,  // STD .. SLOPE
    &TimeFunctions,  // TIME .. BARPOS
    &DrawingFunctions,  // DRAWTEXT .. DRAWGBK
    &UnaryFunctions,    // ASSIGN .. NOT, last
};
// clang-format on

struct Catalogue {
  Catalogue() {
    for (FamilyList family : kFamilies) {
      size_t count = 0;
      const BuiltinEntry* entries = family(&count);
      RegisterFamily(entries, count);
    }
  }
};

const Catalogue g_catalogue;

}  // namespace

}  // namespace qor_formula
