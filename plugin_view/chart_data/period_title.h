// The title of a chart period, in GBK, as the chart shows it ("日线",
// "60分钟线"). Pure function.
#pragma once

#include <string>

#include "plugin_view/chart_data/chart_options.h"
#include "plugin_view/chart_data/chart_records.h"

namespace qor_chart {

// 0 and every negative period "分时走势"; 1 to 13 their names; 14 and 15
// the N-minute and N-day counts of the options ("%d分钟线", "%d日线"); "?"
// above 15.
std::string GetPeriodTitle(ChartPeriod period, const ChartOptions& options);

}  // namespace qor_chart
