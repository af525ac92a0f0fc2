/*
 * Computes moving-window and recursive built-ins over a data block and a block of per-position
 * lengths N, and registers them with some that only set a look-back or return a block. In the
 * registration pass a call records how much history it needs and computes nothing. Later, MA, SUM,
 * HHV, LLV, EMA and SMA offer a whole-series call to the series graph and compute it here if the
 * graph declines. Window functions then run a step through WindowLoop, and the averages with
 * memory run through Recursion; both take their positions from PrepareWindow.
 */
#include "formula/builtins/window_functions.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/series_calls_internal.h"
#include "formula/builtins/series_steps_internal.h"
#include "formula/runtime/environment.h"

using qor_formula::Environment;
using qor_formula::FirstValidIndex;
using qor_formula::kInvalidValue;
using qor_formula::TruncInt;
using qor_formula::ValueAt;
using SeriesOp = qor_formula::series::Op;

namespace {

Environment* Env(void* env) { return static_cast<Environment*>(env); }

// A whole-series call the series graph computes.
bool InGraph(void* env, int current, MemBlock* result, SeriesOp op, const MemBlock* block,
             const MemBlock* cycle, const MemBlock* weight = nullptr) {
  // A call for one position stops at the first test and never reaches the graph. False means that
  // the caller has to compute the result itself.
  return current == -1 && qor_formula::SeriesCall(Env(env), result, op, block, nullptr, cycle, weight);
}

// False for a null env, so such a call falls through to the argument checks of the computing path.
bool Registering(void* env) { return env && Env(env)->IsFirstRun(); }

// Uses env without a test; the callers reach it only after Registering has answered true.
void RaiseLookback(void* env, int32_t need) { Env(env)->SetDpOffset(need, true); }

// The largest N of cycle, where an N of 0 is the whole history; negative and
// invalid N raise nothing.
int32_t WindowNeed(const MemBlock* cycle) {
  // Lengths 5, 20 and 10 need 20. A 0 ends the scan at once, since no later N could ask for more
  // than INT32_MAX; the test follows TruncInt, so a fraction it cuts to 0 counts as 0 too.
  if (!qor_formula::IsNumeric(cycle)) return 0;
  int32_t need = 0;
  const int size = qor_formula::MemBlockSize(cycle);
  for (int i = 0; i < size; ++i) {
    const int32_t n = TruncInt(ValueAt(cycle, i));
    if (n == 0) return INT32_MAX;
    need = std::max(need, n);
  }
  return need;
}

// The largest N of cycle, at least 0; 0 is not special.
int32_t LargestN(const MemBlock* cycle) {
  // Differs from WindowNeed in the 0: lengths 5, 0 and 10 give 10 here, not the whole history.
  if (!qor_formula::IsNumeric(cycle)) return 0;
  int32_t need = 0;
  const int size = qor_formula::MemBlockSize(cycle);
  for (int i = 0; i < size; ++i) need = std::max(need, TruncInt(ValueAt(cycle, i)));
  return need;
}

// What a window call computes: A, the first valid position of block; D, the
// first where cycle is valid too; the positions [from, to).
struct Window {
  int a = 0;
  int d = 0;
  int from = 0;
  int to = 0;
};

// result is checked first because its count is the measure for the arguments.
bool ArgumentsFit(const MemBlock* result, std::initializer_list<const MemBlock*> args) {
  if (!qor_formula::IsResultSeries(result)) return false;
  for (const MemBlock* arg : args)
    if (!qor_formula::IsNumeric(arg) || !qor_formula::FitsCount(arg, result->count)) return false;
  return true;
}

// Reads result, block and cycle without testing them, so ArgumentsFit must have accepted them
// first. Answers false when there is nothing to compute, and the callers then return result
// untouched.
bool PrepareWindow(void* env, int current, const MemBlock* result, const MemBlock* block,
                   const MemBlock* cycle, Window& w) {
  const int count = result->count;
  if (current < -1 || current >= count) return false;
  // For a count of -1 the value at position 0 decides; if it is invalid there is nothing to work
  // from.
  if ((block->count == -1 && !qor_formula::IsValidValue(block, 0)) ||
      (cycle->count == -1 && !qor_formula::IsValidValue(cycle, 0)))
    return false;
  const int size = qor_formula::MemBlockSize(block);
  w.a = FirstValidIndex(block);
  w.d = std::max(w.a, FirstValidIndex(cycle));
  if (w.a >= size || w.d >= size) return false;
  if (current == -1) {
    // Positions before the calculation start are left as they are. The per-bar branch applies
    // neither d nor this start, so a step must cope with a position before a.
    w.from = std::max(w.d, qor_formula::CalcStart(Env(env)));
    w.to = count;
  } else {
    w.from = current;
    w.to = current + 1;
  }
  return true;
}

// The window loop: step(i, N, r) updates the running result r, which every
// computed position then receives.
template <typename Step>
MemBlock* WindowLoop(void* env, int current, MemBlock* result, const MemBlock* block,
                     const MemBlock* cycle, Step step) {
  Window w;
  if (!env || !ArgumentsFit(result, {block, cycle}) ||
      !PrepareWindow(env, current, result, block, cycle, w))
    return result;
  // r lives outside the loop on purpose: a step that refuses its window leaves r alone and the
  // slot repeats the previous result. With a at 0 and N always 5, positions 0 to 3 receive
  // kInvalidValue and position 4 the first real value. A call for one position has nothing to
  // repeat, so a refused window gives kInvalidValue.
  double r = kInvalidValue;
  for (int i = w.from; i < w.to; ++i) {
    step(w.a, i, TruncInt(ValueAt(cycle, i)), r);
    result->data[i] = r;
  }
  return result;
}

// The first position of the window of N ending at i, or -1 when it does not
// fit: N of 0 reaches back to a.
int WindowStart(int a, int i, int32_t n) {
  // i + 1 - a bars are available. With a = 2 and i = 6 that is 5: N of 5 starts at 2, N of 3 at 4,
  // and N of 6 is refused.
  if (n < 0 || n > i + 1 - a) return -1;
  return n == 0 ? a : i - n + 1;
}

// The window's sum as the series graph takes it: exact before one rounding
// (in order, as stated, when a value in it is not finite).
double Sum(const MemBlock* block, int from, int to) {
  // Both ends are included. Plain double arrays are summed directly; other blocks, and those with
  // a count of -1, have to go through ValueAt for each position.
  if (block->type == qor_formula::kBlockDouble && block->count != -1) {
    int32_t others = 0;
    const double sum = qor_formula::series::WindowSumOf(block->data, from, to, false, others);
    return others ? qor_formula::series::PlainSum(block->data, from, to) : sum;
  }
  qor_formula::series::WindowSum sum;
  for (int j = from; j <= to; ++j) sum.Add(ValueAt(block, j));
  // The second pass runs only after a value that is not finite was met, so ordinary windows are
  // read once.
  if (!sum.others) return sum.Value();
  double plain = 0;
  for (int j = from; j <= to; ++j) plain += ValueAt(block, j);
  return plain;
}

// A window reaching back to the first valid bar a (N of 0), carried forward
// as the loop's bar grows: each bar is added once, so a whole series costs
// one pass. Bars are added in order, so the values are those of the window
// taken afresh.
struct FromFirst {
  // Starting at -1 makes the first call begin at a. With a = 3, a call for bar 5 adds 3, 4 and 5,
  // and a later call for bar 9 adds 6 to 9, so positions with another N in between are caught up.
  // An instance belongs to one call and one block.
  int reached = -1;  // the last bar added
  template <typename Add>
  void Reach(const MemBlock* block, int a, int i, Add add) {
    for (int j = std::max(reached + 1, a); j <= i; ++j) add(ValueAt(block, j));
    reached = std::max(reached, i);
  }
};

// Sum's value for the windows from a: the compensated sum, or the plain sum
// in order when a value in it is not finite.
struct SumFromFirst {
  // Both sums run from the start because a value that is not finite may turn up late, when the
  // plain sum could no longer be had without reading the bars again.
  FromFirst first;
  qor_formula::series::WindowSum sum;
  double plain = 0;
  double Reach(const MemBlock* block, int a, int i) {
    first.Reach(block, a, i, [this](double v) {
      sum.Add(v);
      plain += v;
    });
    return sum.others ? plain : sum.Value();
  }
};

// HHV and LLV: the window cut at a, never refused.
template <typename Replaces>
struct Extreme {
  // The seed is what a window holds before its first bar, and replaces(x, v) tells whether bar x
  // takes the place of v. HHV and LLV differ only in these two.
  double seed;
  Replaces replaces;
  FromFirst first;
  // Serves N of 0 alone. It is kept apart from the loop's r, which may hold the extreme of a
  // shorter window from the position before.
  double running;

