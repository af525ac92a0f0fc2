// Fixed-width little-endian words, the coding of every binary format of the
// system (table buffers, catalogues, packets, frames, block files) whatever
// the host's own byte order; and a reader and a writer that step through a
// span of bytes field by field without ever passing its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor_platform {

// On a little-endian host each of these is one load or store; a big-endian
// host swaps the bytes.
inline uint16_t LoadLE16(const void* at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap16(v);
#endif
  return v;
}
inline uint32_t LoadLE32(const void* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}
inline uint64_t LoadLE64(const void* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline void StoreLE16(void* at, uint16_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap16(v);
#endif
  std::memcpy(at, &v, sizeof v);
}
inline void StoreLE32(void* at, uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(at, &v, sizeof v);
}
inline void StoreLE64(void* at, uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(at, &v, sizeof v);
}

// Reads fields in order from `length` bytes. A read that needs more bytes than
// are left takes none, leaves its output as it was and returns false; the
// cursor stays where it was, so nothing past the end is ever touched.
class ByteCursor {
 public:
  ByteCursor(const void* data, size_t length) : p_(static_cast<const uint8_t*>(data)), left_(length) {}
  explicit ByteCursor(std::string_view bytes) : ByteCursor(bytes.data(), bytes.size()) {}

  bool U8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = *p_;
    Advance(1);
    return true;
  }
  bool U16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = LoadLE16(p_);
    Advance(2);
    return true;
  }
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = LoadLE32(p_);
    Advance(4);
    return true;
  }
  bool U64(uint64_t* v) {
    if (left_ < 8) return false;
    *v = LoadLE64(p_);
    Advance(8);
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

  // The bytes not yet read, and where they start.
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

// Writes fields in order into `capacity` bytes. A write that does not fit
// writes nothing, returns false and fails the writer: every later write that
// puts any byte is refused too, so the bytes written are always a whole prefix
// of the fields. A writer over a buffer whose size the caller has already
// computed may be given SIZE_MAX as its capacity.
class ByteWriter {
 public:
  ByteWriter(void* data, size_t capacity) : p_(static_cast<uint8_t*>(data)), left_(capacity) {}

  bool U8(uint8_t v) {
    uint8_t* p = Take(1);
    if (p) *p = v;
    return p != nullptr;
  }
  bool U16(uint16_t v) {
    uint8_t* p = Take(2);
    if (p) StoreLE16(p, v);
    return p != nullptr;
  }
  bool U32(uint32_t v) {
    uint8_t* p = Take(4);
    if (p) StoreLE32(p, v);
    return p != nullptr;
  }
  bool U64(uint64_t v) {
    uint8_t* p = Take(8);
    if (p) StoreLE64(p, v);
    return p != nullptr;
  }
  bool Bytes(const void* bytes, size_t n) {
    uint8_t* p = Take(n);
    if (p && n) std::memcpy(p, bytes, n);
    return p != nullptr;
  }
  // Room for `n` bytes that the caller fills itself, passed over at once;
  // null (and the writer failed) when they do not fit.
  uint8_t* Take(size_t n) {
    if (n > left_) {
      left_ = 0;  // nothing more fits
      failed_ = true;
      return nullptr;
    }
    uint8_t* p = p_;
    p_ += n;
    left_ -= n;
    return p;
  }

  // Where the next field goes, the room left for it, and whether a write has failed.
  uint8_t* pos() const { return p_; }
  size_t left() const { return left_; }
  bool failed() const { return failed_; }

 private:
  uint8_t* p_;
  size_t left_;
  bool failed_ = false;
};

}  // namespace qor_platform
