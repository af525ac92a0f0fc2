/*
 * Creates, reads, writes and copies value blocks. Block storage comes from TakeBlock and goes back
 * through ReturnBlock, while the bytes of a text block are allocated separately with malloc and
 * reached through a pointer kept in slot 0. Reads and writes by position go through one mapping
 * that sends scalar blocks to slot 0, so callers can index a scalar like a series.
 */
#include "formula/runtime/mem_block.h"

#include <cstdlib>
#include <cstring>

#include "formula/runtime/block_pool_internal.h"

namespace qor_formula {

namespace {

int Slot(const MemBlock* block, int pos) { return block->count == -1 ? 0 : pos; }

// The slot is declared double, so the integer's bits are moved with memcpy; reading through a cast
// pointer would break the aliasing rules.
int64_t Int64At(const MemBlock* block, int slot) {
  int64_t v;
  std::memcpy(&v, &block->data[slot], sizeof v);
  return v;
}

void SetInt64At(MemBlock* block, int slot, int64_t v) { std::memcpy(&block->data[slot], &v, sizeof v); }

void SetBuffer(MemBlock* block, char* buffer) { std::memcpy(&block->data[0], &buffer, sizeof buffer); }

// Doubles that truncate to an int64 without overflow; others saturate.
int64_t Truncated(double value) {
  // NaN is the one value unequal to itself, and casting it to an integer is undefined, so it
  // becomes 0.
  if (!(value == value)) return 0;
  // The bound is 2^63, one more than INT64_MAX, hence >= rather than >. Inside the bounds the cast
  // drops the fraction: -2.7 becomes -2.
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

}  // namespace

MemBlock* NewMemBlock(int count, double value) {
  const int slots = count >= 1 ? count : 1;
  MemBlock* block = TakeBlock(slots);
  if (!block) return nullptr;
  block->type = kBlockDouble;
  // 5 stays 5 and -1 stays -1 with one slot behind it, while 0 or -7 becomes an ordinary block of
  // count 1.
  block->count = count >= 1 ? count : (count == -1 ? -1 : 1);
  for (int i = 0; i < slots; ++i) block->data[i] = value;
  return block;
}

MemBlock* NewTextBlock(const char* text) {
  MemBlock* block = TakeBlock(1);
  if (!block) return nullptr;
  block->type = kBlockText;
  block->count = 0;
  // SetMemText frees the pointer it finds in slot 0, so the slot must hold null first, not what
  // TakeBlock left there.
  SetBuffer(block, nullptr);
  SetMemText(block, text);
  // SetMemText returns nothing; a null buffer is how its failed allocation shows.
  if (!TextBuffer(block)) {
    ReturnBlock(block);
    return nullptr;
  }
  return block;
}

void DeleteMemBlock(MemBlock* block) {
  if (!block || !ReleaseBlockReference(block)) return;
  // The buffer's only pointer lives inside the block, so it is freed before the block is given
  // back.
  if (block->type == kBlockText) std::free(TextBuffer(block));
  ReturnBlock(block);
}

double GetMemValue(const MemBlock* block, int pos) {
  const int slot = Slot(block, pos);
  if (block->type == kBlockDouble) return block->data[slot];
  if (block->type == kBlockInt64) return static_cast<double>(Int64At(block, slot));
  return kInvalidValue;
}

void SetMemValue(MemBlock* block, int pos, double value) {
  const int slot = Slot(block, pos);
  if (block->type == kBlockDouble) {
    block->data[slot] = value;
  } else if (block->type == kBlockInt64) {
    SetInt64At(block, slot, Truncated(value));
  }
}

void SetMemValues(MemBlock* block, int pos, double value) {
  if (pos != -1 || block->count == -1) {
    SetMemValue(block, pos, value);
    return;
  }
  const int size = MemBlockSize(block);
  for (int i = 0; i < size; ++i) SetMemValue(block, i, value);
}

bool IsValidValue(const MemBlock* block, int pos) {
  const int slot = Slot(block, pos);
  switch (block->type) {
    case kBlockDouble: return block->data[slot] != kInvalidValue;
    case kBlockInt64: return Int64At(block, slot) != kInvalidInt64;
    case kBlockText: {
      const char* buffer = TextBuffer(block);
      return buffer && buffer[slot] != 0;
    }
    default: return false;
  }
}

int FirstValidIndex(const MemBlock* block) {
  if (block->type != kBlockDouble && block->type != kBlockText && block->type != kBlockInt64)
    return 2147483647;
  // A scalar answers 0 without a look at its value, even when that value is invalid.
  if (block->count == -1) return 0;
  const int count = block->count;
  if (block->type == kBlockDouble) {
    int i = 0;
    // Four slots a step, then the rest one by one.
    for (; i + 4 <= count; i += 4) {
      const double* d = block->data + i;
      // Leaves i at the start of the group, and the next loop finds the exact slot. With the first
      // valid value at 6, slots 0 to 3 are skipped, the break comes at i = 4 and the loop returns
      // 6.
      if (d[0] != kInvalidValue || d[1] != kInvalidValue || d[2] != kInvalidValue ||
          d[3] != kInvalidValue)
        break;
    }
    for (; i < count; ++i)
      if (block->data[i] != kInvalidValue) return i;
    return count;
  }
  if (block->type == kBlockInt64) {
    for (int i = 0; i < count; ++i)
      if (Int64At(block, i) != kInvalidInt64) return i;
    return count;
  }
  const char* buffer = TextBuffer(block);
  for (int i = 0; buffer && i < count; ++i)
    if (buffer[i] != 0) return i;
  return count;
}

MemBlock* CopyMemBlock(const MemBlock* source, int n, int start) {
  if (!source || start < 0 || n < 1) return nullptr;
  // Added in 64 bits, so a large start plus n cannot overflow. For a scalar source the size is 1,
  // which admits only start 0 and n 1.
  if (static_cast<int64_t>(start) + n > MemBlockSize(source)) return nullptr;
  const int32_t count = source->count == -1 ? -1 : n;
  if (source->type == kBlockDouble || source->type == kBlockInt64) {
    MemBlock* copy = TakeBlock(n);
    if (!copy) return nullptr;
    copy->type = source->type;
    copy->count = count;
    // Double and int64 slots are both 8 bytes wide, so one raw copy serves both types and keeps
    // every bit.
    std::memcpy(copy->data, source->data + start, 8 * static_cast<size_t>(n));
    return copy;
  }
  if (source->type == kBlockText) {
    const char* from = TextBuffer(source);
    if (!from) return nullptr;
    MemBlock* copy = TakeBlock(1);
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
    // Either allocation may have failed alone, so whichever succeeded is released; free accepts
    // null.
    if (!copy || !buffer) {
      if (copy) ReturnBlock(copy);
      std::free(buffer);
      return nullptr;
    }
    std::memcpy(buffer, from + start, static_cast<size_t>(n));
    copy->type = kBlockText;
    copy->count = count;
    SetBuffer(copy, buffer);
    return copy;
  }
  return nullptr;
}

std::string GetMemText(const MemBlock* block) {
  const char* buffer = TextBuffer(block);
  if (!buffer) return std::string();
  // The size counts the zero byte, so a block made from "abc" gives a string of length 4 whose
  // last character is zero.
  return std::string(buffer, static_cast<size_t>(MemBlockSize(block)));
}

void SetMemText(MemBlock* block, const char* text) {
  if (block->type != kBlockText) return;
  if (!text) text = "";
  const size_t length = std::strlen(text);
  char* buffer = static_cast<char*>(std::malloc(length + 1));
  std::free(TextBuffer(block));
  SetBuffer(block, buffer);
  if (!buffer) {
    // A count of 0 goes with the null buffer, so size-based loops touch nothing.
    block->count = 0;
    return;
  }
  std::memcpy(buffer, text, length + 1);
  block->count = static_cast<int32_t>(length + 1);
}

}  // namespace qor_formula
