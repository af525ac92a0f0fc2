// Writes tables and rows to the flat buffer: little-endian words, no gaps.
#include <cstring>

#include "base/table/buffer.h"

namespace qor_base {

namespace {

uint64_t PropsSize(const TableData& t) {
  uint64_t k = 0;
  for (int b = 0; b <= t.cols(); ++b) {
    k += 8;
    const TablePropBlock* p = t.PropsIfAny(b);
    if (!p) continue;
    for (int i = 0; i < p->TextCount(); ++i) {
      k += 8 + std::strlen(p->texts[i].key) + std::strlen(p->texts[i].value);
    }
    k += 8u * static_cast<uint64_t>(p->IntCount());
  }
  return k;
}

uint64_t NullMapSize(const TableData& t) {
  if (!t.NullsInUse()) return 0;
  return (static_cast<uint64_t>(t.rows()) * static_cast<uint64_t>(t.cols()) + 7) / 8;
}

// The coded size of a text, table or binary cell.
uint64_t PointerCellSize(uint32_t type, const uint8_t* cell) {
  if (type == kColString) {
    const char* s = LoadPtr<char>(cell);
    return 4 + (s ? std::strlen(s) : 0);
  }
  if (type == kColTable) {
    table_t* sub = LoadPtr<table_t>(cell);
    return 4 + (sub ? BufferSize(*sub->body, 0) : 0);
  }
  const uint8_t* b = LoadPtr<uint8_t>(cell);
  return 4 + (b ? BinaryLength(b) : 0);
}

void WritePointerCell(uint32_t type, const uint8_t* cell, ByteWriter& w) {
  if (type == kColString) {
    const char* s = LoadPtr<char>(cell);
    w.Text(s ? std::string_view(s) : std::string_view());
  } else if (type == kColTable) {
    table_t* sub = LoadPtr<table_t>(cell);
    if (!sub) {
      w.U32(0);
      return;
    }
    // The nested buffer's length word is its own total-length word.
    uint8_t* start = w.pos() + 4;
    WriteBuffer(*sub->body, start, std::string_view());
    uint32_t n = LoadLE32(start + 4);
    w.U32(n);
    w.Skip(n);
  } else {
    const uint8_t* b = LoadPtr<uint8_t>(cell);
    uint32_t n = b ? BinaryLength(b) : 0;
    w.U32(n);
    if (n) w.Bytes(b + 4, n);
  }
}

void WriteProps(const TableData& t, ByteWriter& w) {
  for (int b = 0; b <= t.cols(); ++b) {
    const TablePropBlock* p = t.PropsIfAny(b);
    int texts = p ? p->TextCount() : 0;
    w.U32(static_cast<uint32_t>(texts));
    for (int i = 0; i < texts; ++i) {
      w.Text(p->texts[i].key);
      w.Text(p->texts[i].value);
    }
    int ints = p ? p->IntCount() : 0;
    w.U32(static_cast<uint32_t>(ints));
    for (int i = 0; i < ints; ++i) {
      w.U32(static_cast<uint32_t>(p->ints[i].key));
      w.U32(static_cast<uint32_t>(p->ints[i].value));
    }
  }
}

// Bits in cell order, each byte filled from its most significant bit down.
void WriteNullMap(const TableData& t, ByteWriter& w) {
  size_t bytes = static_cast<size_t>(NullMapSize(t));
  if (!bytes) return;
  uint8_t* out = w.pos();
  std::memset(out, 0, bytes);
  int cols = t.cols();
  for (int r = 0; r < t.rows(); ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!t.IsNull(r, c)) continue;
      size_t bit = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
      out[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    }
  }
  w.Skip(bytes);
}

template <size_t N>
void CopyColumn(const TableData& t, uint32_t offset, uint8_t* out) {
  for (int r = 0; r < t.rows(); ++r, out += N) std::memcpy(out, t.Row(r) + offset, N);
}

void WriteFixedColumn(const TableData& t, const TableColumn& col, ByteWriter& w) {
  uint8_t* out = w.pos();
  switch (col.size) {
    case 1: CopyColumn<1>(t, col.offset, out); break;
    case 2: CopyColumn<2>(t, col.offset, out); break;
    case 4: CopyColumn<4>(t, col.offset, out); break;
    case 8: CopyColumn<8>(t, col.offset, out); break;
    default:
      for (int r = 0; r < t.rows(); ++r) std::memcpy(out + static_cast<size_t>(r) * col.size,
                                                    t.Row(r) + col.offset, col.size);
  }
  w.Skip(static_cast<size_t>(t.rows()) * col.size);
}

}  // namespace

uint64_t BufferSize(const TableData& t, size_t extra_length) {
  const TableSchema& s = t.schema();
  uint64_t n = 28 + s.text().size() + t.name().size() + extra_length + PropsSize(t) + NullMapSize(t);
  for (int c = 0; c < t.cols(); ++c) {
    const TableColumn& col = t.column(c);
    if (!IsPointerType(col.type)) {
      n += static_cast<uint64_t>(t.rows()) * col.size;
      continue;
    }
    for (int r = 0; r < t.rows(); ++r) n += PointerCellSize(col.type, t.Row(r) + col.offset);
  }
  return n;
}

void WriteBuffer(const TableData& t, uint8_t* out, std::string_view extra) {
  const TableSchema& s = t.schema();
  ByteWriter w(out);
  // The total length and the row-count offset are known once written.
  w.U32(1);
  w.Skip(8);
  w.Text(s.text());
  w.Text(t.name());
  w.Text(extra);
  WriteProps(t, w);
  WriteNullMap(t, w);
  uint32_t rows_at = static_cast<uint32_t>(w.pos() - out);
  w.U32(static_cast<uint32_t>(t.rows()));
  for (int c = 0; c < t.cols(); ++c) {
    const TableColumn& col = t.column(c);
    if (!IsPointerType(col.type)) {
      WriteFixedColumn(t, col, w);
      continue;
    }
    for (int r = 0; r < t.rows(); ++r) WritePointerCell(col.type, t.Row(r) + col.offset, w);
  }
  uint32_t total = static_cast<uint32_t>(w.pos() - out);
  StoreLE32(out + 4, total);
  StoreLE32(out + 8, rows_at);
}

uint64_t RowSize(const TableData& t, int row) {
  uint64_t n = 0;
  for (int c = 0; c < t.cols(); ++c) {
    const TableColumn& col = t.column(c);
    n += IsPointerType(col.type) ? PointerCellSize(col.type, t.Cell(row, c)) : col.size;
  }
  return n;
}

void WriteRow(const TableData& t, int row, uint8_t* out) {
  ByteWriter w(out);
  for (int c = 0; c < t.cols(); ++c) {
    const TableColumn& col = t.column(c);
    if (IsPointerType(col.type)) {
      WritePointerCell(col.type, t.Cell(row, c), w);
    } else {
      w.Bytes(t.Cell(row, c), col.size);
    }
  }
}

}  // namespace qor_base
