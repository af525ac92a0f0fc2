// Small helpers shared by the table tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/table/table.h"

namespace qor_base_test {

// Gives back one reference, so a table that was also assigned elsewhere outlives its unique_ptr.
struct Destroy {
  void operator()(table_t* t) const { table_destory(t); }
};
using Table = std::unique_ptr<table_t, Destroy>;

inline Table Make(const char* schema, int rows, const char* name = "") {
  return Table(table_create(schema, rows, name));
}

using Bytes = std::vector<uint8_t>;

// table_tobuff is given no length, so the vector must have the full table_size before the call.
inline Bytes ToBuff(table_t* t) {
  Bytes b(static_cast<size_t>(table_size(t)));
  table_tobuff(t, b.data());
  return b;
}

inline Table FromBuff(const Bytes& b) {
  return Table(table_frombuff(b.data(), static_cast<int>(b.size())));
}

// Little-endian pieces for writing buffers by hand.
inline void PutU32(Bytes& b, uint32_t v) {
  // The low byte goes first whatever the machine's order: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& s) {
  PutU32(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
inline uint32_t GetU32(const Bytes& b, size_t at) {
  uint32_t v;
  // The offset need not be aligned, hence the copy. It reads in the machine's own byte order and
  // checks no bounds, so at + 4 must not exceed the size.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The row indexes a row-index table lists.
inline std::vector<int> RowsOf(table_t* index) {
  std::vector<int> rows;
  for (int r = 0; r < table_rows(index); ++r) rows.push_back(table_get_int(index, r, 0));
  return rows;
}

}  // namespace qor_base_test
