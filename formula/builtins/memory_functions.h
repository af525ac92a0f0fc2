// The memory functions of generated code: blocks made, copied, filled and
// freed through the FFI. A block from AllocMem, AllocMemWithInit or CloneMem
// is the caller's and is freed once with FreeMem (generated code leaves that
// to the Lua collector through ffi.gc). No shared state; any thread.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {

// A double block of invalid values: count >= 1 slots, a scalar for -1, one
// slot for any other count. Null when memory runs out.
QOR_FORMULA_API MemBlock* AllocMem(int count);
// As AllocMem, every slot holding value.
QOR_FORMULA_API MemBlock* AllocMemWithInit(int count, double value);
// A copy of the whole block (a text block with its own buffer); null for
// null, a series of count 0 or an unknown type.
QOR_FORMULA_API MemBlock* CloneMem(const MemBlock* block);
// Every slot of a double block takes value; other types are left as they
// are. Returns block.
QOR_FORMULA_API MemBlock* FillMem(MemBlock* block, double value);
// Null does nothing.
QOR_FORMULA_API void FreeMem(MemBlock* block);
}

namespace qor_formula {

const BuiltinEntry* MemoryFunctions(size_t* count);

}  // namespace qor_formula
