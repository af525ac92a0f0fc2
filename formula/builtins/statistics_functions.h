// The statistics built-ins: one statistic of the series X over the moving
// window of N bars that ends at each computed bar, written into that bar's
// slot of result (the frame's env, current and result, then X and N).
//   STD, STDP the sample and population standard deviations, VAR, VARP the
//   sample and population variances, all four from the window's sums of x
//   and x squared: |n*Sum(x^2) - Sum(x)^2| / d(n) with d(n) = n(n - 1) for
//   STD and VAR and n^2 for STDP and VARP, then the square root for STD and
//   STDP; AVEDEV the mean absolute deviation; DEVSQ the sum of squared
//   deviations; STDDEV the population standard deviation from deviations.
//   FORCAST and SLOPE fit the least-squares line of the window against the
//   positions 0 .. n - 1: SLOPE is its slope, FORCAST its value at the
//   window's last bar.
// In the registration pass the seven dispersion statistics only raise the
// environment's look-back to their largest N (an N of 0 or an invalid N is
// the whole history) and return result untouched; FORCAST and SLOPE compute
// in both passes and raise nothing. Windows start at the first valid bar of X
// (and of a series N); a window holding an invalid value leaves its bar
// invalid. Nothing is written when result, X or N is null or not numeric,
// when X has more bars than result, when current lies at or beyond X's size,
// or when a scalar N is invalid or below 2. Every call returns result. No
// state, no locks.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

#define QOR_FORMULA_STATISTIC(name) \
  QOR_FORMULA_API MemBlock* name(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N)

extern "C" {
QOR_FORMULA_STATISTIC(STD);
QOR_FORMULA_STATISTIC(STDP);
QOR_FORMULA_STATISTIC(VAR);
QOR_FORMULA_STATISTIC(VARP);
QOR_FORMULA_STATISTIC(AVEDEV);
QOR_FORMULA_STATISTIC(DEVSQ);
QOR_FORMULA_STATISTIC(STDDEV);
QOR_FORMULA_STATISTIC(FORCAST);
QOR_FORMULA_STATISTIC(SLOPE);
}

#undef QOR_FORMULA_STATISTIC

namespace qor_formula {

const BuiltinEntry* StatisticsFunctions(size_t* count);

}  // namespace qor_formula
