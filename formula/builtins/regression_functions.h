// The regression built-ins: how two series move together over the moving
// window of N bars that ends at each computed bar (the frame's env, current
// and result, then X, Y and N; env is not used).
//   COVAR the population covariance Sxy / n; RELATE the correlation
//   coefficient Sxy / (n * sqrt(Sxx / n) * sqrt(Syy / n)), 0 when either
//   series is constant over the window; BETA2 the slope of X regressed on Y,
//   Sxy / Syy, 0 when Y is constant over the window.
// Windows start where both series (and a series N) are valid, and run over the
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
}

#undef QOR_FORMULA_TWO_SERIES

namespace qor_formula {

const BuiltinEntry* RegressionFunctions(size_t* count);

}  // namespace qor_formula
