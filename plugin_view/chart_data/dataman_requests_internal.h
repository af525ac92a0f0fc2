// The request texts of the chart data manager, one builder per kind, from
// fixed templates whose placeholders ("{0}", "{1}", ..., "{time}",
// "{objname}") are replaced in one pass: a value is copied as it stands and
// never read again for placeholders. Every value must pass
// qor_base::IsSafeRequestValue; a builder gives an empty text when one does
// not. Pure functions, for the manager's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin_view/chart_data/chart_options.h"
#include "plugin_view/chart_data/dataman.h"

namespace qor_chart {

// One placeholder and its text. `own` marks a fragment the manager wrote
// itself (the "{time}" part of indicator requests), which carries the
// grammar's characters on purpose and is not checked.
struct TemplateValue {
  std::string_view key;
  std::string text;
  bool own = false;
};

// A template with its placeholders replaced; empty when a value is refused.
std::string FillTemplate(std::string_view text, const std::vector<TemplateValue>& values);

// "k_period" of bar requests: 10 "65d", 14 "%dm" of minuteN, 15 "%dd" of
// dayN, else GetPeriodName. Of indicator requests: 7 "1d", 10, 14 and 15
// the same, else GetPeriodShortName.
std::string KlinePeriodText(int period, const ChartOptions& options);
std::string IndicePeriodText(int period, const ChartOptions& options);

// The window {4} of a bar count n >= 0: max(2n, 400).
int64_t KlineWindow(int n);

// Kind 107 (and 106 with period 2 and rt "1"): period 1 asks for the trades
// ("type=tick"); n < 0 asks for the whole history.
std::string KlineRequest(const RequestTarget& target, int period, int n, const ChartOptions& options);
std::string MinRequest(const RequestTarget& target, const ChartOptions& options);
std::string ObjInfoRequest(const std::string& code);
std::string FinanceRequest(const std::string& code);
// The market of the first two characters, with SH.
std::string MarketInfoRequest(const std::string& code);
std::string DynaRequest(const RequestTarget& target);
std::string IndiceQueryRequest(const std::string& name);
// {time}: "" when start and count are 0, "&start=%d" when count <= 0, else
// "&start=%d&count=%d".
std::string IndiceTimePart(int start, int count);
std::string IndiceDataRequest(const RequestTarget& target, const IndiceTitle& title, int period,
                              const std::string& timePart, const ChartOptions& options);
std::string InfoMineRequest(const RequestTarget& target);
std::string BlockInfoRequest();
std::string L2MinRequest(const RequestTarget& target);
// The K-line minutes of `code` from `time` on (its UTC breakdown), pushed.
std::string LiveMinuteRequest(const std::string& code, int32_t time);

}  // namespace qor_chart
