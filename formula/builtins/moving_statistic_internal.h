// The window walk shared by the statistics and the regression built-ins: which
// bars a moving statistic over N bars writes, for a scalar or a series N, in
// whole-series and per-bar calls, and how a window's values are read.
//
// A scalar N (count -1) gives one period for every bar and must be valid and
// at least 2.0, else nothing is written. A series N gives bar i the period
// N[i]; a bar whose period is below 2 or whose window would start before
// `start` receives the value last written by the walk (invalid before the
// first). Periods are truncated towards zero and saturate at the int range.
//
// A window holding an invalid value (DBL_MAX, or -1 in an int64 block) yields
// the invalid value instead of summing DBL_MAX into an infinite or NaN result.
// No state, no locks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

// The period of an N slot: truncated towards zero; INT32_MAX at or above the
// int range, INT32_MIN below it and for NaN.
inline int32_t PeriodOf(double value) {
  if (value >= 2147483647.0) return INT32_MAX;
  if (!(value > -2147483649.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A value read from a numeric block is invalid.
inline bool IsInvalidRead(const MemBlock* block, double value) {
  return block->type == kBlockDouble ? value == kInvalidValue : value == -1.0;
}

// A double series with no invalid value in [from, to): windows inside it need
// no check of their values. False for any other block.
inline bool IsCleanSeries(const MemBlock* block, int from, int to) {
  if (block->type != kBlockDouble || block->count == -1) return false;
  for (int i = from; i < to; ++i)
    if (block->data[i] == kInvalidValue) return false;
  return true;
}

// Writes slot i of a numeric result (slot 0 of a scalar); other types are left.
inline void WriteSlot(MemBlock* result, int i, double value) {
  if (result->type == kBlockDouble) {
    result->data[result->count == -1 ? 0 : i] = value;
  } else {
    SetMemValue(result, i, value);
  }
}

// The start a series N adds to the first valid bar of the data.
inline int WindowStart(int data_start, const MemBlock* period) {
  return period->count == -1 ? data_start : std::max(data_start, FirstValidIndex(period));
}

// Walks the windows of bars [start, size) and writes value(lo, hi), the value
// of the window of bars lo .. hi, into the bars that current selects: every
// computable bar for -1, bar current alone otherwise (the caller has checked
// that current lies below size).
template <typename Value>
void WalkWindows(MemBlock* result, int current, const MemBlock* period, int start, int size,
                 Value value) {
  if (period->count == -1) {
    const double nv = ValueAt(period, 0);
    if (IsInvalidRead(period, nv) || !(nv >= 2.0)) return;
    const int64_t n = PeriodOf(nv);
    if (current == -1) {
      if (start >= size || n > size - start) return;
      for (int i = static_cast<int>(start + n - 1); i < size; ++i)
        WriteSlot(result, i, value(static_cast<int>(i - n + 1), i));
    } else if (current - n + 1 >= start) {
      WriteSlot(result, current, value(static_cast<int>(current - n + 1), current));
    }
    return;
  }
  auto window_value = [&](int i, double otherwise) {
    const int64_t n = PeriodOf(ValueAt(period, i));
    if (n < 2 || i - n + 1 < start) return otherwise;
    return value(static_cast<int>(i - n + 1), i);
  };
  if (current == -1) {
    double last = kInvalidValue;
    const int end = std::min(size, period->count);
    for (int i = start; i < end; ++i) {
      last = window_value(i, last);
      WriteSlot(result, i, last);
    }
  } else if (current < period->count) {
    WriteSlot(result, current, window_value(current, kInvalidValue));
  }
}

}  // namespace qor_formula
