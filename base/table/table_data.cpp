/*
 * Keeps a reference-counted table whose rows are fixed-width runs of cells, at first in one
 * contiguous block. Append, Insert and Delete switch it to a list of row pointers, where a row
 * lies either in that block or in an allocation of its own; Tidy gathers such rows into one block
 * again. The row list, the count of own rows and the null map must change together, because row
 * lookup, null lookup and the destructor rely on them agreeing. String, binary and sub-table cells
 * own what they point at, so deleting or replacing a cell frees it and copying a row duplicates
 * it. The free functions at the end copy rows between tables by column name and read a cell as
 * text.
 */
#include "base/table/table_data_internal.h"

#include <algorithm>
#include <new>

#include "base/table/alloc_internal.h"
#include "base/table/schema_pool_internal.h"

namespace qor_base {

namespace {

// Room for `need` elements, growing by doubling so that a series of single
// appends copies each element a bounded number of times; reserving only what
// one more needs would copy the whole list at every append.
template <typename Vector>
void Reserve(Vector& v, size_t need) {
  // The larger of the two also serves bulk requests and empty lists: with capacity 8, a need of 9
  // reserves 16, a need of 100 reserves 100, and capacity 0 with a need of 1 reserves 1.
  if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

}  // namespace

uint8_t* MakeBinary(const void* bytes, uint32_t length) {
  // The 5 extra bytes are the 4-byte length and the closing NUL, so "xyz" takes 8 bytes. The sum
  // is made in size_t because a length near the 32-bit limit would wrap.
  auto* block = static_cast<uint8_t*>(TableAlloc(static_cast<size_t>(length) + 5));
  std::memcpy(block, &length, 4);
  if (length) std::memcpy(block + 4, bytes, length);
  block[4 + static_cast<size_t>(length)] = 0;
  return block;
}

table_t* TableData::Create(std::string_view schema, int rows, std::string_view name) {
  return Create(TableSchemaPool::Get(schema), rows, name);
}

table_t* TableData::Create(SchemaRef schema, int rows, std::string_view name, Cells cells) {
  if (!schema->valid()) return nullptr;
  // A negative row count makes an empty table. The caller receives the first reference and gives
  // it back through Release.
  return New(std::move(schema), rows > 0 ? rows : 0, name, cells)->handle();
}

// The head and the first cell block in one allocation of the hook: a table
// read from a buffer costs one allocation, not two. A block made later
// (Tidy) is a block of its own; the first one's bytes then stay idle until
// the table goes, at most the size it was made with.
TableData* TableData::New(SchemaRef schema, int rows, std::string_view name, Cells cells) {
  const size_t bytes = static_cast<size_t>(rows) * schema->width();
  void* mem = TableAlloc(HeadBytes() + bytes);
  try {
    // Placement new does not free mem when the constructor throws, for instance while copying the
    // name, so the catch block has to.
    return new (mem) TableData(std::move(schema), rows, name, cells, static_cast<uint8_t*>(mem) + HeadBytes());
  } catch (...) {
    TableFree(mem);
    throw;
  }
}

TableData::TableData(SchemaRef schema, int rows, std::string_view name, Cells cells, uint8_t* block)
    : schema_(std::move(schema)), name_(name) {
  handle_.body = this;
  // With no rows block_ stays null, so InlineBlock() is false for an empty table.
  if (rows > 0) {
    size_t width = schema_->width();
    size_t bytes = static_cast<size_t>(rows) * width;
    block_ = block;
    if (cells == Cells::kZeroed) {
      std::memset(block_, 0, bytes);
    } else {
      // The destructor frees what pointer cells hold, whatever the reader got to.
      for (int c : schema_->pointer_cols()) {
        uint8_t* cell = block_ + column(c).offset;
        for (int i = 0; i < rows; ++i, cell += width) StorePtr<void>(cell, nullptr);
      }
    }
    rows_in_block_ = rows;
  }
}

// The order matters: cells are read through Row, so what they own goes first, then the rows' own
// blocks, then the cell block. The schema goes last because the column types and offsets come from
// it.
TableData::~TableData() {
  for (int c : schema_->pointer_cols()) {
    const TableColumn& col = column(c);
    for (int r = 0; r < rows(); ++r) {
      uint8_t* cell = Row(r) + col.offset;
      if (col.type == kColTable) {
        Release(LoadPtr<table_t>(cell));
      } else {
        TableFree(LoadPtr<void>(cell));
      }
    }
  }
  if (own_rows_) {
    for (const TableRow& row : rows_) FreeRowBlock(row);
  }
  // An inline block is part of the head's allocation, which Release frees after this destructor
  // returns.
  if (!InlineBlock()) TableFree(block_);
  schema_.Drop();
}

void TableData::Release(table_t* t) {
  if (!t) return;
  TableData* body = t->body;
  if (--body->refs_ > 0) return;
  // New built the object inside raw hook memory, so it is destroyed by hand and its memory
  // returned separately. The handle t is a member of the body and is gone with it.
  body->~TableData();
  TableFree(body);
}

void TableData::FreeRowCells(int r) {
  uint8_t* row = Row(r);
  for (int c : schema_->pointer_cols()) {
    const TableColumn& col = column(c);
    uint8_t* cell = row + col.offset;
    if (col.type == kColString || col.type == kColBinary) {
      TableFree(LoadPtr<void>(cell));
      StorePtr<void>(cell, nullptr);
    } else if (col.type == kColTable) {
      Release(LoadPtr<table_t>(cell));
      StorePtr<table_t>(cell, nullptr);
    }
  }
}

void TableData::FreeRowBlock(const TableRow& row) {
  // A row with own 0 points into the cell block, and its bytes go when that block does.
  if (row.own) TableFree(row.data);
}

// Turns the implicit row order into pointers: with 3 rows of width 12 the entries point at block
// offsets 0, 12 and 24. The flag is set last, so if reserving room throws, the table still counts
// as unlisted.
void TableData::ListRows() {
  if (listed_) return;
  size_t width = schema_->width();
  rows_.reserve(static_cast<size_t>(rows_in_block_));
  for (int32_t i = 0; i < rows_in_block_; ++i)
    rows_.push_back(TableRow{block_ + static_cast<size_t>(i) * width, 0});
  listed_ = true;
}

uint8_t* TableData::NewOwnRow() {
  size_t width = schema_->width();
  // A schema of width 0 still gets one byte, so the request is never for zero bytes.
  auto* data = static_cast<uint8_t*>(TableAlloc(width ? width : 1));
  std::memset(data, 0, width);
  return data;
}

int TableData::Append() {
  ListRows();
  // Room first, so that nothing can fail once the row is made.
  Reserve(rows_, rows_.size() + 1);
  if (NullsInUse()) Reserve(nulls_, nulls_.size() + static_cast<size_t>(cols()));
  // NewOwnRow runs before push_back touches the list, so a failed allocation leaves the row count
  // unchanged. The later resize of the null map stays within the capacity reserved above.
  rows_.push_back(TableRow{NewOwnRow(), 1});
  ++own_rows_;
  if (NullsInUse()) nulls_.resize(nulls_.size() + static_cast<size_t>(cols()), false);
  return rows() - 1;
}

void TableData::Insert(int pos, int count) {
  if (count <= 0) return;
  // A position outside the table is pulled to the nearest end: with 4 rows, -2 inserts at the
  // front and 9 appends.
  pos = std::clamp(pos, 0, rows());
  ListRows();
  std::vector<TableRow> fresh(static_cast<size_t>(count));
  if (NullsInUse()) {
    // Reserved before the rows go in, so that adding their null bits afterwards needs no
    // allocation that could fail and leave the map shorter than the list.
    Reserve(nulls_, nulls_.size() + static_cast<size_t>(count) * static_cast<size_t>(cols()));
  }
  try {
    for (TableRow& row : fresh) row = TableRow{NewOwnRow(), 1};
    rows_.insert(rows_.begin() + pos, fresh.begin(), fresh.end());
  } catch (...) {
    // Rows made before the failure are freed; the table is as it was.
    for (const TableRow& row : fresh) TableFree(row.data);
    throw;
  }
  own_rows_ += count;
  if (NullsInUse()) {
    // Null bits lie row by row, so with 3 columns, inserting 2 rows at row 2 puts 6 clear bits at
    // index 6.
    size_t at = static_cast<size_t>(pos) * static_cast<size_t>(cols());
    nulls_.insert(nulls_.begin() + static_cast<std::ptrdiff_t>(at),
                  static_cast<size_t>(count) * static_cast<size_t>(cols()), false);
  }
}

void TableData::Delete(int pos, int count) {
  if (pos < 0 || count <= 0 || pos >= rows()) return;
  // A count running past the end is cut: deleting 10 rows from row 3 of 5 deletes 2.
  count = std::min(count, rows() - pos);
  ListRows();
  for (int r = pos; r < pos + count; ++r) {
    // The cells must be released before the row's block, since they are read from it. A plain
    // schema skips this step.
    if (!schema_->plain()) FreeRowCells(r);
    const TableRow& row = rows_[static_cast<size_t>(r)];
    if (row.own) --own_rows_;
    FreeRowBlock(row);
  }
  rows_.erase(rows_.begin() + pos, rows_.begin() + pos + count);
  if (NullsInUse()) {
    size_t c = static_cast<size_t>(cols());
    // Deleting every row empties the map, which NullsInUse then reports as not in use; rows added
    // later read as not null.
    nulls_.erase(nulls_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(pos) * c),
                 nulls_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(pos + count) * c));
  }
}

