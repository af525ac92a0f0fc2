// Small lists of plain values for the condition view: the first N are held
// inline, so that a request of a few fields and values builds its view with
// no allocation; past N they move to the heap. Read like a vector (range-for,
// size, operator[]); KeySet like a set of keys (ascending, unique, count).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace feedhub {

template <typename T, size_t N>
class InlineList {
  static_assert(std::is_trivially_copyable_v<T>, "held by plain copies");

 public:
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data()[i]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) { insert(size_, value); }
  // Places value before the element at index at (at == size: last).
  void insert(size_t at, const T& value) {
    if (!heap_.empty() || size_ == N) {
      if (heap_.empty()) heap_.assign(inline_, inline_ + N);
      heap_.insert(heap_.begin() + static_cast<std::ptrdiff_t>(at), value);
    } else {
      std::copy_backward(inline_ + at, inline_ + size_, inline_ + size_ + 1);
      inline_[at] = value;
    }
    ++size_;
  }
  void clear() {
    heap_.clear();
    size_ = 0;
  }

 private:
  const T* data() const { return heap_.empty() ? inline_ : heap_.data(); }

  T inline_[N] = {};
  std::vector<T> heap_;  // every element once more than N were held
  size_t size_ = 0;
};

template <size_t N>
class KeySet {
 public:
  const uint64_t* begin() const { return keys_.begin(); }
  const uint64_t* end() const { return keys_.end(); }
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  size_t count(uint64_t key) const {
    const uint64_t* at = std::lower_bound(begin(), end(), key);
    return at != end() && *at == key ? 1 : 0;
  }

  void insert(uint64_t key) {
    const uint64_t* at = std::lower_bound(begin(), end(), key);
    if (at == end() || *at != key) keys_.insert(static_cast<size_t>(at - begin()), key);
  }
  void clear() { keys_.clear(); }

 private:
  InlineList<uint64_t, N> keys_;
};

}  // namespace feedhub
