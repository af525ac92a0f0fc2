/*
 * Computes covariance, correlation and regression slopes over moving windows, in two paths that
 * both end in WalkWindows. COVAR, RELATE and BETA2 go through the TwoSeries template, which
 * settles the common range and start and lets PairValue work out each window. The betas go through
 * MarketBeta, which reads the index and object closes, and BetaCore, which turns them into changes
 * and gives windows of those to BetaValue. Both window functions take the means in a first pass
 * and the products of deviations in a second, and keep nothing between windows.
 */
#include "formula/builtins/regression_functions.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/index_functions_internal.h"
#include "formula/builtins/memory_functions.h"
#include "formula/builtins/moving_statistic_internal.h"
#include "formula/builtins/regression_cores_internal.h"
#include "formula/runtime/environment.h"

using qor_formula::IsInvalidRead;
using qor_formula::kInvalidValue;
using qor_formula::ValueAt;

namespace {

// Passed as a template argument, so the mode is fixed for each instantiation of the window loop.
enum PairMode { kCovar, kRelate, kBeta2 };

// Slot j of a double series, or any numeric block through ValueAt.
template <bool kClean>
double At(const MemBlock* block, int j) {
  // The direct read fits only a double series with a slot j; a scalar or an int64 block has to go
  // through ValueAt.
  return kClean ? block->data[j] : ValueAt(block, j);
}

// The value of the window lo .. hi of the pairs (x, y); invalid when a value
// of either series is. kClean: both are double series without invalid values
// there, read unchecked.
template <bool kClean, PairMode kMode>
double PairValue(const MemBlock* x, const MemBlock* y, int lo, int hi) {
  // Both ends of the window count. For x = 1, 2, 3 and y = 2, 4, 9 the means are 2 and 5, and sxy
  // is 7, sxx 2 and syy 26: COVAR gives 7 / 3, BETA2 7 / 26, and RELATE about 0.97.
  const int n = hi - lo + 1;
  double sum_x = 0, sum_y = 0;
  for (int j = lo; j <= hi; ++j) {
    const double vx = At<kClean>(x, j), vy = At<kClean>(y, j);
    // One invalid value voids the whole window; it is not skipped with a smaller n. The second
    // pass can therefore read without checking.
    if (!kClean && (IsInvalidRead(x, vx) || IsInvalidRead(y, vy))) return kInvalidValue;
    sum_x += vx;
    sum_y += vy;
  }
  const double mean_x = sum_x / n, mean_y = sum_y / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int j = lo; j <= hi; ++j) {
    const double dx = At<kClean>(x, j) - mean_x, dy = At<kClean>(y, j) - mean_y;
    sxy += dx * dy;
    // COVAR needs neither.
    if (kMode != kCovar) sxx += dx * dx;
    if (kMode != kCovar) syy += dy * dy;
  }
  switch (kMode) {
    case kCovar: return sxy / n;
    case kRelate:
      if (sxx == 0 || syy == 0) return 0;
      // Taking the roots one by one avoids forming sxx * syy, which could overflow or underflow
      // where the separate roots do not.
      return sxy / (n * std::sqrt(sxx / n) * std::sqrt(syy / n));
    case kBeta2: return syy == 0 ? 0 : sxy / syy;
  }
  // Not reached for the three modes, each of which returns above.
  return kInvalidValue;
}

// Does the checks and picks the reading path for the three two-series functions. A refused call
// leaves result untouched, and so do the slots past the shorter series.
template <PairMode kMode>
MemBlock* TwoSeries(int current, MemBlock* result, const MemBlock* x, const MemBlock* y,
                    const MemBlock* period) {
  if (!qor_formula::IsNumeric(result) || !qor_formula::IsNumeric(x) || !qor_formula::IsNumeric(y) ||
      !qor_formula::IsNumeric(period))
    return result;
  const int size = std::min(qor_formula::MemBlockSize(x), qor_formula::MemBlockSize(y));
  if (size > qor_formula::MemBlockSize(result) || current < -1 || current >= size) return result;
  const int first_x = qor_formula::FirstValidIndex(x), first_y = qor_formula::FirstValidIndex(y);
  // A series without a valid value in the common range gives no window to compute.
  if (first_x >= size || first_y >= size) return result;
  const int start = qor_formula::WindowStart(std::max(first_x, first_y), period);
  // Cleanliness is tested once over all the bars the windows can cover, so the inner loops need no
  // check per value. Both series must pass: a single invalid value or an int64 block in either
  // sends both through the checked reads, with the same arithmetic.
  if (qor_formula::IsCleanSeries(x, start, size) && qor_formula::IsCleanSeries(y, start, size)) {
    qor_formula::WalkWindows(result, current, period, start, size,
                             [=](int lo, int hi) { return PairValue<true, kMode>(x, y, lo, hi); });
  } else {
    qor_formula::WalkWindows(result, current, period, start, size,
                             [=](int lo, int hi) { return PairValue<false, kMode>(x, y, lo, hi); });
  }
  return result;
}

