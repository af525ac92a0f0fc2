/*
 * Rejects times outside the series' ends, then bisects to the first record not earlier than the
 * time.
 */
#include "plugin_view/chart/find_data_by_time.h"

#include <algorithm>

namespace qor_chart {

int FindDataByTime(const QorSeries& series, int32_t time) {
  if (series.empty() || time < series.front().time || time > series.back().time) return -1;
  auto it = std::lower_bound(series.begin(), series.end(), time,
                             [](const QorFloatData& d, int32_t t) { return d.time < t; });
  // The bound may be a later record: with times 220 and 280, a search for 221 stops at 280 and
  // gives -1.
  return it != series.end() && it->time == time ? static_cast<int>(it - series.begin()) : -1;
}

}  // namespace qor_chart
