// The order-flow built-ins of the current object: from its ticks (tick
// period only, never on the market object) BUYVOL and SELLVOL, the volume of
// each active buy or sell tick, and ISBUYORDER, the ticks' side flags; from
// its level-2 minute data AVGORDERSIZE (intraday minute period only), the
// average order size of one side, and NEWORDER and WIDTHDRAWORDER, the new and
// the withdrawn order volume of one side (N 1 buy, any other value sell).
//
// Each returns a new block the caller frees. Generated code may index it, so
// where there is nothing to answer (no data, a period or object not served, a
// side not known, the registration pass for NEWORDER and WIDTHDRAWORDER) the
// answer is a block of the run's slot count holding invalid values. BUYVOL
// and SELLVOL run from the first cached tick to the end of the run's window,
// ISBUYORDER over the run's window; the level-2 three answer the records
// stamped inside that window from slot 0, even where it opens before the
// first record. AVGORDERSIZE registers its field with the environment's
// data group in both passes. No state, no locks of their own.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* BUYVOL(void* env);
QOR_FORMULA_API MemBlock* ISBUYORDER(void* env);
QOR_FORMULA_API MemBlock* SELLVOL(void* env);
QOR_FORMULA_API MemBlock* AVGORDERSIZE(void* env, int N);
QOR_FORMULA_API MemBlock* NEWORDER(void* env, int N);
QOR_FORMULA_API MemBlock* WIDTHDRAWORDER(void* env, int N);
}

namespace qor_formula {

class Environment;

const BuiltinEntry* OrderFlowFunctions(size_t* count);

// The volume of the ticks whose side equals side exactly (BUYVOL 1, SELLVOL
// 0), 0 elsewhere, over the ticks both the volume and the side series hold;
// null where BUYVOL answers no data.
MemBlock* ActiveTradeVolume(Environment* env, double side);

}  // namespace qor_formula
