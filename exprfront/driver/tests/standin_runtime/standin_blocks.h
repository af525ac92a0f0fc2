// Block helpers of the stand-in runtime: reading and writing slots with the
// invalid-value convention of the formula runtime.
#pragma once

#include <cfloat>
#include <cstdint>

#include "exprfront/runtime_records.h"

namespace standin {

constexpr double kInvalid = DBL_MAX;

MemBlock* NewBlock(int count, double value);
inline int Size(const MemBlock* block) { return block->count == -1 ? 1 : block->count; }
inline double Get(const MemBlock* block, int i) {
  int slot = block->count == -1 ? 0 : i;
  if (block->type == 0) return block->data[slot];
  if (block->type == 2) {
    int64_t v;
    __builtin_memcpy(&v, &block->data[slot], sizeof v);
    return static_cast<double>(v);
  }
  return kInvalid;
}
inline void Set(MemBlock* block, int i, double value) {
  if (block->type == 0) block->data[block->count == -1 ? 0 : i] = value;
}
int FirstValid(const MemBlock* block);
// A numeric block of the result's length or a scalar.
bool Fits(const MemBlock* argument, const MemBlock* result);
bool IsResult(const MemBlock* result);
// The positions a call computes: all from `start` for current -1, else one.
bool Range(int current, int start, const MemBlock* result, int& from, int& to);

}  // namespace standin
