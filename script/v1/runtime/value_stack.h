// qor_script_v1::ValueStack, the value stack of a run: Values in chunks of
// kChunk that never move once made, so a reference to a Value on the stack
// stays valid while Values are pushed above it (an instruction pushes a
// copy of a slot), and a slot is found from the top with a shift and a
// mask. Chunks are kept while the stack shrinks and freed with it. Bounds
// are the caller's: FromTop(i) needs i < size(), pop_back a non-empty stack.
// Belongs to one thread.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "qor_script_export.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API ValueStack {
 public:
  static constexpr size_t kChunkBits = 9;
  static constexpr size_t kChunk = size_t{1} << kChunkBits;

  ValueStack() = default;
  ValueStack(const ValueStack& other);
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // 0 is the top.
  Value& FromTop(size_t i) { return i < in_top_ ? top_chunk_[in_top_ - 1 - i] : At(size_ - 1 - i); }
  // 0 is the bottom.
  Value& FromBottom(size_t i) { return At(i); }

  void push_back(const Value& value) {
    if (in_top_ == kChunk || !top_chunk_) NextChunk();
    new (top_chunk_ + in_top_) Value(value);
    ++in_top_;
    ++size_;
  }
  void push_back(Value&& value) {
    if (in_top_ == kChunk || !top_chunk_) NextChunk();
    new (top_chunk_ + in_top_) Value(std::move(value));
    ++in_top_;
    ++size_;
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(Value(std::forward<Args>(args)...));
  }
  void pop_back() {
    --size_;
    top_chunk_[--in_top_].~Value();
    if (in_top_ == 0 && size_ > 0) PreviousChunk();
  }
  void clear() {
    while (size_ > 0) pop_back();
  }

 private:
  Value& At(size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  // The top chunk is full (or there is none): the next one becomes the top.
  void NextChunk();
  void PreviousChunk();

  std::vector<Value*> chunks_;  // raw room for kChunk Values each
  size_t size_ = 0;
  // The chunk that holds the top and how many Values it holds; null before
  // the first push.
  Value* top_chunk_ = nullptr;
  size_t top_index_ = 0;
  size_t in_top_ = 0;
};

}  // namespace qor_script_v1
