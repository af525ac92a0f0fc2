// Fixed-width big-endian (network order) words, for the wire protocols that
// carry them (SPDY frames), whatever the host's own byte order; and a reader
// and a writer that step through a span of bytes field by field without ever
// passing its end. The little-endian sibling, little_endian.h, is the coding
// of every format of our own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor_platform {

inline uint16_t LoadBE16(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadBE24(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
inline uint32_t LoadBE32(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void StoreBE16(void* at, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
// The low 24 bits of v; the high byte is dropped.
inline void StoreBE24(void* at, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
inline void StoreBE32(void* at, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Reads big-endian fields in order from `length` bytes. A read that needs
// more bytes than are left takes none, leaves its output as it was and
// returns false; nothing past the end is ever touched.
class BigEndianCursor {
 public:
  BigEndianCursor(const void* data, size_t length)
      : p_(static_cast<const uint8_t*>(data)), left_(length) {}
  explicit BigEndianCursor(std::string_view bytes) : BigEndianCursor(bytes.data(), bytes.size()) {}

  bool U8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = *p_;
    Advance(1);
    return true;
  }
  bool U16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = LoadBE16(p_);
    Advance(2);
    return true;
  }
  bool U24(uint32_t* v) {
    if (left_ < 3) return false;
    *v = LoadBE24(p_);
    Advance(3);
    return true;
  }
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = LoadBE32(p_);
    Advance(4);
    return true;
  }
  // `n` bytes in place: *out points into the span, valid as long as it is.
  bool Bytes(uint64_t n, const uint8_t** out) {
    if (n > left_) return false;
    *out = p_;
    Advance(static_cast<size_t>(n));
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > left_) return false;
    Advance(static_cast<size_t>(n));
    return true;
  }

  size_t left() const { return left_; }
  const uint8_t* pos() const { return p_; }

 private:
  void Advance(size_t n) {
    p_ += n;
    left_ -= n;
  }

  const uint8_t* p_;
  size_t left_;
};

// Writes big-endian fields in order into `capacity` bytes. A write that does
// not fit writes nothing, returns false and fails the writer: every later
// write that puts any byte is refused too, so what was written is always a
// whole prefix of the fields.
class BigEndianWriter {
 public:
  BigEndianWriter(void* data, size_t capacity) : p_(static_cast<uint8_t*>(data)), left_(capacity) {}

  bool U8(uint8_t v) {
    uint8_t* p = Take(1);
    if (p) *p = v;
    return p != nullptr;
  }
  bool U16(uint16_t v) {
    uint8_t* p = Take(2);
    if (p) StoreBE16(p, v);
    return p != nullptr;
  }
  bool U24(uint32_t v) {
    uint8_t* p = Take(3);
    if (p) StoreBE24(p, v);
    return p != nullptr;
  }
  bool U32(uint32_t v) {
    uint8_t* p = Take(4);
    if (p) StoreBE32(p, v);
    return p != nullptr;
  }
  bool Bytes(const void* bytes, size_t n) {
    uint8_t* p = Take(n);
    if (p && n) std::memcpy(p, bytes, n);
    return p != nullptr;
  }
  uint8_t* Take(size_t n) {
    if (n > left_) {
      left_ = 0;
      failed_ = true;
      return nullptr;
    }
    uint8_t* p = p_;
    p_ += n;
    left_ -= n;
    return p;
  }

  uint8_t* pos() const { return p_; }
  size_t left() const { return left_; }
  bool failed() const { return failed_; }

 private:
  uint8_t* p_;
  size_t left_;
  bool failed_ = false;
};

}  // namespace qor_platform
