// The history days the ETF units lay out: every market day of the history
// records but the earliest present, and of those the latest
// kMaxHistoryDays. Shared by the flow and the IOPV computations.
#pragma once

#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "plugin_view/calc_units/etf_lines_internal.h"
#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {

struct HistoryDaySelection {
  int64_t skipped = 0;  // the day of the first record
  int64_t from = 0;     // days before it are dropped too
  bool Keeps(int64_t day) const { return day != skipped && day >= from; }
};

template <class Record>
HistoryDaySelection SelectHistoryDays(const std::vector<Record>& records, const TradeDates& dates) {
  HistoryDaySelection s;
  if (records.empty()) return s;
  s.skipped = MarketDayStart(records.front().UpdateTime, dates);
  std::set<int64_t> days;
  for (const Record& r : records) {
    const int64_t day = MarketDayStart(r.UpdateTime, dates);
    if (day != s.skipped) days.insert(day);
  }
  s.from = days.size() > kMaxHistoryDays ? *std::prev(days.end(), kMaxHistoryDays) : INT64_MIN;
  return s;
}

// The minute of a record's time, truncated toward zero.
inline int32_t MinuteOf(int32_t t) { return t / 60 * 60; }

}  // namespace qor_chart