bool TableData::Tidy() {
  // Rows that were merely deleted do not count here: such a table keeps its row list and this
  // returns true.
  if (own_rows_ == 0) return true;
  size_t width = schema_->width();
  size_t bytes = rows_.size() * width;
  // Allocated before anything is freed, so a failure leaves the table as it was.
  auto* block = static_cast<uint8_t*>(TableAlloc(bytes ? bytes : 1));
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Copying the bytes hands the owned pointers over to the new block, so the cells' contents
    // must not be freed here.
    if (width) std::memcpy(block + i * width, rows_[i].data, width);
    FreeRowBlock(rows_[i]);
  }
  if (!InlineBlock()) TableFree(block_);
  block_ = block;
  // rows() has to be read while listed_ is still set and rows_ still filled; after the clear it
  // would give the wrong count.
  rows_in_block_ = rows();
  own_rows_ = 0;
  // The rows are the block's, in order, again.
  rows_.clear();
  listed_ = false;
  return false;
}

void TableData::UseNulls() {
  // A map already in use keeps its marks. For a table without rows the map stays empty and so
  // still counts as unused.
  if (!NullsInUse()) nulls_.assign(static_cast<size_t>(rows()) * static_cast<size_t>(cols()), false);
}

void TableData::MarkNull(int r, int c) { SetNullBit(r, c, true); }

