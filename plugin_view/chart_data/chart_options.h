// ChartOptions: the per-chart options and view settings that the data
// manager, its answer parsers, the data source, the chart control and its
// panes and views share; the chart's settings record. One lives inside each
// data source, for the UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor_chart {

struct ChartOptions {
  bool tenPercent = false;     // "10%": the time trend's fixed scale of 0.9 to 1.1 times the reference
  int32_t kSplit = 0;          // "k_split" of K-line and indicator requests
  bool getPrefix = false;      // "get_prefix" of minute and indicator requests
  int32_t mainPictType = 0;    // MainPictType of the K-line chart, set by the chart control
  float labelSpace = 0.0f;     // bars kept free at the right for the security-name label
  int32_t minVisibleBars = 0;  // the data source shows at least max(this, 20) bars
  int32_t minuteN = 60;        // N of the N-minute period (14); 1 to 525600
  int32_t dayN = 30;           // N of the N-day period (15)
  // Average price of the bar parser: 0 close, 1 (h + l + 2c) / 4,
  // 2 (o + h + l + c) / 4, other (h + l + c) / 3.
  int32_t priceMode = 0;
  // Finance, quote, minute-history and information-mine requests are made;
  // set by the chart control when it applies a template.
  int32_t quoteRequests = 1;
  int32_t infoMine = 0;     // property "InfoMine": information-mine titles are requested
  int32_t historyDays = 1;  // property "HistoryDays": the minute history of previous days
  int32_t valueWnd = 0;     // property "ValueWnd": level-2 volumes per minute, the value window
  int32_t showCross = 0;    // property "ShowCross" and the "cross" option (0 or 1)
  // The time trend shows several days; the minute history is then requested
  // even without historyDays.
  int32_t multiDayTrend = 0;
  // In the multi-day trend: set when the minute history has answered (or its
  // request failed, or its answer lacked columns); cleared by the chart
  // control when it enters the multi-day trend.
  int32_t trendHistoryDone = 0;

  // View state of the chart control and its views.
  int32_t hoursMode = 1;      // the time trend shows a window of whole hours
  int32_t showVolume = 1;     // volume rows and bars under the time trend
  int32_t stretch = 1;        // the price scale centred on the data, not on the reference
  int32_t showPriceLine = 0;  // a dotted line at the last price
  int32_t windowMinutes = 0;  // the hours window: -1 automatic, 0 none, else a multiple of 60
  // The bar-index range of the hours window, in order: window start, window
  // last record, window start copy, window last slot.
  int32_t windowRange[4] = {0, 0, 0, 0};
  std::vector<std::string> textList1;  // held for the chart control
  std::vector<std::string> textList2;
  // Drawing type -> JSON text of "OnInvoke_SetExtraDrawing"; emptied when
  // the period changes.
  std::map<int32_t, std::string> extraDrawings;
};

}  // namespace qor_chart
