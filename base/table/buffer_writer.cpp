// Writes tables and rows to the flat buffer: little-endian words, no gaps.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/table/buffer_internal.h"
#include "platform/bytes/little_endian.h"

namespace qor_base {

namespace {

using qor_platform::ByteWriter;

// The caller has sized the buffer (BufferSize, RowSize): its end is not passed in.
constexpr size_t kSizedByCaller = SIZE_MAX;

// A text or binary cell: u32 length and the bytes, taken as one field.
void WriteCounted(ByteWriter& w, const void* bytes, uint32_t n) {
  uint8_t* p = w.Take(4 + size_t{n});
  if (!p) return;
  qor_platform::StoreLE32(p, n);
  if (n) std::memcpy(p + 4, bytes, n);
}

void WriteText(ByteWriter& w, std::string_view s) {
  WriteCounted(w, s.data(), static_cast<uint32_t>(s.size()));
}

uint64_t PropsSize(const TableData& t) {
  // Two zero counts a block when there are none.
  if (!t.HasProps()) return 8 * (static_cast<uint64_t>(t.cols()) + 1);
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
    WriteText(w, s ? std::string_view(s) : std::string_view());
  } else if (type == kColTable) {
    table_t* sub = LoadPtr<table_t>(cell);
    if (!sub) {
      w.U32(0);
      return;
    }
    // The nested buffer's length word is its own total-length word.
    uint8_t* start = w.pos() + 4;
    WriteBuffer(*sub->body, start, std::string_view());
    uint32_t n = qor_platform::LoadLE32(start + 4);
    w.U32(n);
    w.Take(n);
  } else {
    const uint8_t* b = LoadPtr<uint8_t>(cell);
    uint32_t n = b ? BinaryLength(b) : 0;
    WriteCounted(w, n ? b + 4 : nullptr, n);
  }
}

void WriteProps(const TableData& t, ByteWriter& w) {
  if (!t.HasProps()) {
    const size_t zeros = 8 * (static_cast<size_t>(t.cols()) + 1);
    if (uint8_t* p = w.Take(zeros)) std::memset(p, 0, zeros);
    return;
  }
  for (int b = 0; b <= t.cols(); ++b) {
    const TablePropBlock* p = t.PropsIfAny(b);
    int texts = p ? p->TextCount() : 0;
    w.U32(static_cast<uint32_t>(texts));
    for (int i = 0; i < texts; ++i) {
      WriteText(w, p->texts[i].key);
      WriteText(w, p->texts[i].value);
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
  uint8_t* out = w.Take(bytes);
  std::memset(out, 0, bytes);
  int cols = t.cols();
  for (int r = 0; r < t.rows(); ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!t.IsNull(r, c)) continue;
      size_t bit = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
      out[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    }
  }
}

// Cells of 4 and 8 bytes from rows width bytes apart, 16 bytes stored at a
// time: a transpose is bound by its stores, and a plain loop makes one for
// every cell.
void CopyCells8(const uint8_t* in, size_t width, size_t rows, uint8_t* out) {
#if defined(__SSE2__)
  for (; rows >= 4; rows -= 4, in += 4 * width, out += 32) {
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + width));
    __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * width));
    __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3 * width));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpacklo_epi64(c, d));
  }
#endif
  for (; rows; --rows, in += width, out += 8) std::memcpy(out, in, 8);
}

void CopyCells4(const uint8_t* in, size_t width, size_t rows, uint8_t* out) {
#if defined(__SSE2__)
  auto load = [](const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
  };
  for (; rows >= 4; rows -= 4, in += 4 * width, out += 16) {
    __m128i ab = _mm_unpacklo_epi32(load(in), load(in + width));
    __m128i cd = _mm_unpacklo_epi32(load(in + 2 * width), load(in + 3 * width));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(ab, cd));
  }
#endif
  for (; rows; --rows, in += width, out += 4) std::memcpy(out, in, 4);
}

// n bytes a cell from `rows` rows width bytes apart, into out.
template <size_t N>
void CopyCells(const uint8_t* in, size_t width, size_t rows, size_t n, uint8_t* out) {
  if (N == 8) return CopyCells8(in, width, rows, out);
  if (N == 4) return CopyCells4(in, width, rows, out);
  if (N) n = N;
  for (uint8_t* end = out + rows * n; out != end; in += width, out += n) std::memcpy(out, in, N ? N : n);
}

