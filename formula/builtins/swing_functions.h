// The swing built-ins over the current object's bar prices: the parabolic
// stop-and-reverse SAR and its turns SARTURN, the zigzag ZIG and its unit
// form FLATZIG, and PEAK, PEAKBARS, TROUGH, TROUGHBARS, the value of and the
// bars since the M-th latest peak or trough of the zigzag.
//
// Working values are single-precision floats: prices are rounded when taken,
// results are written as doubles. SAR and ZIG read their parameters at the
// bar they compute, so each may be a constant or a series; a bar's value is
// what its own parameters give from the first bar on (each distinct parameter
// set is computed once). The zigzag of a bar depends on later bars. The peak
// and trough functions take scalars only and write one slot.
//
// All return result; unusable arguments, missing prices or a current beyond
// the series leave it as it was. They run alike in both passes and never
// change the look-back. No state, no locks; one environment per thread.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {

// N bars of window (at least 2), step S and limit M in percent (S >= 1,
// M <= 100). A reversal found at a bar takes effect at the next one.
QOR_FORMULA_API MemBlock* SAR(void* env, int current, MemBlock* result, const MemBlock* N,
                              const MemBlock* S, const MemBlock* M);
// -1 where the SAR turns from rising to falling, +1 the other way; a whole
// series call carries the latest turn over the bars between.
QOR_FORMULA_API MemBlock* SARTURN(void* env, int current, MemBlock* result, const MemBlock* N,
                                  const MemBlock* S, const MemBlock* M);
// K: 0 open, 1 high, 2 low, 3 close, 4 low for troughs and high for peaks;
// N the threshold in percent, or in price units when ABS is non-zero (a null
// ABS is 0).
QOR_FORMULA_API MemBlock* ZIG(void* env, int current, MemBlock* result, const MemBlock* K,
                              const MemBlock* N, const MemBlock* ABS);
// The zigzag with every leg running between 0 (troughs) and 1 (peaks).
QOR_FORMULA_API MemBlock* FLATZIG(void* env, int current, MemBlock* result, const MemBlock* K,
                                  const MemBlock* N, const MemBlock* ABS);
// K 0..3 as ZIG, M >= 1; written at the last bar (or bar current).
QOR_FORMULA_API MemBlock* PEAK(void* env, int current, MemBlock* result, const MemBlock* K,
                               const MemBlock* N, const MemBlock* M, const MemBlock* ABS);
QOR_FORMULA_API MemBlock* PEAKBARS(void* env, int current, MemBlock* result, const MemBlock* K,
                                   const MemBlock* N, const MemBlock* M, const MemBlock* ABS);
QOR_FORMULA_API MemBlock* TROUGH(void* env, int current, MemBlock* result, const MemBlock* K,
                                 const MemBlock* N, const MemBlock* M, const MemBlock* ABS);
QOR_FORMULA_API MemBlock* TROUGHBARS(void* env, int current, MemBlock* result, const MemBlock* K,
                                     const MemBlock* N, const MemBlock* M, const MemBlock* ABS);
}

namespace qor_formula {

const BuiltinEntry* SwingFunctions(size_t* count);

}  // namespace qor_formula
