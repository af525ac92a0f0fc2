/*
 * Picks a period's display title from a fixed table, or builds it from the options' N.
 */
#include "plugin_view/chart_data/period_title.h"

#include <cstdio>

namespace qor_chart {

std::string GetPeriodTitle(ChartPeriod period, const ChartOptions& options) {
  static const char* const kTitles[] = {"分笔成交", "1分钟", "5分钟", "15分钟", "30分钟",
                                        "60分钟",   "日线",  "周线",  "月线",   "多日线",
                                        "年线",     "季线",  "半年线"};
  if (period <= 0) return "分时走势";
  // Period 0 has no table entry, hence the shift by one: 13 reads index 12, the last title.
  if (period <= 13) return kTitles[period - 1];
  char text[64];
  if (period == kPeriodNMinutes) {
    // N is printed as given, without the range check ToDataPeriod applies.
    std::snprintf(text, sizeof text, "%d分钟线", options.minuteN);
  } else if (period == kPeriodNDays) {
    std::snprintf(text, sizeof text, "%d日线", options.dayN);
  } else {
    return "?";
  }
  return text;
}

}  // namespace qor_chart
