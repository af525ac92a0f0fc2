// How the whole-history bar indicators (trend, cost and turnover) meet their
// result block: the last data bar meets the last slot, the computation runs
// from data bar 0 to `end` - 1, and a per-bar call writes its one slot at the
// last bar computed.
#pragma once

#include <algorithm>

#include "exprfront/runtime_records.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

class BarAlignment {
 public:
  // False when nothing can be written: a null result, current below -1 or
  // beyond result, no data, or a per-bar slot without a data bar.
  bool Init(const MemBlock* result, int current, int count) {
    if (!result || current < -1 || count < 1) return false;
    const int size = MemBlockSize(result);
    if (current >= size) return false;
    current_ = current;
    offset_ = count - size;
    end_ = current == -1 ? count : offset_ + current + 1;
    return end_ >= 1 && end_ <= count;
  }
  // The data bars to compute: 0 .. End() - 1.
  int End() const { return end_; }
  // Writes data bar j's value where it belongs.
  void Write(MemBlock* result, int j, double value) const {
    if (current_ == -1) {
      if (j >= offset_) SetMemValue(result, j - offset_, value);
    } else if (j == end_ - 1) {
      SetMemValue(result, current_, value);
    }
  }

 private:
  int current_ = -1;
  int offset_ = 0;
  int end_ = 0;
};

// The bars every field holds.
inline int CommonCount(std::initializer_list<const MemBlock*> fields) {
  int count = -1;
  for (const MemBlock* field : fields) {
    const int size = MemBlockSize(field);
    count = count == -1 ? size : std::min(count, size);
  }
  return count;
}

}  // namespace qor_formula
