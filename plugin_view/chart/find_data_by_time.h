// The record of a series at one exact time, by binary search over the
// series' ascending times.
#pragma once

#include <cstdint>

#include "plugin_view/chart_data/series.h"

namespace qor_chart {

// The index of the record whose time equals `time`; -1 when the series is
// empty, the time lies before the first or after the last record, or no
// record has exactly that time.
int FindDataByTime(const QorSeries& series, int32_t time);

}  // namespace qor_chart
