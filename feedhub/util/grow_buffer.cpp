/*
 * Appends bytes and formatted text behind length_, moving to a larger block when room runs out.
 * Append and VPrintf pass the total they need to Reserve, which doubles through Grow; Grow
 * replaces the block, so a pointer from data() must be fetched again after any call that may grow.
 * ScratchMark rewinds the shared scratch buffer to an earlier length.
 */
#include "feedhub/util/grow_buffer_internal.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/runtime/lazy_singleton.h"

namespace datamodule_util {

char* GrowBuffer::Grow(uint32_t extra) {
  // Added in 64 bits so that a sum past 32 bits is caught instead of wrapping to a small size.
  uint64_t size = uint64_t{capacity()} + extra;
  if (size > UINT32_MAX) throw std::bad_alloc();
  char* block = new char[size];
  // Copied before the delete, since data() may be the old heap block.
  if (capacity()) std::memcpy(block, data(), capacity());
  delete[] heap_;
  heap_ = block;
  heap_size_ = static_cast<uint32_t>(size);
  return heap_;
}

void GrowBuffer::Reserve(uint64_t needed) {
  // With capacity 100 and 350 needed, the loop goes to 200, then 400; an empty buffer starts from
  // 1.
  if (needed > UINT32_MAX) throw std::bad_alloc();
  while (capacity() < needed) Grow(capacity() ? capacity() : 1);
}

void GrowBuffer::Append(uint32_t length, const void* bytes) {
  if (length == 0) return;
  Reserve(uint64_t{length_} + length);
  std::memcpy(data() + length_, bytes, length);
  length_ += length;
}

int GrowBuffer::Printf(bool reset, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = VPrintf(reset, format, args);
  va_end(args);
  return n;
}

int GrowBuffer::VPrintf(bool reset, const char* format, va_list args) {
  if (reset) length_ = 0;
  for (;;) {
    uint32_t room = capacity() - length_;
    // vsnprintf uses up its argument list, so each pass needs a fresh copy.
    va_list copy;
    va_copy(copy, args);
    // vsnprintf tells the length it needs, so one growth is enough.
    int n = std::vsnprintf(room ? data() + length_ : nullptr, room, format, copy);
    va_end(copy);
    if (n < 0) return -1;
    // n leaves out the closing zero: with room 10, a text of 9 fits and one of 10 must grow.
    if (static_cast<uint64_t>(n) < room) {
      length_ += static_cast<uint32_t>(n);
      return n;
    }
    Reserve(uint64_t{length_} + static_cast<uint64_t>(n) + 1);
  }
}

namespace {

struct Scratch {
  static constexpr uint32_t kSize = 102400;
  Scratch() : buffer(first, kSize) {}
  char first[kSize];
  GrowBuffer buffer;
};

qor_base::LazySingleton<Scratch> g_scratch;

}  // namespace

GrowBuffer& ScratchBuffer() { return g_scratch.Get()->buffer; }

ScratchMark::~ScratchMark() {
  GrowBuffer& b = ScratchBuffer();
  b.set_length(length_);
  // A full buffer has no byte at length_, so the zero is left out there.
  if (b.capacity() > length_) b.data()[length_] = 0;
}

}  // namespace datamodule_util
