// The moving-window built-ins: averages, sums, counts, references back,
// extremes and the recursive averages over a window of N past positions,
// where N (the `cycle` block, a scalar or a series) is read per position and
// truncated to an integer. In the registration pass each only raises the
// environment's look-back to what its windows need and returns result as it
// came; in calculation passes it writes the window ending at each computed
// position into that position's slot. result must be a double series; blocks
// that do not fit leave it untouched. Beside them, window built-ins that take
// part in the registration pass only, and TIMEYMD: see their declarations.
// No state, no locks; one environment per thread.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {

// N of 0 is the whole series so far; a window reaching before the first
// valid value, or a negative or invalid N, repeats the previous position's
// value of the call (invalid at its start).
QOR_FORMULA_API MemBlock* MA(void* env, int current, MemBlock* result, const MemBlock* block,
                             const MemBlock* cycle);
QOR_FORMULA_API MemBlock* SUM(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
// The positions of the window whose value lies outside [-1e-06, 1e-06].
QOR_FORMULA_API MemBlock* COUNT(void* env, int current, MemBlock* result, const MemBlock* block,
                                const MemBlock* cycle);
// The value N positions back.
QOR_FORMULA_API MemBlock* REF(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
// The highest (lowest) value, the window cut at the first valid value; an
// invalid value in the window wins HHV and is passed over by LLV.
QOR_FORMULA_API MemBlock* HHV(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
QOR_FORMULA_API MemBlock* LLV(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
// y = (2x + (N - 1)y) / (N + 1) from the first position where block and
// cycle are valid, which takes x there.
QOR_FORMULA_API MemBlock* EMA(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
// y = (Mx + (N - M)y) / N where 0 < M <= N, seeded with x at the first valid
// position rounded to single precision; that position itself receives 0.
QOR_FORMULA_API MemBlock* SMA(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle, const MemBlock* weight);
// 1, 2, 3, ... from the first valid value of block, whatever current is.
QOR_FORMULA_API MemBlock* BARSCOUNT(void* env, int current, MemBlock* result, const MemBlock* block);

// Registration pass only: the look-back of their largest N (0 is not
// special); in calculation passes they return result untouched.
QOR_FORMULA_API MemBlock* ALL(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
QOR_FORMULA_API MemBlock* ANY(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
QOR_FORMULA_API MemBlock* BACKSET(void* env, int current, MemBlock* result, const MemBlock* block,
                                  const MemBlock* cycle);
QOR_FORMULA_API MemBlock* HHVBARS(void* env, int current, MemBlock* result, const MemBlock* block,
                                  const MemBlock* cycle);
QOR_FORMULA_API MemBlock* LLVBARS(void* env, int current, MemBlock* result, const MemBlock* block,
                                  const MemBlock* cycle);
QOR_FORMULA_API MemBlock* WMA(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);

// Registration pass only: the whole history as look-back. With a result
// block they return it untouched in calculation passes; without one they
// return a fresh block of the run's slot count holding invalid values, in
// both passes, which the caller frees.
QOR_FORMULA_API MemBlock* DMA(void* env, int current, MemBlock* result, const MemBlock* block,
                              const MemBlock* cycle);
QOR_FORMULA_API MemBlock* MEMA(void* env, int current, MemBlock* result, const MemBlock* block,
                               const MemBlock* cycle);
QOR_FORMULA_API MemBlock* LAST(void* env, int current, MemBlock* result, const MemBlock* block);
QOR_FORMULA_API MemBlock* BARSLAST(void* env, int current, const MemBlock* block);
QOR_FORMULA_API MemBlock* BARSSINCE(void* env, int current, const MemBlock* block);
QOR_FORMULA_API MemBlock* FILTER(void* env, int current, const MemBlock* block, const MemBlock* cycle);
QOR_FORMULA_API MemBlock* SUMBARS(void* env, int current, const MemBlock* x, const MemBlock* a);

// Reads nothing and raises nothing: a fresh block of invalid values of the
// run's slot count, in both passes, which the caller frees.
QOR_FORMULA_API MemBlock* TIMEYMD(void* env, int current, const MemBlock* date, const char* strparam);
}

namespace qor_formula {

const BuiltinEntry* WindowFunctions(size_t* count);

}  // namespace qor_formula
