// The value types every chart holds its numbers in: one timed element of a
// series (QorFloatData on its base QorData), a series (a vector of elements
// in ascending time, which lookups by time rely on), and a result set of
// several lines (QorIndiceData: the bars of a security, or the output lines
// of one indicator), with the range minimum and maximum that every redraw
// computes over the visible bars.
//
// Plain data owned by value, used on the thread of the chart or unit that
// holds it; no locks. Nothing here reports an error: an out-of-range line is
// the shared empty series, an empty range gives the caller's fallback.
#pragma once

#include <cstdint>
#include <vector>

namespace qor_chart {

class QorData {
 public:
  virtual ~QorData() = default;
  virtual bool IsFloatData() const { return false; }
};

// The producer of a series decides what each of the four values means (a
// price bar uses all four, other series one or two).
class QorFloatData : public QorData {
 public:
  QorFloatData() = default;
  QorFloatData(int32_t t, float v0, float v1 = 0, float v2 = 0, float v3 = 0)
      : time(t), values{v0, v1, v2, v3} {}
  bool IsFloatData() const override { return true; }

  int32_t time = 0;  // as the producing table gives it
  float values[4] = {0, 0, 0, 0};
};

using QorSeries = std::vector<QorFloatData>;

class QorIndiceData {
 public:
  virtual ~QorIndiceData() = default;

  // n > 0: n empty lines and n zero offsets, all earlier lines discarded;
  // otherwise no lines and no offsets. historyCount stays.
  void SetLineCount(int n);
  // Line n, or one shared empty series (made on first use, alive until the
  // module ends) for n outside the lines. Callers never add to it.
  const QorSeries& GetLine(int n) const;
  // No lines, no offsets, historyCount 0.
  void Empty();

  // In a minute series: how many records at the front of each line belong
  // to previous days.
  int32_t historyCount = 0;
  std::vector<QorSeries> lines;
  // One per line: the offset that the producer records for the line.
  std::vector<int32_t> offsets;
};

// The lowest first value of the elements from max(first, 0) on, count of
// them (-1: to the end; cut at the end; any other negative count: none).
// Starts at 1e30 and passes over values that do not compare (NaN), so a
// range of values all above 1e30 gives 1e30; an empty range gives fallback.
float GetMinValue(const QorSeries& series, int first, int count, float fallback);
// The same from -1e30, taking higher values.
float GetMaxValue(const QorSeries& series, int first, int count, float fallback);

}  // namespace qor_chart
