// An owned block of a fixed number of elements, shared by reference count.
#pragma once

#include <cstddef>
#include <memory>

namespace qor_base {

template <typename T>
class _buffer_base {
 public:
  virtual ~_buffer_base() = default;
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }

 protected:
  T* data_ = nullptr;
  size_t size_ = 0;
};

template <typename T>
class _buffer : public _buffer_base<T> {
 public:
  // n elements, not cleared.
  explicit _buffer(size_t n) {
    this->data_ = new T[n];
    this->size_ = n;
  }
  ~_buffer() override { delete[] this->data_; }
  _buffer(const _buffer&) = delete;
  _buffer& operator=(const _buffer&) = delete;
};

inline std::shared_ptr<_buffer<unsigned char>> MakeBuffer(size_t n) {
  return std::make_shared<_buffer<unsigned char>>(n);
}

}  // namespace qor_base