// The changes s[k + 1] / s[k] - 1 of a close series, invalid where a close is
// and before its first valid bar; the last slot has no change.
std::vector<double> Changes(const MemBlock* s, int size) {
  // Slot k holds the step from bar k to bar k + 1. Closes 10, 11, 9.9 give 0.1, -0.1 and an
  // invalid last slot. An invalid close at bar k spoils slots k - 1 and k.
  std::vector<double> changes(static_cast<size_t>(size), kInvalidValue);
  for (int k = qor_formula::FirstValidIndex(s); k + 1 < size; ++k) {
    const double a = ValueAt(s, k), b = ValueAt(s, k + 1);
    if (!IsInvalidRead(s, a) && !IsInvalidRead(s, b)) changes[k] = b / a - 1;
  }
  return changes;
}

// An index change of exactly 0 is kept by both the up and the down mode.
bool Keeps(qor_formula::BetaMode mode, double index_change) {
  if (mode == qor_formula::kBetaUp) return index_change >= 0;
  if (mode == qor_formula::kBetaDown) return index_change <= 0;
  return true;
}

// Sxy / Sxx over the kept steps k of changes[lo .. hi], x the index's.
double BetaValue(const std::vector<double>& x, const std::vector<double>& y, int lo, int hi,
                 qor_formula::BetaMode mode) {
  // Here m counts the kept steps only, and the means are taken over those. With index changes
  // 0.01, -0.02, 0.03 and object changes 0.02, -0.01, 0.06, kBetaUp drops the middle step: the
  // means are 0.02 and 0.04, sxy is 0.0004, sxx 0.0002, and the beta 2.
  int m = 0;
  double sum_x = 0, sum_y = 0;
  for (int k = lo; k <= hi; ++k) {
    // Tested before the mode filter, so an invalid change voids the window even on a step whose
    // sign would have dropped it.
    if (x[k] == kInvalidValue || y[k] == kInvalidValue) return kInvalidValue;
    if (!Keeps(mode, x[k])) continue;
    ++m;
    sum_x += x[k];
    sum_y += y[k];
  }
  // No step was kept, as for BETAUP when the index fell on every step; this also keeps the means
  // from dividing by zero.
  if (m == 0) return 0;
  const double mean_x = sum_x / m, mean_y = sum_y / m;
  double sxy = 0, sxx = 0;
  for (int k = lo; k <= hi; ++k) {
    if (!Keeps(mode, x[k])) continue;
    sxy += (x[k] - mean_x) * (y[k] - mean_y);
    sxx += (x[k] - mean_x) * (x[k] - mean_x);
  }
  return sxx == 0 ? 0 : sxy / sxx;
}

// The market beta of the current object: 1.0 in every slot on the market
// object itself, else the core over the index's and the object's closes.
MemBlock* MarketBeta(void* env, int current, MemBlock* result, const MemBlock* period,
                     qor_formula::BetaMode mode) {
  if (!env || !qor_formula::IsNumeric(result) || !qor_formula::IsNumeric(period) || current < -1 ||
      current >= qor_formula::MemBlockSize(result))
    return result;
  // A count of -1 marks a scalar. N is checked here because the market branch below writes without
  // reaching BetaCore, and a bad N must write nothing there either. The negated comparison also
  // refuses a NaN.
  if (period->count == -1) {
    const double n = ValueAt(period, 0);
    if (IsInvalidRead(period, n) || !(n >= 2.0)) return result;
  }
  auto* e = static_cast<qor_formula::Environment*>(env);
  if (e->IsMarket()) {
    qor_formula::SetMemValues(result, -1, 1.0);
    return result;
  }
  // Both blocks are this function's to free. The early return comes before the second read, when
  // there is nothing to release.
  MemBlock* index = qor_formula::ReadIndexField(e, "close");
  if (!index) return result;
  MemBlock* close = qor_formula::ReadBarField(e, "close");
  if (close) qor_formula::BetaCore(current, result, index, close, period, mode);
  FreeMem(index);
  FreeMem(close);
  return result;
}

}  // namespace

