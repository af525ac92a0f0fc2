// The bar readers as other built-ins call them: null when the cache holds no
// such field for the current object and period or the range is empty,
// otherwise a new block (freed with FreeMem) of the selected bars, oldest
// first. No lock is held on return; any pool thread.
#pragma once

#include "exprfront/runtime_records.h"

namespace qor_formula {

class Environment;

// Field of data group 4001 over the run's window (data type 0).
MemBlock* ReadBarField(Environment* env, const char* field);
// The candle test of close against open (op: 0 up, 1 down, 2 equal); null
// without both series.
MemBlock* CandleTest(Environment* env, int op);
// A block generated code may index: block itself when it has at least the
// run's slot count, else a copy padded with invalid values to it (block is
// freed), or a block of invalid values for null.
MemBlock* ForGeneratedCode(const Environment* env, MemBlock* block);

}  // namespace qor_formula
