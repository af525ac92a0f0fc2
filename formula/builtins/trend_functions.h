// The fixed trend indicators over the current object's bars: PVI and NVI
// (positive and negative volume index), ZLSHORT (short-term main force), QIAN
// (a smoothed position of the close within the bar), LON and SHO (weighted
// sums of a volume-weighted close location, 110 and 97 weights), and KVTR, a
// three-bar momentum of any input, log-compressed when its largest move lies
// between 2 and 30.
//
// All but KVTR read the whole history: the registration pass sets the
// look-back to 2147483647 and returns result as it came. Their state starts at
// the first bar of the data (PVI: the first cached bar) and the last data bar
// meets the last slot of result; a per-bar call writes slot current only. A
// bar whose division would be by a close of 0 is written invalid. All return
// result; missing fields or bad arguments leave it as it was. No state, no
// locks; one environment per thread.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* PVI(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* NVI(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* ZLSHORT(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* QIAN(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* LON(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* SHO(void* env, int current, MemBlock* result);
// 0 at the first four positions from the first valid one (and always in a
// per-bar call), then the move over three positions.
QOR_FORMULA_API MemBlock* KVTR(void* env, int current, MemBlock* result, const MemBlock* block);
}

namespace qor_formula {

const BuiltinEntry* TrendFunctions(size_t* count);

}  // namespace qor_formula
