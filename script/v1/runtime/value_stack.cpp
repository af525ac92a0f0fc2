/*
 * Copies a stack bottom to top and moves its top between chunks when a push or pop crosses a
 * chunk's edge.
 */
#include "script/v1/runtime/value_stack.h"

namespace qor_script_v1 {

ValueStack::ValueStack(const ValueStack& other) {
  for (size_t i = 0; i < other.size_; ++i) push_back(const_cast<ValueStack&>(other).At(i));
}

ValueStack::~ValueStack() {
  clear();
  for (Value* chunk : chunks_) ::operator delete(chunk);
}

void ValueStack::NextChunk() {
  const size_t next = top_chunk_ ? top_index_ + 1 : 0;
  if (next == chunks_.size()) {
    // Room is reserved first, so push_back cannot throw and lose the chunk just allocated.
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(static_cast<Value*>(::operator new(kChunk * sizeof(Value))));
  }
  top_index_ = next;
  top_chunk_ = chunks_[next];
  in_top_ = 0;
}

void ValueStack::PreviousChunk() {
  top_chunk_ = chunks_[--top_index_];
  in_top_ = kChunk;
}

}  // namespace qor_script_v1