  Extreme(double s, Replaces r) : seed(s), replaces(r), running(s) {}

  void operator()(const MemBlock* block, int a, int i, int32_t n, double& r) {
    // A negative N leaves r alone, so the slot repeats the previous result.
    if (n < 0) return;
    // With a = 2, i = 4 and N = 10 the start would be -5 and is cut to 2, so the window covers
    // three bars where WindowStart would refuse it.
    const int lo = n == 0 ? a : std::max(i - n + 1, a);
    // Happens only for a position before a, which has no bars at all; it is marked invalid rather
    // than given the previous result.
    if (lo > i) {
      r = kInvalidValue;
      return;
    }
    if (n == 0) {
      first.Reach(block, a, i, [this](double x) {
        if (replaces(x, running)) running = x;
      });
      r = running;
      return;
    }
    r = Over(block, lo, i);
  }

  // The extreme of bars [lo, i].
  double Over(const MemBlock* block, int lo, int i) const {
    // Bars are taken in ascending order in both branches, and that order matters because of the
    // way replaces treats a NaN.
    double v = seed;
    if (block->type == qor_formula::kBlockDouble && block->count != -1) {
      const double* data = block->data;
      for (int j = lo; j <= i; ++j)
        if (replaces(data[j], v)) v = data[j];
    } else {
      for (int j = lo; j <= i; ++j) {
        const double x = ValueAt(block, j);
        if (replaces(x, v)) v = x;
      }
    }
    return v;
  }
};

// The recursive averages: y starts as seed(x at D) and each later position
// takes next(i, y). D receives y itself, or 0 when zero_at_d. A call at one
// position replays the recursion up to it and writes only its slot.
template <typename Seed, typename Next>
MemBlock* Recursion(void* env, int current, MemBlock* result, const MemBlock* block,
                    const MemBlock* cycle, bool zero_at_d, Seed seed, Next next) {
  // Only d and to are used from the window. The calculation start in from is passed over, since y
  // at any position depends on all the steps since D.
  Window w;
  if (!PrepareWindow(env, current, result, block, cycle, w)) return result;
  // The recursion has no value before D, so the slot keeps what it held.
  if (current >= 0 && current < w.d) return result;
  double y = seed(ValueAt(block, w.d));
  // Zeroing affects the slot only: y keeps the seed, and the next position continues from that.
  if (current == -1 || current == w.d) result->data[w.d] = zero_at_d ? 0.0 : y;
  // With D = 2 and current = 5, the steps for 3, 4 and 5 all run but only slot 5 is written. A
  // per-bar call therefore costs more the further it lies from D.
  for (int i = w.d + 1; i < w.to; ++i) {
    y = next(i, y);
    if (current == -1 || i == current) result->data[i] = y;
  }
  return result;
}

// x rounded to a float and widened back; beyond the float range, the
// infinity of its sign, as the rounding gives.
double SinglePrecision(double x) {
  // The range is tested first because C++ leaves the conversion of a double beyond the float range
  // undefined. A NaN passes both tests and stays NaN.
  if (x > FLT_MAX) return std::numeric_limits<double>::infinity();
  if (x < -FLT_MAX) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(static_cast<float>(x));
}

}  // namespace

