// The bar data built-ins: the readers OPEN .. TICKCOUNT (and their short
// names O, C, L, H, V, ZBS) of data group 4001 over the run's time window,
// ADVANCE and DECLINE on the market object, the candle tests ISUP, ISDOWN,
// ISEQUAL, BARSTATUS, and REQDATA, which adds an object to the
// environment's ordinary-object map.
//
// Readers, candle tests and BARSTATUS return a new block the caller frees.
// Generated code may index what they return up to the run's slot count, so
// these exports never return null or a shorter block: without data they
// return a block of the run's slot count holding invalid values, and a
// shorter range is padded with invalid values. Built-ins that need the
// Part's "no data" use bar_functions_internal.h.
#pragma once

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API double REQDATA(void* env, const char* code);
QOR_FORMULA_API MemBlock* OPEN(void* env);
QOR_FORMULA_API MemBlock* O(void* env);
QOR_FORMULA_API MemBlock* CLOSE(void* env);
QOR_FORMULA_API MemBlock* C(void* env);
QOR_FORMULA_API MemBlock* LOW(void* env);
QOR_FORMULA_API MemBlock* L(void* env);
QOR_FORMULA_API MemBlock* HIGH(void* env);
QOR_FORMULA_API MemBlock* H(void* env);
QOR_FORMULA_API MemBlock* VOL(void* env);
QOR_FORMULA_API MemBlock* V(void* env);
QOR_FORMULA_API MemBlock* AMOUNT(void* env);
QOR_FORMULA_API MemBlock* ADVANCE(void* env);
QOR_FORMULA_API MemBlock* DECLINE(void* env);
QOR_FORMULA_API MemBlock* TICKCOUNT(void* env);
QOR_FORMULA_API MemBlock* ZBS(void* env);
// Writes 1 at the first slot, 2 at the last and 0 between; returns result.
QOR_FORMULA_API MemBlock* BARSTATUS(void* env, int current, MemBlock* result);
QOR_FORMULA_API MemBlock* ISDOWN(void* env);
QOR_FORMULA_API MemBlock* ISEQUAL(void* env);
QOR_FORMULA_API MemBlock* ISUP(void* env);
}

namespace qor_formula {

const BuiltinEntry* BarFunctions(size_t* count);

}  // namespace qor_formula
