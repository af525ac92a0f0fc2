// The operators, IF and CROSS of the stand-in runtime, computed as the real
// runtime computes them (calculation start 0).
#include <algorithm>
#include <cmath>

#include "standin_blocks.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using standin::Get;
using standin::Set;

// NaN counts as true because it compares unequal to 0. Any nonzero value is true, so AND and OR
// accept 1e-07 where IF, through Tolerant, does not.
bool Exact(double v) { return v != 0.0; }
bool Tolerant(double v) { return v > 1e-06 || v < -1e-06 || std::isnan(v); }

// Applies op slot by slot from the later of the two first valid positions; slots before it keep
// what the result already held. Only leading invalid slots are skipped: a later kInvalid, or an
// invalid scalar, enters op as the number DBL_MAX.
template <typename Op>
MemBlock* Binary(int current, MemBlock* result, const MemBlock* left, const MemBlock* right, Op op) {
  if (!standin::IsResult(result) || !standin::Fits(left, result) || !standin::Fits(right, result))
    return result;
  int from, to;
  int start = std::max(standin::FirstValid(left), standin::FirstValid(right));
  if (!standin::Range(current, start, result, from, to)) return result;
  for (int i = from; i < to; ++i) Set(result, i, op(Get(left, i), Get(right, i)));
  return result;
}

}  // namespace

// EXPRESSION is pasted into a lambda, so it must name its operands a and b. The unnamed first
// pointer is part of each exported signature but is not used.
#define STANDIN_OPERATOR(NAME, EXPRESSION)                                                    \
  STANDIN_EXPORT MemBlock* NAME(void*, int current, MemBlock* result, const MemBlock* left,   \
                                const MemBlock* right) {                                      \
    return Binary(current, result, left, right, [](double a, double b) -> double { return EXPRESSION; }); \
  }

// With a NaN operand the four order comparisons and EQ give 0, while NEQ gives 1. DIV gives 0
// instead of dividing when the divisor is smaller than 6e-08 in magnitude.
STANDIN_OPERATOR(GT, a > b ? 1 : 0)
STANDIN_OPERATOR(LT, a < b ? 1 : 0)
STANDIN_OPERATOR(GTEQ, a >= b ? 1 : 0)
STANDIN_OPERATOR(LTEQ, a <= b ? 1 : 0)
STANDIN_OPERATOR(EQ, a == b ? 1 : 0)
STANDIN_OPERATOR(NEQ, a == b ? 0 : 1)
STANDIN_OPERATOR(AND, Exact(a) && Exact(b) ? 1 : 0)
STANDIN_OPERATOR(OR, Exact(a) || Exact(b) ? 1 : 0)
STANDIN_OPERATOR(PLUS, a + b)
STANDIN_OPERATOR(MINUS, a - b)
STANDIN_OPERATOR(MUL, a * b)
STANDIN_OPERATOR(DIV, std::fabs(b) < 6e-08 ? 0 : a / b)

STANDIN_EXPORT MemBlock* IF(void*, int current, MemBlock* result, const MemBlock* x,
                            const MemBlock* a, const MemBlock* b) {
  if (!standin::IsResult(result) || !standin::Fits(x, result) || !standin::Fits(a, result) ||
      !standin::Fits(b, result))
    return result;
  // All three arguments must have started, even the branch not chosen: with first valid positions
  // 0, 3 and 5, nothing before slot 5 is written.
  int start = std::max({standin::FirstValid(x), standin::FirstValid(a), standin::FirstValid(b)});
  int from, to;
  if (!standin::Range(current, start, result, from, to)) return result;
  for (int i = from; i < to; ++i) Set(result, i, Tolerant(Get(x, i)) ? Get(a, i) : Get(b, i));
  return result;
}

STANDIN_EXPORT MemBlock* CROSS(void*, int current, MemBlock* result, const MemBlock* left,
                               const MemBlock* right) {
  if (!standin::IsResult(result) || !standin::Fits(left, result) || !standin::Fits(right, result))
    return result;
  int first = std::max(standin::FirstValid(left), standin::FirstValid(right));
  int from, to;
  if (!standin::Range(current, first, result, from, to)) return result;
  // The first computed slot has no earlier pair to compare, so it is 0. A call for a single
  // position ends here and writes 0 whatever the operands hold.
  Set(result, from, 0);
  if (current != -1) return result;
  for (int i = first + 1; i < to; ++i) {
    double l = Get(left, i), r = Get(right, i);
    // Equality alone counts as a cross; otherwise left must rise from strictly below to above.
    // Left 1, 3, 3 against right 2, 2, 3 gives 0, 1, 1, but left 2, 3 against right 2, 2 gives 0,
    // 0.
    bool crossed = l == r || (l > r && Get(left, i - 1) < Get(right, i - 1));
    Set(result, i, crossed ? 1 : 0);
  }
  return result;
}

STANDIN_EXPORT MemBlock* MAX(void*, int current, MemBlock* result, const MemBlock* p1,
                             const MemBlock* p2, const MemBlock* p3, const MemBlock* p4,
                             const MemBlock* p5, const MemBlock* p6, const MemBlock* p7,
                             const MemBlock* p8, const MemBlock* p9, const MemBlock* p10,
                             const MemBlock* p11, const MemBlock* p12, const MemBlock* p13,
                             const MemBlock* p14, const MemBlock* p15, const MemBlock* p16,
                             int pnum) {
  const MemBlock* all[] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16};
  if (!standin::IsResult(result) || pnum < 2 || pnum > 16) return result;
  int start = 0;
  // Only the first pnum pointers are examined, so the remaining ones may be null.
  for (int k = 0; k < pnum; ++k) {
    if (!standin::Fits(all[k], result)) return result;
    start = std::max(start, standin::FirstValid(all[k]));
  }
  int from, to;
  if (!standin::Range(current, start, result, from, to)) return result;
  for (int i = from; i < to; ++i) {
    double best = -standin::kInvalid;
    for (int k = 0; k < pnum; ++k) {
      double v = Get(all[k], i);
      // The negated test lets NaN replace best, and then lets the next value replace NaN: 3, NaN,
      // 1 ends as 1, while a NaN in last place is the result.
      if (!(v < best)) best = v;
    }
    Set(result, i, best);
  }
  return result;
}