extern "C" {

MemBlock* MA(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  // Registration comes before any check of result or block, so the look-back is recorded even if
  // those do not fit yet; only cycle is read here.
  if (Registering(env)) {
    Environment* e = Env(env);
    // The intraday line fetches its whole day anyway.
    if (e->GetPeriod() == kPeriodIntraday) {
      // Only a negative offset is replaced, so a look-back already set by another call is kept.
      if (e->GetDpOffset() < 0) e->dp_offset = 0;
    } else {
      RaiseLookback(env, WindowNeed(cycle));
    }
    return result;
  }
  // The graph is asked before the arguments are checked here; WindowLoop makes its own checks when
  // the graph declines.
  if (InGraph(env, current, result, SeriesOp::kMa, block, cycle)) return result;
  // Local to the call, so nothing is carried from one call to the next, and a call for one
  // position sums from a anew.
  SumFromFirst first;
  return WindowLoop(env, current, result, block, cycle,
                    [block, &first](int a, int i, int32_t n, double& r) {
                      const int lo = WindowStart(a, i, n);
                      // The second test is for the bar just before a: with a = 5, i = 4 and N = 0,
                      // WindowStart finds 0 no larger than the 0 bars available and returns 5,
                      // which lies after i.
                      if (lo < 0 || lo > i) return;
                      // The divisor is the number of bars taken: N itself, or for N of 0 all bars
                      // since a. With a = 2 and i = 6 that is 5.
                      r = (n == 0 ? first.Reach(block, a, i) : Sum(block, lo, i)) / (i + 1 - lo);
                    });
}

MemBlock* SUM(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    RaiseLookback(env, WindowNeed(cycle));
    return result;
  }
  if (InGraph(env, current, result, SeriesOp::kSum, block, cycle)) return result;
  SumFromFirst first;
  return WindowLoop(env, current, result, block, cycle,
                    [block, &first](int a, int i, int32_t n, double& r) {
                      const int lo = WindowStart(a, i, n);
                      // The same window test as in MA; a window that does not fit leaves r at the
                      // previous sum.
                      if (lo >= 0 && lo <= i) r = n == 0 ? first.Reach(block, a, i) : Sum(block, lo, i);
                    });
}

