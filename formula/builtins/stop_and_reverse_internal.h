// Stop-and-reverse with one parameter set over a long run of bars, as
// StopAndReverse (swing_functions.cpp) states it, in single precision and to
// the bit: on a processor with AVX2 the recursion runs in eight lanes side by
// side, one float of a vector each, over blocks of bars whose prices are
// floats (bar by bar in double precision over the others), the extremes of
// the n bars before each bar taken over the same vectors; elsewhere, and
// over fewer bars, as one recursion. A lane l > 0 starts some bars early from a
// guessed state; the recursion forgets where it started at its first
// reversal, so the lane's state at its first bar is checked against the one
// lane l - 1 ends with, and the lane is run again after it when they differ.
// No state, no locks.
#pragma once

#include "exprfront/runtime_records.h"
#include "formula/builtins/swing_functions_internal.h"

namespace qor_formula {

// Bars [fv + n, end) of result from the highs h and lows l (first valid bar
// fv): the SAR values, or the turns (-1 from rising to falling, +1 the
// other way) with the bars between taking the turn before them where result
// holds the invalid value. n >= 2, s >= 1, m <= 100; end at most the bars.
// A lane starts `warm` bars early (a multiple of 8; merging takes some 50
// bars on real prices); warm < 0 runs one recursion through all bars.
void StopAndReverseRun(const double* h, const double* l, int fv, int end, int n, float s, float m,
                       SarMode mode, MemBlock* result, int warm = 512);

}  // namespace qor_formula
