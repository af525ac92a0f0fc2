// The index quote built-ins INDEXO .. INDEXDEC: the open, close, high, low,
// volume, amount and the numbers of advancing and declining members of the
// market object's bars (data group 5001), lined up with the bars of the
// security being calculated (index_functions_internal.h gives the rule).
//
// Each returns a new block the caller frees. Generated code may index it up
// to the run's slot count, so they never return null or a shorter block:
// where there is nothing to line up (no data, the tick period, the market
// object itself) they return a block of the run's slot count holding invalid
// values. They compute in both passes; no state, no locks of their own.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* INDEXO(void* env);
QOR_FORMULA_API MemBlock* INDEXC(void* env);
QOR_FORMULA_API MemBlock* INDEXH(void* env);
QOR_FORMULA_API MemBlock* INDEXL(void* env);
QOR_FORMULA_API MemBlock* INDEXV(void* env);
QOR_FORMULA_API MemBlock* INDEXA(void* env);
QOR_FORMULA_API MemBlock* INDEXADV(void* env);
QOR_FORMULA_API MemBlock* INDEXDEC(void* env);
}

namespace qor_formula {

const BuiltinEntry* IndexFunctions(size_t* count);

}  // namespace qor_formula