MemBlock* COUNT(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    RaiseLookback(env, WindowNeed(cycle));
    return result;
  }
  FromFirst first;
  // The count over all bars since a, kept outside the step so that it grows across positions. The
  // positive N below counts its window afresh each time.
  int from_first = 0;
  return WindowLoop(env, current, result, block, cycle,
                    [block, &first, &from_first](int a, int i, int32_t n, double& r) {
                      const int lo = WindowStart(a, i, n);
                      if (lo < 0 || lo > i) return;
                      if (n == 0) {
                        first.Reach(block, a, i, [&from_first](double v) {
                          from_first += qor_formula::IsTrueTolerant(v) ? 1 : 0;
                        });
                        r = from_first;
                        return;
                      }
                      int hits = 0;
                      for (int j = lo; j <= i; ++j)
                        hits += qor_formula::IsTrueTolerant(ValueAt(block, j)) ? 1 : 0;
                      r = hits;
                    });
}

MemBlock* REF(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    RaiseLookback(env, WindowNeed(cycle));
    return result;
  }
  return WindowLoop(env, current, result, block, cycle, [block](int a, int i, int32_t n, double& r) {
    // Going back N bars needs N + 1 of them, so the limit is one less than WindowStart's: with a =
    // 2 and i = 6, N may be at most 4. Here N of 0 is the bar itself, not the whole history.
    if (n >= 0 && n <= i - a) r = ValueAt(block, i - n);
  });
}

MemBlock* HHV(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    RaiseLookback(env, WindowNeed(cycle));
    return result;
  }
  if (InGraph(env, current, result, SeriesOp::kHhv, block, cycle)) return result;
  // The negation matters: a tie replaces v, and so does a NaN, which the next bar then replaces in
  // turn. The values 5, NaN, 3 therefore give 3, where a test of x >= v would give 5.
  auto replaces = [](double x, double v) { return !(x < v); };
  Extreme<decltype(replaces)> extreme(-std::numeric_limits<double>::infinity(), replaces);
  return WindowLoop(
      env, current, result, block, cycle,
      [block, &extreme](int a, int i, int32_t n, double& r) { extreme(block, a, i, n, r); });
}

