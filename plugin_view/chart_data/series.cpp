/*
 * The minimum and maximum share one scan: Range clips a first index and a count to the series, and
 * Extreme walks the result with the comparison it is given, looking at the first value of each
 * element. SetLineCount and Empty change lines and offsets together, so one index serves both.
 */
#include "plugin_view/chart_data/series.h"

#include <algorithm>

namespace qor_chart {

namespace {

// The element range [start, end) of a first index and a count; empty when
// start >= end.
void Range(const QorSeries& series, int first, int count, int64_t& start, int64_t& end) {
  const int64_t size = static_cast<int64_t>(series.size());
  start = first > 0 ? first : 0;
  if (count == -1) {
    end = size;
  } else if (count < -1) {
    end = start;
  } else {
    // The sum is 64-bit, so a large count cannot overflow. With 8 elements, first 5 and count 10
    // give [5, 8).
    end = std::min<int64_t>(start + count, size);
  }
}

template <class Better>
float Extreme(const QorSeries& series, int first, int count, float fallback, float start_value,
              Better better) {
  int64_t start, end;
  Range(series, first, count, start, end);
  // A first index past the end leaves start above end, such as 9 and 8, so testing equality alone
  // would miss it.
  if (start >= end) return fallback;
  float result = start_value;
  for (int64_t i = start; i < end; ++i) {
    const float v = series[static_cast<size_t>(i)].values[0];
    if (better(v, result)) result = v;  // false for NaN either way
  }
  return result;
}

}  // namespace

void QorIndiceData::SetLineCount(int n) {
  lines.clear();
  offsets.clear();
  if (n <= 0) return;
  lines.resize(static_cast<size_t>(n));
  offsets.assign(static_cast<size_t>(n), 0);
}

const QorSeries& QorIndiceData::GetLine(int n) const {
  static const QorSeries kEmpty;
  return n >= 0 && static_cast<size_t>(n) < lines.size() ? lines[static_cast<size_t>(n)] : kEmpty;
}

void QorIndiceData::Empty() {
  lines.clear();
  offsets.clear();
  historyCount = 0;
}

float GetMinValue(const QorSeries& series, int first, int count, float fallback) {
  return Extreme(series, first, count, fallback, 1.0e30f, [](float v, float r) { return v < r; });
}

float GetMaxValue(const QorSeries& series, int first, int count, float fallback) {
  return Extreme(series, first, count, fallback, -1.0e30f, [](float v, float r) { return v > r; });
}

}  // namespace qor_chart
