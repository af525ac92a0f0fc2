// MA, SUM, COUNT, EMA, REF, HHV and LLV of the stand-in runtime, computed as the real
// runtime computes them (calculation start 0).
#include <algorithm>
#include <climits>
#include <cmath>

#include "standin_blocks.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using standin::Get;
using standin::Set;
using standin::kInvalid;

// Truncates toward zero, so 5.9 gives 5 and -0.5 gives 0. NaN and values outside the int range,
// kInvalid among them, would make the cast undefined; they become INT_MIN, which the callers'
// tests on n reject.
int Period(const MemBlock* cycle, int i) {
  double v = Get(cycle, i);
  if (std::isnan(v) || v >= 2147483648.0 || v <= -2147483649.0) return INT_MIN;
  return static_cast<int>(v);
}

struct Window {
  int first;  // A: the first valid position of the series
  // The half-open range of positions to write. For a single position, from is current itself and
  // may lie before first.
  int from, to;
};

bool Prepare(int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle,
             Window& window) {
  if (!standin::IsResult(result) || !standin::Fits(block, result) || !standin::Fits(cycle, result))
    return false;
  if (current < -1 || current >= result->count) return false;
  // FirstValid reports 0 for any scalar, so an invalid scalar has to be caught here by its value.
  if ((block->count == -1 && Get(block, 0) == kInvalid) || (cycle->count == -1 && Get(cycle, 0) == kInvalid))
    return false;
  int a = standin::FirstValid(block);
  int d = std::max(a, standin::FirstValid(cycle));
  // Refuses a series or cycle that is invalid throughout. A scalar series has size 1, so it passes
  // only if the cycle is valid from slot 0.
  if (a >= standin::Size(block) || d >= standin::Size(block)) return false;
  window.first = a;
  window.from = current == -1 ? d : current;
  window.to = current == -1 ? result->count : current + 1;
  return true;
}

}  // namespace

// The window rule of MA, SUM and COUNT: r keeps its value where a window
// cannot be formed. `reduce` turns the window's values into r.
template <typename Reduce>
MemBlock* Summing(int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle,
                  Reduce reduce) {
  Window w;
  if (!Prepare(current, result, block, cycle, w)) return result;
  // Lives across the loop, so a position without a window repeats the last result, or writes
  // kInvalid if there was none. A single-position call has nothing to carry over.
  double r = kInvalid;
  for (int i = w.from; i < w.to; ++i) {
    int n = Period(cycle, i);
    // A full window must fit between first and i. With first 2 and period 3, slots 2 and 3 fail
    // and slot 4 sums slots 2 to 4; period 0 means everything from first onwards.
    if (n >= 0 && n <= i + 1 - w.first) {
      int begin = n == 0 ? w.first : i - n + 1;
      r = reduce(block, begin, i);
    }
    Set(result, i, r);
  }
  return result;
}

STANDIN_EXPORT MemBlock* SUM(void*, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle) {
  return Summing(current, result, block, cycle, [](const MemBlock* b, int begin, int end) {
    double sum = 0;
    for (int j = begin; j <= end; ++j) sum += Get(b, j);
    return sum;
  });
}

STANDIN_EXPORT MemBlock* COUNT(void*, int current, MemBlock* result, const MemBlock* block,
                               const MemBlock* cycle) {
  return Summing(current, result, block, cycle, [](const MemBlock* b, int begin, int end) {
    double count = 0;
    for (int j = begin; j <= end; ++j) {
      double v = Get(b, j);
      // Counts values that are nonzero beyond a small tolerance; v != v adds NaN to them.
      if (v > 1e-06 || v < -1e-06 || v != v) ++count;
    }
    return count;
  });
}

STANDIN_EXPORT MemBlock* MA(void*, int current, MemBlock* result, const MemBlock* block,
                            const MemBlock* cycle) {
  Window w;
  if (!Prepare(current, result, block, cycle, w)) return result;
  double r = kInvalid;
  for (int i = w.from; i < w.to; ++i) {
    int n = Period(cycle, i);
    if (n >= 0 && n <= i + 1 - w.first) {
      int begin = n == 0 ? w.first : i - n + 1;
      double sum = 0;
      for (int j = begin; j <= i; ++j) sum += Get(block, j);
      // Divides by the actual window length because n may be 0: with first 2 and i 5 the divisor
      // is 4.
      r = sum / (i + 1 - begin);
    }
    Set(result, i, r);
  }
  return result;
}

STANDIN_EXPORT MemBlock* REF(void*, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle) {
  Window w;
  if (!Prepare(current, result, block, cycle, w)) return result;
  double r = kInvalid;
  for (int i = w.from; i < w.to; ++i) {
    int n = Period(cycle, i);
    // With first 2 and i 5, period 3 reads slot 2, while period 4 would reach before the series
    // and keeps the previous r.
    if (n >= 0 && n <= i - w.first) r = Get(block, i - n);
    Set(result, i, r);
  }
  return result;
}

template <bool Highest>
MemBlock* Extreme(int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  Window w;
  if (!Prepare(current, result, block, cycle, w)) return result;
  double r = kInvalid;
  for (int i = w.from; i < w.to; ++i) {
    int n = Period(cycle, i);
    if (n >= 0) {
      // Unlike Summing, a window that is too long is cut at first rather than refused: i 4, period
      // 5 and first 2 scan slots 2 to 4.
      int begin = n == 0 ? w.first : std::max(i - n + 1, w.first);
      double run = Highest ? -kInvalid : kInvalid;
      // Happens only for a single position before first; without this the empty scan would leave
      // HHV at -DBL_MAX.
      if (begin > i) run = kInvalid;
      for (int j = begin; j <= i; ++j) {
        double v = Get(block, j);
        // Written as negations so that NaN takes over run and the following value then replaces
        // it.
        if (Highest ? !(v < run) : !(v > run)) run = v;
      }
      r = run;
    }
    Set(result, i, r);
  }
  return result;
}

STANDIN_EXPORT MemBlock* HHV(void*, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle) {
  return Extreme<true>(current, result, block, cycle);
}

STANDIN_EXPORT MemBlock* LLV(void*, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle) {
  return Extreme<false>(current, result, block, cycle);
}

STANDIN_EXPORT MemBlock* EMA(void*, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle) {
  Window w;
  if (!Prepare(current, result, block, cycle, w)) return result;
  // Worked out again because w.from is current in a single-position call, while the recursion must
  // always start from the same seed slot.
  int d = std::max(w.first, standin::FirstValid(cycle));
  if (current >= 0 && current < d) return result;
  int last = current == -1 ? result->count - 1 : current;
  double y = Get(block, d);
  if (current == -1 || current == d) Set(result, d, y);
  // Walks from the seed even when one position is wanted, since y depends on all earlier bars;
  // only the requested slot is written.
  for (int i = d + 1; i <= last; ++i) {
    int n = Period(cycle, i);
    // The new value weighs 2/(n+1): with n 3, y 10 and value 14, y becomes (28 + 20) / 4 = 12. A
    // period below 1 leaves y unchanged.
    if (n >= 1) y = (2 * Get(block, i) + (n - 1) * y) / (n + 1);
    if (current == -1 || i == current) Set(result, i, y);
  }
  return result;
}
