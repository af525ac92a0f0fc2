// The flat buffer of a table and the row codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/table/table_data.h"

namespace qor_base {

// Nested tables deeper than this are refused when reading.
constexpr int kMaxBufferNesting = 64;
// Rows that need no bytes in a buffer (no columns, or only empty cells) cannot
// be checked against its length; one read makes at most this many of them.
constexpr uint32_t kMaxFreeRows = 1u << 16;
// A row's cells take at most twice their coded bytes, except where a text,
// table or binary column has a count: one read makes at most this many bytes
// of cells beyond twice what the buffer holds.
constexpr uint64_t kMaxWideCellBytes = uint64_t{64} << 20;

uint64_t BufferSize(const TableData& t, size_t extra_length);
void WriteBuffer(const TableData& t, uint8_t* out, std::string_view extra);
// A new table, or null when the bytes do not hold one.
table_t* ReadBuffer(const uint8_t* data, size_t length);

uint64_t RowSize(const TableData& t, int row);
void WriteRow(const TableData& t, int row, uint8_t* out);
// Replaces the cells of the row; false (and the row unchanged) when the bytes
// do not hold a row of the table.
bool ReadRow(TableData* t, int row, const uint8_t* data, size_t length);

// Words of the buffer are little-endian whatever the host.
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads fields in order without passing the end.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = LoadLE32(p_);
    p_ += 4;
    left_ -= 4;
    return true;
  }
  bool Bytes(uint64_t n, const uint8_t** out) {
    if (n > left_) return false;
    *out = p_;
    p_ += n;
    left_ -= static_cast<size_t>(n);
    return true;
  }
  size_t left() const { return left_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

// Writes fields in order.
class ByteWriter {
 public:
  explicit ByteWriter(uint8_t* p) : p_(p) {}
  void U32(uint32_t v) {
    StoreLE32(p_, v);
    p_ += 4;
  }
  void Bytes(const void* b, size_t n) {
    if (n) std::memcpy(p_, b, n);
    p_ += n;
  }
  void Text(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  uint8_t* pos() const { return p_; }
  void Skip(size_t n) { p_ += n; }

 private:
  uint8_t* p_;
};

}  // namespace qor_base