namespace qor_formula {

MemBlock* BetaCore(int current, MemBlock* result, const MemBlock* index, const MemBlock* close,
                   const MemBlock* period, BetaMode mode) {
  if (!IsNumeric(result) || !IsNumeric(index) || !IsNumeric(close) || !IsNumeric(period)) return result;
  const int size = MemBlockSize(close);
  // The two series are paired slot by slot, so unequal sizes are refused, not cut to the shorter
  // as in the two-series functions.
  if (MemBlockSize(index) != size || size > MemBlockSize(result) || current < -1 || current >= size)
    return result;
  const std::vector<double> x = Changes(index, size), y = Changes(close, size);
  // The walk begins at start + 1, the first bar with a change into it, so lo - 1 does not fall
  // below start. With start 2 and N 3, the window of bars 3 to 5 uses changes 2 to 4, that is,
  // closes 2 to 5.
  const int start = std::max(FirstValidIndex(index), FirstValidIndex(close));
  // The value at bar j takes the n changes of bars j - n .. j - 1: the window
  // of changes ending at j - 1, walked as the window of bars ending at j.
  WalkWindows(result, current, period, start + 1, size,
              [&](int lo, int hi) { return BetaValue(x, y, lo - 1, hi - 1, mode); });
  return result;
}

}  // namespace qor_formula

extern "C" {

MemBlock* COVAR(void*, int current, MemBlock* result, MemBlock* X, MemBlock* Y, MemBlock* N) {
  return TwoSeries<kCovar>(current, result, X, Y, N);
}
MemBlock* RELATE(void*, int current, MemBlock* result, MemBlock* X, MemBlock* Y, MemBlock* N) {
  return TwoSeries<kRelate>(current, result, X, Y, N);
}
// The order of X and Y matters here, unlike in COVAR and RELATE: X = 1, 2, 3 with Y = 2, 4, 6
// gives 0.5, and swapped it gives 2.
MemBlock* BETA2(void*, int current, MemBlock* result, MemBlock* X, MemBlock* Y, MemBlock* N) {
  return TwoSeries<kBeta2>(current, result, X, Y, N);
}
MemBlock* BETA(void* env, int current, MemBlock* result, MemBlock* N) {
  return MarketBeta(env, current, result, N, qor_formula::kBeta);
}
MemBlock* BETAUP(void* env, int current, MemBlock* result, MemBlock* N) {
  return MarketBeta(env, current, result, N, qor_formula::kBetaUp);
}
MemBlock* BETADOWN(void* env, int current, MemBlock* result, MemBlock* N) {
  return MarketBeta(env, current, result, N, qor_formula::kBetaDown);
}

}  // extern "C"

namespace qor_formula {

namespace {

// The frame's arguments are declared by these flags, so the records below list only what follows
// result.
constexpr uint32_t kFrame = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteTwoSeries(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *,const void *");
}

// The parameters must stay in the order X, Y, N of the exported functions and of the prototype
// text.
bool TwoSeries(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFrame, exprfront::kResultBlock,
                      {{"in_block_X", exprfront::kParamBlock, "左数据块"},
                       {"in_block_Y", exprfront::kParamBlock, "右数据块"},
                       {"cycle", exprfront::kParamBlock, "周期数"}});
}

void WriteBeta(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *");
}

// Lists the fields of both groups, as the betas take no series argument and read the closes
// themselves.
bool Beta(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFrame, exprfront::kResultBlock,
                      {{"cycle", exprfront::kParamBlock, "周期数"}},
                      {{4001, "close"}, {5001, "close"}, {4001, "time"}, {5001, "time"}});
}

bool RegistCOVAR(FormulaAPIInfo& r) { return TwoSeries(r, "协方差"); }
bool RegistRELATE(FormulaAPIInfo& r) { return TwoSeries(r, "相关系数"); }
bool RegistBETA2(FormulaAPIInfo& r) { return TwoSeries(r, "相关放大系数"); }
bool RegistBETA(FormulaAPIInfo& r) { return Beta(r, "贝塔系数"); }
bool RegistBETAUP(FormulaAPIInfo& r) { return Beta(r, "上涨贝塔系数"); }
bool RegistBETADOWN(FormulaAPIInfo& r) { return Beta(r, "下跌贝塔系数"); }

// clang-format off
constexpr BuiltinEntry kRegressionFunctions[] = {
    {"COVAR", &WriteTwoSeries, &RegistCOVAR},
    {"RELATE", &WriteTwoSeries, &RegistRELATE},
    {"BETA2", &WriteTwoSeries, &RegistBETA2},
    {"BETA", &WriteBeta, &RegistBETA},
    {"BETAUP", &WriteBeta, &RegistBETAUP},
    {"BETADOWN", &WriteBeta, &RegistBETADOWN},
};
// clang-format on

}  // namespace

// As the count is stored unchecked, it must not be null; the returned table is static and not to
// be freed.
const BuiltinEntry* RegressionFunctions(size_t* count) {
  *count = std::size(kRegressionFunctions);
  return kRegressionFunctions;
}

}  // namespace qor_formula
