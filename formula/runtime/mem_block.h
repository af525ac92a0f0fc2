// Memory blocks: the one value type that generated formula code and the
// built-ins exchange (MemBlock, declared with the translator in
// exprfront/runtime_records.h). A block holds one 8-byte slot per bar, or one
// slot standing for every bar when its count is -1 (a scalar block).
//
// Invalid values: DBL_MAX in a double slot (type 0; a NaN is valid), -1 in an
// int64 slot (type 2), a zero byte of a text block (type 1, whose first slot
// points to a byte buffer the block owns and whose count is that buffer's
// length). A block made by NewMemBlock with kInvalidValue holds only invalid
// values.
//
// Ownership: NewMemBlock, NewTextBlock and CopyMemBlock return a block the
// caller frees with DeleteMemBlock (or the export FreeMem); each gives null
// when memory runs out. Every routine that takes a position maps it to slot 0
// for a scalar block and otherwise trusts the caller to pass one in
// [0, MemBlockSize). Blocks carry no lock: one thread uses a block at a time.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "exprfront/runtime_records.h"
#include "qor_formula_export.h"

// A formula parameter: a four-slot double block holding the value, the lower
// bound, the upper bound and a positive fourth number.
typedef MemBlock VariantMemBlock;

namespace qor_formula {

enum MemBlockType : int32_t { kBlockDouble = 0, kBlockText = 1, kBlockInt64 = 2 };

constexpr double kInvalidValue = DBL_MAX;
constexpr int64_t kInvalidInt64 = -1;

// A type 0 block: count >= 1 slots, a scalar for -1, one slot (count 1) for
// any other count; every slot holds value.
QOR_FORMULA_API MemBlock* NewMemBlock(int count, double value);
// A type 1 block holding a copy of text (null: "") and its zero byte.
QOR_FORMULA_API MemBlock* NewTextBlock(const char* text);
// Null does nothing; a text block's buffer is freed with it.
QOR_FORMULA_API void DeleteMemBlock(MemBlock* block);

// count, or 1 for a scalar block.
inline int MemBlockSize(const MemBlock* block) { return block->count == -1 ? 1 : block->count; }

// Type 0 the slot, type 2 the integer as a double (so invalid reads -1.0),
// anything else kInvalidValue.
QOR_FORMULA_API double GetMemValue(const MemBlock* block, int pos);
// Type 0 stores value, type 2 stores it truncated towards zero; other types
// are left as they are.
QOR_FORMULA_API void SetMemValue(MemBlock* block, int pos, double value);
// pos -1 writes every slot, otherwise slot pos, as SetMemValue stores.
QOR_FORMULA_API void SetMemValues(MemBlock* block, int pos, double value);
QOR_FORMULA_API bool IsValidValue(const MemBlock* block, int pos);
// The first valid position: 0 for a scalar, count when none is valid,
// 2147483647 for an unknown type.
QOR_FORMULA_API int FirstValidIndex(const MemBlock* block);
// n slots from start as a new block of the source's type (a scalar stays a
// scalar); null for a null source, start < 0, n < 1, start + n beyond the
// source or an unknown type. A text copy gets its own n bytes, unterminated.
QOR_FORMULA_API MemBlock* CopyMemBlock(const MemBlock* source, int n, int start);

// The first MemBlockSize bytes of a text block's buffer ("" without one).
QOR_FORMULA_API std::string GetMemText(const MemBlock* block);
// Replaces the buffer with a copy of text (null: "") and its zero byte;
// count becomes its length + 1. Only for text blocks.
QOR_FORMULA_API void SetMemText(MemBlock* block, const char* text);

// The byte buffer of a text block (may be null).
inline char* TextBuffer(const MemBlock* block) {
  char* buffer;
  __builtin_memcpy(&buffer, &block->data[0], sizeof buffer);
  return buffer;
}

}  // namespace qor_formula