void TableData::SetNullBit(int r, int c, bool value) {
  UseNulls();
  // The bit index is row times columns plus column: row 2, column 1 of 3 columns is bit 7. Both
  // indexes must be in range.
  nulls_[static_cast<size_t>(r) * static_cast<size_t>(cols()) + static_cast<size_t>(c)] = value;
}

bool TableData::IsNull(int r, int c) const {
  if (!NullsInUse()) return false;
  return nulls_[static_cast<size_t>(r) * static_cast<size_t>(cols()) + static_cast<size_t>(c)];
}

TablePropBlock* TableData::Props(int block) {
  if (block < 0 || block > cols()) return nullptr;
  // The whole array is made at once, one block for the table and one per column, which is why
  // block may equal cols().
  if (!props_) props_.reset(new TablePropBlock[static_cast<size_t>(cols()) + 1]);
  return &props_[static_cast<size_t>(block)];
}

const TablePropBlock* TableData::PropsIfAny(int block) const {
  if (!props_ || block < 0 || block > cols()) return nullptr;
  return &props_[static_cast<size_t>(block)];
}

void TableData::ReplaceString(uint8_t* cell, char* text) {
  // The cell takes ownership of text. Callers make the new string before calling, so a failed
  // allocation leaves the old one in place.
  TableFree(LoadPtr<char>(cell));
  StorePtr(cell, text);
}

void TableData::ReplaceBinary(uint8_t* cell, uint8_t* block) {
  TableFree(LoadPtr<uint8_t>(cell));
  StorePtr(cell, block);
}

void TableData::ReplaceTable(uint8_t* cell, table_t* sub) {
  Release(LoadPtr<table_t>(cell));
  StorePtr(cell, sub);
}

table_t* TableData::Clone() const {
  // Every cell is copied over at once: the block need not be zeroed first.
  TablePtr held(New(schema_.Share(), rows(), name_, Cells::kPointersZeroed)->handle());
  TableData* copy = held->body;
  size_t width = schema_->width();
  // The copy is always one contiguous, unlisted block, so an unlisted source is copied in one go
  // and a listed one row by row.
  if (!listed_) {
    if (rows() && width) std::memcpy(copy->block_, block_, static_cast<size_t>(rows()) * width);
  } else {
    for (int r = 0; r < rows() && width; ++r) std::memcpy(copy->Row(r), Row(r), width);
  }
  if (!schema_->plain()) {
    // The copied cells still point at this table's blocks: cleared first, so
    // that a failure part way leaves the copy owning only what it made.
    for (int c : schema_->pointer_cols()) {
      for (int r = 0; r < rows(); ++r) StorePtr<void>(copy->Cell(r, c), nullptr);
    }
    for (int c : schema_->pointer_cols()) {
      const TableColumn& col = column(c);
      for (int r = 0; r < rows(); ++r) {
        const uint8_t* from = Cell(r, c);
        uint8_t* cell = copy->Cell(r, c);
        if (col.type == kColString) {
          const char* s = LoadPtr<char>(from);
          StorePtr(cell, s ? TableStrCopy(s, std::strlen(s)) : nullptr);
        } else if (col.type == kColTable) {
          table_t* sub = LoadPtr<table_t>(from);
          // Sub-tables are cloned recursively rather than shared by reference, so changing one in
          // the copy does not affect the source.
          StorePtr(cell, sub ? sub->body->Clone() : nullptr);
        } else {
          const uint8_t* b = LoadPtr<uint8_t>(from);
          // An absent binary becomes an empty block in the copy, whereas an absent string or
          // sub-table stays null.
          StorePtr(cell, b ? MakeBinary(b + 4, BinaryLength(b)) : MakeBinary(nullptr, 0));
        }
      }
    }
  }
  copy->nulls_ = nulls_;
  if (props_) {
    for (int b = 0; b <= cols(); ++b) copy->Props(b)->CopyFrom(props_[static_cast<size_t>(b)]);
  }
  return held.release();
}

