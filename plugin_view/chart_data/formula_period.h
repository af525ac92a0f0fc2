// What a chart's period and split option become on the formula side: the
// formula runtime's DataPeriod of a chart period, and the split text of a run
// environment. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "formula/runtime/data_period.h"
#include "plugin_view/chart_data/chart_options.h"
#include "plugin_view/chart_data/chart_records.h"

namespace qor_chart {

// The multi-day trend's bars: the "65d" its requests ask for.
constexpr int32_t kMultiDayDataPeriod = 2065;

// Chart periods 0 to 15 by their table; the N-minute and N-day periods carry
// the options' N (1000 + minuteN, 2000 + dayN) and give kPeriodInvalid when
// that N lies outside the runtime's ranges (1 to 300 minutes, 1 to 1000
// days). A period above 15 is passed unchanged; a negative one is invalid.
DataPeriod ToDataPeriod(ChartPeriod period, const ChartOptions& options);

// The split text of a run: the decimal option, empty for a negative one,
// whose bars the data center stores under plain field names.
std::string SplitText(int32_t kSplit);

// The decimal text of a 64-bit integer.
std::string FormatInt64(int64_t value);

}  // namespace qor_chart