void CopyCellsOfSize(const uint8_t* in, size_t width, size_t rows, size_t n, uint8_t* out) {
  switch (n) {
    case 0: break;
    case 1: CopyCells<1>(in, width, rows, 1, out); break;
    case 2: CopyCells<2>(in, width, rows, 2, out); break;
    case 4: CopyCells<4>(in, width, rows, 4, out); break;
    case 8: CopyCells<8>(in, width, rows, 8, out); break;
    default: CopyCells<0>(in, width, rows, n, out);
  }
}

// Rows of a run of fixed-width columns taken at a time: about 16 KiB of
// them, which stay in the first-level cache while every column of the run
// takes its cells, so that the rows come from memory once, not once a column.
size_t RowsPerStep(size_t width) {
  return std::max<size_t>(64, (size_t{16} << 10) / std::max<size_t>(width, 1));
}

// The fixed-width columns [first, last) of every row, each into its own
// section, in column order. The row array is read through locals: stores to
// the sections may alias it, and the compiler would otherwise reload it, and
// divide for its size, on every cell.
void WriteFixedColumns(const TableData& t, int first, int last, ByteWriter& w) {
  const size_t rows = static_cast<size_t>(t.rows());
  const uint8_t* block = t.RowBlock();
  if (!block) {
    const TableRow* row = t.RowArray();
    for (int c = first; c < last; ++c) {
      const TableColumn& col = t.column(c);
      uint8_t* out = w.Take(rows * col.size);
      for (size_t r = 0; r < rows; ++r, out += col.size)
        std::memcpy(out, row[r].data + col.offset, col.size);
    }
    return;
  }
  const size_t width = t.schema().width();
  uint8_t* sections[64];
  for (int begin = first; begin < last; begin += 64) {
    const int end = std::min(last, begin + 64);
    for (int c = begin; c < end; ++c) sections[c - begin] = w.Take(rows * t.column(c).size);
    const size_t step = RowsPerStep(width);
    for (size_t r = 0; r < rows; r += step) {
      const size_t n = std::min(step, rows - r);
      for (int c = begin; c < end; ++c) {
        const TableColumn& col = t.column(c);
        CopyCellsOfSize(block + r * width + col.offset, width, n, col.size,
                        sections[c - begin] + r * col.size);
      }
    }
  }
}

}  // namespace

uint64_t BufferSize(const TableData& t, size_t extra_length) {
  const TableSchema& s = t.schema();
  uint64_t n = 28 + s.text().size() + t.name().size() + extra_length + PropsSize(t) + NullMapSize(t);
  // Every fixed cell and every length word, then what the pointer cells hold.
  n += static_cast<uint64_t>(t.rows()) * s.min_coded_row();
  for (int c : s.pointer_cols()) {
    const TableColumn& col = t.column(c);
    for (int r = 0; r < t.rows(); ++r) n += PointerCellSize(col.type, t.Row(r) + col.offset) - 4;
  }
  return n;
}

void WriteBuffer(const TableData& t, uint8_t* out, std::string_view extra) {
  const TableSchema& s = t.schema();
  ByteWriter w(out, kSizedByCaller);
  // The total length and the row-count offset are known once written.
  w.U32(1);
  w.Take(8);
  WriteText(w, s.text());
  WriteText(w, t.name());
  WriteText(w, extra);
  WriteProps(t, w);
  WriteNullMap(t, w);
  uint32_t rows_at = static_cast<uint32_t>(w.pos() - out);
  w.U32(static_cast<uint32_t>(t.rows()));
  for (int c = 0; c < t.cols();) {
    const TableColumn& col = t.column(c);
    if (!IsPointerType(col.type)) {
      int last = c + 1;
      while (last < t.cols() && !IsPointerType(t.column(last).type)) ++last;
      WriteFixedColumns(t, c, last, w);
      c = last;
      continue;
    }
    for (int r = 0; r < t.rows(); ++r) WritePointerCell(col.type, t.Row(r) + col.offset, w);
    ++c;
  }
  uint32_t total = static_cast<uint32_t>(w.pos() - out);
  qor_platform::StoreLE32(out + 4, total);
  qor_platform::StoreLE32(out + 8, rows_at);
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
  ByteWriter w(out, kSizedByCaller);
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