void TableData::MergeProps(TableData* target, const TableData* source) {
  if (const TablePropBlock* p = source->PropsIfAny(0)) target->Props(0)->MergeFrom(*p);
  if (!source->props_) return;
  for (int c = 0; c < source->cols(); ++c) {
    // Column properties follow the name, not the position: if source column 2 is target column 5,
    // block 3 merges into block 6. Properties of a column the target lacks are dropped.
    int k = target->schema().IndexOf(source->column(c).name);
    if (k >= 0) target->Props(k + 1)->MergeFrom(*source->PropsIfAny(c + 1));
  }
}

// For target columns a, b, c and source columns c, x the result is 2, -1. It depends on the two
// schemas alone, so one result serves many row copies.
std::vector<int> MatchColumns(const TableData& target, const TableData& source) {
  std::vector<int> match(static_cast<size_t>(source.cols()));
  for (int j = 0; j < source.cols(); ++j) {
    match[static_cast<size_t>(j)] = target.schema().IndexOf(source.column(j).name);
  }
  return match;
}

void CopyRowMatched(TableData* target, int r, const TableData& source, int s,
                    const std::vector<int>& match) {
  for (int j = 0; j < source.cols(); ++j) {
    int k = match[static_cast<size_t>(j)];
    if (k < 0) continue;
    // A target with a null map takes the source's mark either way, so an old mark can be cleared.
    // Without one, the map is brought in when the source has its own. The mark is copied even if
    // the type check below then skips the cell.
    if (target->NullsInUse()) {
      target->SetNullBit(r, k, source.IsNull(s, j));
    } else if (source.NullsInUse()) {
      target->UseNulls();
      target->SetNullBit(r, k, source.IsNull(s, j));
    }
    const TableColumn& tc = target->column(k);
    const TableColumn& sc = source.column(j);
    uint8_t* to = target->Cell(r, k);
    const uint8_t* from = source.Cell(s, j);
    if (IsPointerType(tc.type) || IsPointerType(sc.type)) {
      // Owned pointers only move between cells of the same kind.
      if (tc.type != sc.type) continue;
      if (tc.type == kColString) {
        const char* str = LoadPtr<char>(from);
        TableData::ReplaceString(to, str ? TableStrCopy(str, std::strlen(str)) : nullptr);
      } else if (tc.type == kColTable) {
        table_t* sub = LoadPtr<table_t>(from);
        TableData::ReplaceTable(to, sub ? sub->body->Clone() : nullptr);
      } else {
        const uint8_t* b = LoadPtr<uint8_t>(from);
        TableData::ReplaceBinary(to, b ? MakeBinary(b + 4, BinaryLength(b)) : MakeBinary(nullptr, 0));
      }
    } else if (sc.size <= tc.size && sc.size) {
      // A source cell wider than the target's is skipped, not cut. memmove permits source and
      // target to be the same cell when both tables are one.
      std::memmove(to, from, sc.size);
    }
  }
}

int CopyRowByName(TableData* target, int r, const TableData& source, int s) {
  CopyRowMatched(target, r, source, s, MatchColumns(*target, source));
  // Counts the source's columns, including those that found no match.
  return source.cols();
}

std::string_view CellText(const TableData& t, int row, int col) {
  const TableColumn& c = t.column(col);
  const uint8_t* cell = t.Cell(row, col);
  if (c.type == kColString) {
    const char* s = LoadPtr<char>(cell);
    return s ? std::string_view(s) : std::string_view();
  }
  if (c.type == kColChar || c.type == kColUChar) {
    const char* s = reinterpret_cast<const char*>(cell);
    // The length is bounded by the cell size, so "600000" filling a 6-byte cell gives 6 characters
    // and "ab" in it gives 2. The view points into the cell, so it must not outlive the cell's
    // contents.
    return std::string_view(s, strnlen(s, c.size));
  }
  return std::string_view();
}

}  // namespace qor_base