MemBlock* LLV(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    RaiseLookback(env, WindowNeed(cycle));
    return result;
  }
  if (InGraph(env, current, result, SeriesOp::kLlv, block, cycle)) return result;
  // The mirror of HHV, with the same effect of ties and NaN. The seed is kInvalidValue, so a
  // window in which no bar replaces it gives an invalid result.
  auto replaces = [](double x, double v) { return !(x > v); };
  Extreme<decltype(replaces)> extreme(kInvalidValue, replaces);
  return WindowLoop(
      env, current, result, block, cycle,
      [block, &extreme](int a, int i, int32_t n, double& r) { extreme(block, a, i, n, r); });
}

MemBlock* EMA(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle) {
  if (Registering(env)) {
    // Each value rests on all earlier ones, so N says nothing about the bars needed and the whole
    // history is asked for.
    RaiseLookback(env, INT32_MAX);
    return result;
  }
  // This check cannot be left to Recursion, whose PrepareWindow reads the blocks untested.
  if (!env || !ArgumentsFit(result, {block, cycle})) return result;
  if (InGraph(env, current, result, SeriesOp::kEma, block, cycle)) return result;
  return Recursion(
      env, current, result, block, cycle, false, [](double x) { return x; },
      [block, cycle](int i, double y) {
        // This is the step type of the series namespace, not the function template above that
        // drives it. It is built anew for each position, so N may change along the series.
        return qor_formula::series::Recursion::Ema(TruncInt(ValueAt(cycle, i)))
            .Step(y, ValueAt(block, i));
      });
}

MemBlock* SMA(void* env, int current, MemBlock* result, const MemBlock* block, const MemBlock* cycle,
              const MemBlock* weight) {
  if (Registering(env)) {
    RaiseLookback(env, INT32_MAX);
    return result;
  }
  if (!env || !ArgumentsFit(result, {block, cycle, weight})) return result;
  if (InGraph(env, current, result, SeriesOp::kSma, block, cycle, weight)) return result;
  // The first value is rounded to single precision before the recursion starts, and slot D shows 0
  // instead of it.
  return Recursion(
      env, current, result, block, cycle, true, [](double x) { return SinglePrecision(x); },
      [block, cycle, weight](int i, double y) {
        // N and the weight are passed on as they are, without the TruncInt that EMA applies to its
        // N.
        return qor_formula::series::Recursion::Sma(ValueAt(cycle, i), ValueAt(weight, i))
            .Step(y, ValueAt(block, i));
      });
}

// Ignores current: a call for one position also fills the series from 0. If position 3 is the
// first valid one, 0 to 2 become invalid, 3 receives 1 and 4 receives 2.
MemBlock* BARSCOUNT(void* env, int, MemBlock* result, const MemBlock* block) {
  if (Registering(env)) {
    RaiseLookback(env, INT32_MAX);
    return result;
  }
  if (!env || !ArgumentsFit(result, {block})) return result;
  // Slots of result beyond the end of block are not touched.
  const int size = std::min(qor_formula::MemBlockSize(block), result->count);
  int first = -1;
  for (int i = 0; i < size; ++i) {
    // Validity is tested only until the first hit, so later invalid positions are counted as well.
    if (first < 0 && qor_formula::IsValidValue(block, i)) first = i;
    result->data[i] = first < 0 ? kInvalidValue : i - first + 1;
  }
  return result;
}

}  // extern "C"

namespace {

// Hands result back unchanged in both passes; the effect is the look-back, where an N of 0 asks
// for nothing extra.
MemBlock* RegistrationOnly(void* env, MemBlock* result, const MemBlock* cycle) {
  if (Registering(env)) RaiseLookback(env, LargestN(cycle));
  return result;
}

// For functions whose need cannot be read from an N: the whole history is requested and result is
// handed back unchanged.
MemBlock* WholeHistory(void* env, MemBlock* result) {
  if (Registering(env)) RaiseLookback(env, INT32_MAX);
  return result;
}

// The counterpart for functions that receive no result block and so must return a block of their
// own.
MemBlock* WholeHistoryFresh(void* env) {
  if (Registering(env)) RaiseLookback(env, INT32_MAX);
  return qor_formula::FreshInvalidBlock(Env(env));
}

}  // namespace

