// The turnover-weighted built-ins over the current object's bars, each bar
// weighed by its turnover (its volume as a share of the circulating capital
// that CAPITAL answers): MAXCYC and CYC, the average holding cost with older
// bars decaying (CYC also over N periods); CYW, a control measure from the
// turnover below and above the close; LFS, a lock factor from a fast and a
// slow turnover sum. A bar whose volume is not below the capital, or a
// capital of 1 or less, turns over 0.01 in single precision (0 for LFS).
//
// They read the whole history: the registration pass sets the look-back to
// 2147483647 and returns result as it came. Their state starts at the first
// bar of the run's window, the last bar meets the last slot of result, and a
// per-bar call writes slot current only. CYC with N of 0 writes the invalid
// value. All return result; without the capital, a field or usable arguments
// they leave it as it was.
//
// COST, COSTB, WINNER, WINNERB, LWINNER, LWINNERB, PWINNER, PWINNERB and
// PPART are exports without a catalogue record: they return result
// untouched, whatever follows it. No state, no locks of their own.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* MAXCYC(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* CYW(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* LFS(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* CYC(void* env, int current, MemBlock* result, const MemBlock* N);

QOR_FORMULA_API MemBlock* COST(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* COSTB(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* WINNER(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* WINNERB(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* LWINNER(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* LWINNERB(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* PWINNER(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* PWINNERB(void* env, int current, MemBlock* result, ...);
QOR_FORMULA_API MemBlock* PPART(void* env, int current, MemBlock* result, ...);
}

namespace qor_formula {

const BuiltinEntry* CostFunctions(size_t* count);

}  // namespace qor_formula
