// Reads the flat buffer. The bytes come from other processes and machines: no
// field is trusted before it has been checked against the bytes that remain.
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "base/table/alloc_internal.h"
#include "base/table/buffer_internal.h"
#include "base/table/schema_pool_internal.h"
#include "platform/bytes/little_endian.h"

namespace qor_base {

namespace {

using qor_platform::ByteCursor;

struct ReadBudget {
  int depth = 0;
  uint32_t free_rows = kMaxFreeRows;
  uint64_t wide_cells = kMaxWideCellBytes;
};

// Texts end at their first NUL, as the strings that hold them do.
std::string_view AsText(const uint8_t* p, size_t n) {
  const char* s = reinterpret_cast<const char*>(p);
  return std::string_view(s, strnlen(s, n));
}

bool ReadText(ByteCursor& c, std::string_view* out) {
  uint32_t n;
  const uint8_t* p;
  if (!c.U32(&n) || !c.Bytes(n, &p)) return false;
  *out = AsText(p, n);
  return true;
}

table_t* ReadTable(const uint8_t* data, size_t length, ReadBudget& budget);

// One text, table or binary cell: u32 length and the bytes.
bool ReadPointerCell(uint32_t type, ByteCursor& c, uint8_t* cell, ReadBudget& budget) {
  uint32_t n;
  const uint8_t* p;
  if (!c.U32(&n) || !c.Bytes(n, &p)) return false;
  if (type == kColString) {
    std::string_view s = AsText(p, n);
    StorePtr(cell, TableStrCopy(s.data(), s.size()));
  } else if (type == kColTable) {
    table_t* sub = nullptr;
    if (n > 0) {
      sub = ReadTable(p, n, budget);
      if (!sub) return false;
    }
    StorePtr(cell, sub);
  } else {
    StorePtr(cell, MakeBinary(p, n));
  }
  return true;
}

// Whether the n bytes at p are all zero.
bool AllZero(const uint8_t* p, size_t n) {
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) any |= qor_platform::LoadLE64(p);
  for (; n > 0; ++p, --n) any |= *p;
  return any == 0;
}

bool ReadProps(ByteCursor& c, TableData* t) {
  const int cols = t->cols();
  // Most tables have no properties: a pair of zero counts for each block.
  const uint64_t no_props = 8 * (static_cast<uint64_t>(cols) + 1);
  if (no_props <= c.left() && AllZero(c.pos(), static_cast<size_t>(no_props))) return c.Skip(no_props);
  for (int b = 0; b <= cols; ++b) {
    uint32_t n;
    if (!c.U32(&n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t kn, vn;
      const uint8_t *k, *v;
      if (!c.U32(&kn) || !c.Bytes(kn, &k) || !c.U32(&vn) || !c.Bytes(vn, &v)) return false;
      std::string_view key = AsText(k, kn), value = AsText(v, vn);
      // More than eight are dropped.
      t->Props(b)->SetText(key.data(), key.size(), value.data(), value.size());
    }
    if (!c.U32(&n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t key, value;
      if (!c.U32(&key) || !c.U32(&value)) return false;
      t->Props(b)->SetInt(static_cast<int32_t>(key), static_cast<int32_t>(value));
    }
  }
  return true;
}

bool ReadNullMap(ByteCursor& c, TableData* t) {
  uint64_t bits = static_cast<uint64_t>(t->rows()) * static_cast<uint64_t>(t->cols());
  if (!bits) return true;
  const uint8_t* p;
  const uint64_t bytes = (bits + 7) / 8;
  if (!c.Bytes(bytes, &p)) return false;
  // A map is kept even when it marks nothing, so that the table writes the
  // same bytes again.
  t->UseNulls();
  if (AllZero(p, static_cast<size_t>(bytes))) return true;
  const int cols = t->cols();
  for (uint64_t bit = 0; bit < bits; ++bit) {
    if (p[bit / 8] & (0x80u >> (bit % 8))) {
      t->SetNullBit(static_cast<int>(bit / static_cast<uint64_t>(cols)),
                    static_cast<int>(bit % static_cast<uint64_t>(cols)), true);
    }
  }
  return true;
}

// One fixed-width column of every row, n bytes a cell, from in; the row
// array is read through locals as in the writer's CopyColumn.
template <size_t N>
void FillColumn(TableData* t, uint32_t offset, size_t n, const uint8_t* in) {
  if (N) n = N;
  const size_t rows = static_cast<size_t>(t->rows());
  if (uint8_t* out = t->RowBlock()) {
    const size_t width = t->schema().width();
    out += offset;
    for (const uint8_t* end = in + rows * n; in != end; out += width, in += n)
      std::memcpy(out, in, N ? N : n);
    return;
  }
  const TableRow* row = t->RowArray();
  for (size_t r = 0; r < rows; ++r, in += n) std::memcpy(row[r].data + offset, in, N ? N : n);
}

void FillFixedColumn(TableData* t, const TableColumn& col, const uint8_t* in) {
  switch (col.size) {
    case 0: break;
    case 1: FillColumn<1>(t, col.offset, 1, in); break;
    case 2: FillColumn<2>(t, col.offset, 2, in); break;
    case 4: FillColumn<4>(t, col.offset, 4, in); break;
    case 8: FillColumn<8>(t, col.offset, 8, in); break;
    default: FillColumn<0>(t, col.offset, col.size, in);
  }
}

bool ReadColumns(ByteCursor& c, TableData* t, ReadBudget& budget) {
  // Read once: the cells written below cannot change them, but the compiler
  // cannot tell.
  const int cols = t->cols(), rows = t->rows();
  // One row of fixed cells only (most answers): its cells, column after
  // column, are the row as it lies in memory, the columns' offsets running
  // on without gaps.
  if (rows == 1 && t->schema().plain()) {
    const size_t width = t->schema().width();
    const uint8_t* p;
    if (!c.Bytes(width, &p)) return false;
    if (width) std::memcpy(t->Row(0), p, width);
    return true;
  }
  for (int k = 0; k < cols; ++k) {
    const TableColumn& col = t->column(k);
    if (!IsPointerType(col.type)) {
      const uint8_t* p;
      if (!c.Bytes(static_cast<uint64_t>(rows) * col.size, &p)) return false;
      FillFixedColumn(t, col, p);
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      if (!ReadPointerCell(col.type, c, t->Row(r) + col.offset, budget)) return false;
    }
  }
  return true;
}

table_t* ReadTable(const uint8_t* data, size_t length, ReadBudget& budget) {
  if (budget.depth >= kMaxBufferNesting) return nullptr;
  ByteCursor c(data, length);
  uint32_t format, total, rows_at;
  std::string_view schema_text, name, extra;
  if (!c.U32(&format) || !c.U32(&total) || !c.U32(&rows_at)) return nullptr;
  if (!ReadText(c, &schema_text) || !ReadText(c, &name) || !ReadText(c, &extra)) return nullptr;
  size_t extra_end = length - c.left();
  if (rows_at < extra_end || rows_at > length || length - rows_at < 4) return nullptr;
  uint32_t rows = qor_platform::LoadLE32(data + rows_at);

  SchemaRef schema = TableSchemaPool::Get(schema_text);
  if (!schema->valid()) return nullptr;
  size_t after_rows = length - rows_at - 4;
  uint64_t row_bytes = schema->min_coded_row();
  if (row_bytes) {
    if (rows > after_rows / row_bytes) return nullptr;
  } else {
    // Nothing in the buffer bounds rows that take no bytes.
    if (rows > budget.free_rows) rows = budget.free_rows;
    budget.free_rows -= rows;
  }
  if (rows > static_cast<uint32_t>(std::numeric_limits<int>::max())) return nullptr;
  uint64_t cell_bytes = static_cast<uint64_t>(rows) * schema->width();
  if (cell_bytes > 2 * static_cast<uint64_t>(after_rows)) {
    uint64_t beyond = cell_bytes - 2 * static_cast<uint64_t>(after_rows);
    if (beyond > budget.wide_cells) return nullptr;
    budget.wide_cells -= beyond;
  }

  // Every fixed cell is read below, or the table is not kept.
  TablePtr table(TableData::Create(std::move(schema), static_cast<int>(rows), name,
                                   TableData::Cells::kPointersZeroed));
  if (!table) return nullptr;
  TableData* t = table->body;

  ++budget.depth;
  ByteCursor cells(data + rows_at + 4, after_rows);
  bool ok = ReadColumns(cells, t, budget);
  --budget.depth;
  if (!ok) return nullptr;

  // Older writers put the row count right after the extra text: no properties
  // and no null map then.
  if (rows_at > extra_end) {
    ByteCursor meta(data + extra_end, rows_at - extra_end);
    if (!ReadProps(meta, t)) return nullptr;
    if (meta.left() && !ReadNullMap(meta, t)) return nullptr;
  }
  return table.release();
}

}  // namespace

table_t* ReadBuffer(const uint8_t* data, size_t length) {
  if (!data || !length) return nullptr;
  ReadBudget budget;
  // Bytes from a peer never end the process: without the memory, no table.
  try {
    return ReadTable(data, length, budget);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ReadRow(TableData* t, int row, const uint8_t* data, size_t length) {
  // Decode every cell and make its new blocks first, so that a row that does
  // not fit, or an allocation that fails, leaves the cells as they were.
  struct Decoded {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    TablePtr sub;
    TableBlock<char> text;
    TableBlock<uint8_t> binary;
  };
  std::vector<Decoded> cells(static_cast<size_t>(t->cols()));
  ByteCursor c(data, length);
  ReadBudget budget;
  bool ok = true;
  for (int k = 0; k < t->cols() && ok; ++k) {
    const TableColumn& col = t->column(k);
    Decoded& d = cells[static_cast<size_t>(k)];
    if (!IsPointerType(col.type)) {
      d.length = col.size;
      ok = c.Bytes(col.size, &d.bytes);
      continue;
    }
    ok = c.U32(&d.length) && c.Bytes(d.length, &d.bytes);
    if (!ok) break;
    if (col.type == kColString) {
      std::string_view s = AsText(d.bytes, d.length);
      d.text.reset(TableStrCopy(s.data(), s.size()));
    } else if (col.type == kColTable) {
      if (d.length > 0) {
        d.sub.reset(ReadTable(d.bytes, d.length, budget));
        ok = d.sub != nullptr;
      }
    } else {
      d.binary.reset(MakeBinary(d.bytes, d.length));
    }
  }
  if (!ok) return false;
  for (int k = 0; k < t->cols(); ++k) {
    const TableColumn& col = t->column(k);
    Decoded& d = cells[static_cast<size_t>(k)];
    uint8_t* cell = t->Cell(row, k);
    if (col.type == kColString) {
      TableData::ReplaceString(cell, d.text.release());
    } else if (col.type == kColTable) {
      TableData::ReplaceTable(cell, d.sub.release());
    } else if (col.type == kColBinary) {
      TableData::ReplaceBinary(cell, d.binary.release());
    } else if (d.length) {
      std::memmove(cell, d.bytes, d.length);
    }
  }
  return true;
}

}  // namespace qor_base