extern "C" {

MemBlock* ALL(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}
MemBlock* ANY(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}
MemBlock* BACKSET(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}
MemBlock* HHVBARS(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}
MemBlock* LLVBARS(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}
MemBlock* WMA(void* env, int, MemBlock* result, const MemBlock*, const MemBlock* cycle) {
  return RegistrationOnly(env, result, cycle);
}

MemBlock* DMA(void* env, int, MemBlock* result, const MemBlock*, const MemBlock*) {
  return WholeHistory(env, result);
}
MemBlock* MEMA(void* env, int, MemBlock* result, const MemBlock*, const MemBlock*) {
  return WholeHistory(env, result);
}
MemBlock* LAST(void* env, int, MemBlock* result, const MemBlock*) { return WholeHistory(env, result); }
MemBlock* BARSLAST(void* env, int, const MemBlock*) { return WholeHistoryFresh(env); }
MemBlock* BARSSINCE(void* env, int, const MemBlock*) { return WholeHistoryFresh(env); }
MemBlock* FILTER(void* env, int, const MemBlock*, const MemBlock*) { return WholeHistoryFresh(env); }
MemBlock* SUMBARS(void* env, int, const MemBlock*, const MemBlock*) { return WholeHistoryFresh(env); }

MemBlock* TIMEYMD(void* env, int, const MemBlock*, const char*) {
  return qor_formula::FreshInvalidBlock(Env(env));
}

}  // extern "C"

namespace qor_formula {

namespace {

using exprfront::kCallCurrent;
using exprfront::kCallEnv;
using exprfront::kCallNewBlock;
using exprfront::kCallResult;
using exprfront::kParamBlock;
using exprfront::kParamConstBlock;
using exprfront::kParamText;
using exprfront::kResultBlock;

// The flags must agree with the exported signature: these functions take env, current and a result
// block, in that order.
constexpr uint32_t kFrame = kCallEnv | kCallCurrent | kCallResult;
// No result block: a fresh block of their own.
constexpr uint32_t kFresh = kCallEnv | kCallCurrent | kCallNewBlock;

// Each prototype text has to list the parameters of the exported function in order. The table
// below pairs name and writer by hand, so a changed signature needs another writer there.
void WriteOne(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *");
}
void WriteTwo(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *");
}
void WriteThree(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *,const void *");
}
void WriteFreshOne(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *");
}
void WriteFreshTwo(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *,const void *");
}
void WriteTimeymd(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,const void *,const char *");
}

// Inside this namespace the name hides the struct Window used by the loops above.
bool Window(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFrame, kResultBlock,
                      {{"block", kParamConstBlock, "数据块"}, {"cycle", kParamConstBlock, "周期数"}});
}
bool Single(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFrame, kResultBlock, {{"block", kParamConstBlock, "数据块"}});
}

