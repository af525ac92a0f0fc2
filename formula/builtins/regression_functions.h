// The regression built-ins: how two series move together over the moving
// window of N bars that ends at each computed bar (the frame's env, current
// and result, then X, Y and N, where env is not used; the betas take N alone).
//   COVAR the population covariance Sxy / n; RELATE the correlation
//   coefficient Sxy / (n * sqrt(Sxx / n) * sqrt(Syy / n)), 0 when either
//   series is constant over the window; BETA2 the slope of X regressed on Y,
//   Sxy / Syy, 0 when Y is constant over the window.
//   BETA, BETAUP, BETADOWN the beta of the current object against its market
//   index: the slope of the object's bar-to-bar close changes regressed on
//   the index's over the N changes into each bar (index closes from group
//   5001 lined up with the object's bars), over every change or only the
//   steps where the index rose (0 included) or fell (0 included); 0 when the
//   kept index changes do not vary. On the market object itself every slot
//   of result receives 1.0. Without both close series, or when they differ
//   in size or outnumber result's slots, nothing is written.
// For the first three, windows start where both series (and a series N) are valid, and run over the
// bars both series have; a window holding an invalid value leaves its bar
// invalid. Nothing is written when result, X, Y or N is null or not numeric,
// when the shorter of X and Y has more bars than result, when current lies at
// or beyond that length, or when a scalar N is invalid or below 2. They
// compute in both passes and raise no look-back. Every call returns result.
// No state, no locks.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

#define QOR_FORMULA_TWO_SERIES(name)                                                                 \
  QOR_FORMULA_API MemBlock* name(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* Y, \
                                 MemBlock* N)

extern "C" {
QOR_FORMULA_TWO_SERIES(COVAR);
QOR_FORMULA_TWO_SERIES(RELATE);
QOR_FORMULA_TWO_SERIES(BETA2);
QOR_FORMULA_API MemBlock* BETA(void* env, int current, MemBlock* result, MemBlock* N);
QOR_FORMULA_API MemBlock* BETAUP(void* env, int current, MemBlock* result, MemBlock* N);
QOR_FORMULA_API MemBlock* BETADOWN(void* env, int current, MemBlock* result, MemBlock* N);
}

#undef QOR_FORMULA_TWO_SERIES

namespace qor_formula {

const BuiltinEntry* RegressionFunctions(size_t* count);

}  // namespace qor_formula
