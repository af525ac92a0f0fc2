// Growable byte buffers: GrowBuffer starts in a block its owner gives (often
// on the stack) and moves to the heap only when it must grow; the scratch
// buffer is one process-wide GrowBuffer of 102400 bytes for the kernel
// command thread's temporary texts.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace datamodule_util {

class GrowBuffer {
 public:
  // `first` (size bytes) stays the caller's and must outlive the buffer.
  GrowBuffer(char* first, uint32_t size) : first_(first), first_size_(size) {}
  ~GrowBuffer() { delete[] heap_; }
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // The block in use: the heap block once there is one, else the first block.
  char* data() const { return heap_ ? heap_ : first_; }
  uint32_t capacity() const { return heap_ ? heap_size_ : first_size_; }
  uint32_t length() const { return length_; }
  void set_length(uint32_t length) { length_ = length; }

  // A new heap block of capacity + extra bytes receives the whole block in
  // use; the previous heap block is freed (the first block stays). Returns
  // the data. std::bad_alloc when memory runs out or the size passes 32 bits.
  char* Grow(uint32_t extra);
  // Doubles the capacity until the bytes fit behind the length, copies them
  // and adds to the length.
  void Append(uint32_t length, const void* bytes);
  // printf into the free space (after emptying the buffer when reset),
  // growing until the text and its zero fit; adds the text's length to the
  // length and returns it. -1 (nothing added) when the format cannot be
  // written (vsnprintf fails).
  int Printf(bool reset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int VPrintf(bool reset, const char* format, va_list args);

 private:
  // Doubles the capacity until `needed` bytes fit.
  void Reserve(uint64_t needed);

  char* first_;
  uint32_t first_size_;
  char* heap_ = nullptr;
  uint32_t heap_size_ = 0;
  uint32_t length_ = 0;
};

// The process-wide scratch buffer, made on first use and freed at exit. It
// holds no lock: only the kernel command thread uses it.
GrowBuffer& ScratchBuffer();

// Puts the scratch buffer's length back when it ends, with a zero byte at
// that position, so nested users append behind each other and leave the
// buffer as they found it.
class ScratchMark {
 public:
  ScratchMark() : length_(ScratchBuffer().length()) {}
  ~ScratchMark();
  ScratchMark(const ScratchMark&) = delete;
  ScratchMark& operator=(const ScratchMark&) = delete;

  // Where this user's bytes begin in the scratch buffer.
  uint32_t start() const { return length_; }

 private:
  uint32_t length_;
};

}  // namespace datamodule_util