bool RegistMA(FormulaAPIInfo& r) { return Window(r, "计算某个周期的平均值"); }
bool RegistCOUNT(FormulaAPIInfo& r) { return Window(r, "统计满足条件的周期数"); }
bool RegistSUM(FormulaAPIInfo& r) { return Window(r, "求总和"); }
bool RegistREF(FormulaAPIInfo& r) { return Window(r, "引用若干周期前的数据"); }
bool RegistBACKSET(FormulaAPIInfo& r) { return Window(r, "将当前位置到若干周期前的数据设为1"); }
bool RegistHHV(FormulaAPIInfo& r) { return Window(r, "求最高值"); }
bool RegistLLV(FormulaAPIInfo& r) { return Window(r, "求最低值"); }
bool RegistEMA(FormulaAPIInfo& r) { return Window(r, "求指数平滑移动平均"); }
bool RegistMEMA(FormulaAPIInfo& r) { return Window(r, "求改良指数平滑移动平均"); }
bool RegistSMA(FormulaAPIInfo& r) {
  return FinishRecord(r, "求移动平均值", kFrame, kResultBlock,
                      {{"block", kParamConstBlock, "数据块"},
                       {"cycle", kParamConstBlock, "周期数"},
                       {"weight", kParamConstBlock, "权重"}});
}
bool RegistDMA(FormulaAPIInfo& r) { return Window(r, "求动态移动平均值"); }
bool RegistWMA(FormulaAPIInfo& r) { return Window(r, "求加权移动平均值"); }
bool RegistBARSCOUNT(FormulaAPIInfo& r) { return Single(r, "有效数据总的周期数"); }
bool RegistALL(FormulaAPIInfo& r) { return Window(r, "是否一直满足条件"); }
bool RegistANY(FormulaAPIInfo& r) { return Window(r, "是否有一次满足条件"); }
bool RegistHHVBARS(FormulaAPIInfo& r) { return Window(r, "求指定周期内最高值到当前的周期数"); }
bool RegistLLVBARS(FormulaAPIInfo& r) { return Window(r, "求指定周期内最高值到当前的周期数"); }
bool RegistLAST(FormulaAPIInfo& r) { return Single(r, "求连续满足条件的周期数"); }
bool RegistSUMBARS(FormulaAPIInfo& r) {
  return FinishRecord(r, "累加到指定的周期数", kFresh, kResultBlock,
                      {{"X_block", kParamBlock, "数据块"}, {"A_block", kParamBlock, "数据块"}});
}
bool RegistBARSLAST(FormulaAPIInfo& r) {
  return FinishRecord(r, "上一次条件成立位置", kFresh, kResultBlock, {{"block", kParamBlock, "数据块"}});
}
bool RegistBARSSINCE(FormulaAPIInfo& r) {
  return FinishRecord(r, "第一次条件成立位置", kFresh, kResultBlock, {{"block", kParamBlock, "数据块"}});
}
bool RegistFILTER(FormulaAPIInfo& r) {
  return FinishRecord(r, "信号过滤", kFresh, kResultBlock,
                      {{"block", kParamBlock, "数据块"}, {"cycle", kParamBlock, "周期数"}});
}
bool RegistTIMEYMD(FormulaAPIInfo& r) {
  return FinishRecord(r, "取指定时间的年月日", kFresh, kResultBlock,
                      {{"date", kParamBlock, "日期"}, {"strparam", kParamText, "类型"}});
}

// clang-format off
constexpr BuiltinEntry kWindowFunctions[] = {
    {"MA", &WriteTwo, &RegistMA},
    {"COUNT", &WriteTwo, &RegistCOUNT},
    {"SUM", &WriteTwo, &RegistSUM},
    {"REF", &WriteTwo, &RegistREF},
    {"BACKSET", &WriteTwo, &RegistBACKSET},
    {"HHV", &WriteTwo, &RegistHHV},
    {"LLV", &WriteTwo, &RegistLLV},
    {"EMA", &WriteTwo, &RegistEMA},
    {"MEMA", &WriteTwo, &RegistMEMA},
    {"SMA", &WriteThree, &RegistSMA},
    {"DMA", &WriteTwo, &RegistDMA},
    {"WMA", &WriteTwo, &RegistWMA},
    {"BARSCOUNT", &WriteOne, &RegistBARSCOUNT},
    {"ALL", &WriteTwo, &RegistALL},
    {"ANY", &WriteTwo, &RegistANY},
    {"HHVBARS", &WriteTwo, &RegistHHVBARS},
    {"LLVBARS", &WriteTwo, &RegistLLVBARS},
    {"LAST", &WriteOne, &RegistLAST},
    {"SUMBARS", &WriteFreshTwo, &RegistSUMBARS},
    {"BARSLAST", &WriteFreshOne, &RegistBARSLAST},
    {"BARSSINCE", &WriteFreshOne, &RegistBARSSINCE},
    {"FILTER", &WriteFreshTwo, &RegistFILTER},
    {"TIMEYMD", &WriteTimeymd, &RegistTIMEYMD},
};
// clang-format on

}  // namespace

// Hands out the static table itself, so the caller must not free it; count must not be null.
const BuiltinEntry* WindowFunctions(size_t* count) {
  *count = std::size(kWindowFunctions);
  return kWindowFunctions;
}

}  // namespace qor_formula
