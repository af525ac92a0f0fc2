// The table body behind a table_t handle: rows of cells, null marks, properties.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/table/props_internal.h"
#include "base/table/schema_internal.h"
#include "base/table/schema_pool_internal.h"
#include "base/table/table.h"

namespace qor_base {
class TableData;
}

struct table_t {
  qor_base::TableData* body;
};

namespace qor_base {

#pragma pack(push, 1)
struct TableRow {
  uint8_t* data;
  uint8_t own;  // 1: a block of its own; 0: inside the cell block
};
#pragma pack(pop)

// Pointer cells hold the pointer at their start; cells are not aligned.
template <typename T>
inline T* LoadPtr(const uint8_t* cell) {
  T* p;
  std::memcpy(&p, cell, sizeof p);
  return p;
}
template <typename T>
inline void StorePtr(uint8_t* cell, T* p) {
  std::memcpy(cell, &p, sizeof p);
}

// A binary block: u32 byte length, the bytes, and one NUL.
uint8_t* MakeBinary(const void* bytes, uint32_t length);
inline uint32_t BinaryLength(const uint8_t* block) {
  uint32_t n;
  std::memcpy(&n, block, 4);
  return n;
}

class TableData {
 public:
  // What a new table's cells hold: zeros, or (for a reader that writes every
  // fixed cell itself) zeros in the text, table and binary cells only.
  enum class Cells { kZeroed, kPointersZeroed };

  // Null when the schema text cannot make rows (cell sizes beyond 32 bits).
  static table_t* Create(std::string_view schema, int rows, std::string_view name);
  static table_t* Create(SchemaRef schema, int rows, std::string_view name, Cells cells = Cells::kZeroed);
  static TableData* Of(table_t* t) { return t->body; }
  // Drops one reference; the last one destroys the table.
  static void Release(table_t* t);

  table_t* handle() { return &handle_; }
  void AddRef() { ++refs_; }

  const TableSchema& schema() const { return *schema_; }
  // Columns may change names, never their layout.
  void set_schema(SchemaRef schema) { schema_ = std::move(schema); }
  const std::string& name() const { return name_; }
  int rows() const { return listed_ ? static_cast<int>(rows_.size()) : rows_in_block_; }
  int cols() const { return schema_->cols(); }
  const TableColumn& column(int c) const { return schema_->GetColumn(c); }

  bool InRange(int r, int c) const { return r >= 0 && c >= 0 && r < rows() && c < cols(); }
  uint8_t* Row(int r) {
    return listed_ ? rows_[static_cast<size_t>(r)].data
                   : block_ + static_cast<size_t>(r) * schema_->width();
  }
  const uint8_t* Row(int r) const {
    return listed_ ? rows_[static_cast<size_t>(r)].data
                   : block_ + static_cast<size_t>(r) * schema_->width();
  }
  uint8_t* Cell(int r, int c) { return Row(r) + column(c).offset; }
  const uint8_t* Cell(int r, int c) const { return Row(r) + column(c).offset; }
  // The rows in order, width() bytes apart from the first, when they lie so
  // in the cell block (no row inserted, appended or deleted since the block
  // was made or tidied); null otherwise, and then RowArray lists them. Column
  // loops use these rather than Row, so that they do not reload the row
  // array on every cell.
  const uint8_t* RowBlock() const { return listed_ ? nullptr : block_; }
  uint8_t* RowBlock() { return listed_ ? nullptr : block_; }
  const TableRow* RowArray() const { return rows_.data(); }

  int Append();
  void Insert(int pos, int count);
  void Delete(int pos, int count);
  // True when no row had a block of its own.
  bool Tidy();
  bool IsTidy() const { return own_rows_ == 0; }

  bool NullsInUse() const { return !nulls_.empty(); }
  void MarkNull(int r, int c);
  bool IsNull(int r, int c) const;
  void SetNullBit(int r, int c, bool value);
  // Brings the null map into use: rows x cols clear bits.
  void UseNulls();

  // Block 0 is the table's, block c + 1 column c's. Made on first use.
  TablePropBlock* Props(int block);
  const TablePropBlock* PropsIfAny(int block) const;
  bool HasProps() const { return props_ != nullptr; }

  // Replace a pointer cell's content, freeing or releasing what it held.
  static void ReplaceString(uint8_t* cell, char* text);
  static void ReplaceBinary(uint8_t* cell, uint8_t* block);
  static void ReplaceTable(uint8_t* cell, table_t* sub);

  // A deep copy; an allocation failure propagates and leaves nothing behind.
  table_t* Clone() const;
  static void MergeProps(TableData* target, const TableData* source);

  ~TableData();

 private:
  // Where the first cell block starts after the head, aligned as the hook aligns.
  static constexpr size_t HeadBytes() { return (sizeof(TableData) + 15) / 16 * 16; }
  static TableData* New(SchemaRef schema, int rows, std::string_view name, Cells cells);
  TableData(SchemaRef schema, int rows, std::string_view name, Cells cells, uint8_t* block);
  // The cell block shares the head's allocation until Tidy replaces it.
  bool InlineBlock() const {
    return block_ == reinterpret_cast<const uint8_t*>(this) + HeadBytes();
  }
  uint8_t* NewOwnRow();
  // Lists the rows in rows_ before the first change of their order or count.
  void ListRows();
  void FreeRowCells(int r);
  void FreeRowBlock(const TableRow& row);

  table_t handle_;
  uint8_t* block_ = nullptr;
  int32_t rows_in_block_ = 0;
  // Until listed_, the rows are the rows_in_block_ rows of block_ in order
  // and rows_ is empty: a table read or made whole needs no row list.
  bool listed_ = false;
  std::vector<TableRow> rows_;
  SchemaRef schema_;
  std::string name_;
  int32_t refs_ = 1;
  int32_t own_rows_ = 0;
  std::vector<bool> nulls_;
  std::unique_ptr<TablePropBlock[]> props_;
};

// Holds the one reference of a table while it is being made, so that an
// allocation failure part way (std::bad_alloc) releases what was made.
struct TableReleaser {
  void operator()(table_t* t) const { TableData::Release(t); }
};
using TablePtr = std::unique_ptr<table_t, TableReleaser>;

// For each source column, the index of the target column of the same name, -1 when none.
std::vector<int> MatchColumns(const TableData& target, const TableData& source);
// Copies source row s into target row r column by column name.
void CopyRowMatched(TableData* target, int r, const TableData& source, int s,
                    const std::vector<int>& match);
int CopyRowByName(TableData* target, int r, const TableData& source, int s);

// The text of a cell: a string cell's string (absent: empty), a fixed text
// cell's bytes up to its first NUL (a full cell has none), nothing for others.
std::string_view CellText(const TableData& t, int row, int col);

}  // namespace qor_base
