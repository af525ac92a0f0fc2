// How the built-ins read their argument blocks: slot reads that map a scalar
// to its one slot, the numeric and result-block checks, the two truths of a
// condition and the integer of a period or key. Inline, for the loops of the
// operators and windows.
#pragma once

#include <cstdint>
#include <cstring>

#include "exprfront/runtime_records.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

class Environment;

// A double or int64 block.
inline bool IsNumeric(const MemBlock* block) {
  return block && (block->type == kBlockDouble || block->type == kBlockInt64);
}

// A block the built-ins write: a double series.
inline bool IsResultSeries(const MemBlock* block) {
  return block && block->type == kBlockDouble && block->count >= 0;
}

// A scalar, or a series of the result's count.
inline bool FitsCount(const MemBlock* block, int count) {
  return block->count == -1 || block->count == count;
}

// The value at position i of a numeric block (slot 0 of a scalar; an int64
// slot as a double).
inline double ValueAt(const MemBlock* block, int i) {
  const int slot = block->count == -1 ? 0 : i;
  if (block->type == kBlockDouble) return block->data[slot];
  int64_t v;
  std::memcpy(&v, &block->data[slot], sizeof v);
  return static_cast<double>(v);
}

// True outside [-1e-06, 1e-06]; NaN and the invalid value are true.
inline bool IsTrueTolerant(double v) { return !(v >= -1e-06 && v <= 1e-06); }
// True unless exactly 0; NaN is true.
inline bool IsTrueExact(double v) { return v != 0.0; }

// Truncated towards zero; NaN and values outside the 32-bit range give
// -2147483648.
inline int32_t TruncInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The environment's calculation start, never negative.
int CalcStart(const Environment* env);

// A block of the run's slot count (the time axis' length) holding invalid
// values, for built-ins without a result block that have nothing to return;
// null only when memory runs out.
MemBlock* FreshInvalidBlock(const Environment* env);

}  // namespace qor_formula
