// Parsed schema text of a table: columns, their cells and the row layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor_base {

enum TableColumnType : uint32_t {
  kColNone = 0,
  kColChar = 1,
  kColShort = 2,
  kColInt = 3,
  kColInt64 = 4,
  kColFloat = 5,
  kColDouble = 6,
  kColString = 7,
  kColTable = 8,
  kColUChar = 9,
  kColUShort = 10,
  kColUInt = 11,
  kColUInt64 = 12,
  kColBinary = 13,
  kColTime = 14,
  kColPFloat = 15,
  kColVFloat = 16,
};

// The type letters, indexed by type code.
extern const char kTypeLetters[];

// The size of one element of a type code.
int32_t TypeElementSize(uint32_t type);

inline bool IsPointerType(uint32_t type) {
  return type == kColString || type == kColTable || type == kColBinary;
}

struct TableColumn {
  std::string name;  // quotes removed
  uint32_t type = 0;
  int32_t elem_size = 0;
  uint32_t count = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
  // The column's piece of the schema text without its key mark, and where its
  // name (as written, before the last ':') lies in the whole text.
  std::string piece;
  size_t name_begin = 0;
  size_t name_end = 0;
};

class TableSchema {
 public:
  // Fills this schema from the text. Never fails: a text whose cell sizes or
  // row width do not fit 32 bits parses as a schema that is not valid().
  void Parse(std::string_view text);

  const std::string& text() const { return text_; }
  const std::string& prefix() const { return prefix_; }
  int cols() const { return static_cast<int>(columns_.size()); }
  uint32_t width() const { return width_; }
  bool plain() const { return plain_; }
  int32_t key_col() const { return key_col_; }
  int32_t key_order() const { return key_order_; }
  bool valid() const { return valid_; }
  // Bytes a row needs at least in a buffer: fixed cells, and a length word for each
  // text, table and binary cell.
  uint64_t min_coded_row() const { return min_coded_row_; }

  // The descriptor at the index; an empty one for an index out of range.
  const TableColumn& GetColumn(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= columns_.size()) return Empty();
    return columns_[static_cast<size_t>(index)];
  }
  // The text, table and binary columns, in order.
  const std::vector<int>& pointer_cols() const { return pointer_cols_; }
  int32_t IndexOf(std::string_view name) const;

 private:
  friend struct SchemaRefs;
  void AddColumn(std::string_view piece, size_t piece_begin);
  static const TableColumn& Empty();

  std::string text_;
  std::string prefix_;
  std::vector<TableColumn> columns_;
  std::vector<int> pointer_cols_;
  std::unordered_map<std::string, int32_t> names_;
  uint32_t width_ = 0;
  bool plain_ = true;
  int32_t key_col_ = -1;
  int32_t key_order_ = 0;
  bool valid_ = true;
  uint64_t min_coded_row_ = 0;
  // References the schema pool counts: tables and per-thread caches. On a
  // line of its own: tables freed on one thread write it while another
  // reads the schema for the tables it makes.
  alignas(64) mutable std::atomic<int32_t> refs_{0};
};

}  // namespace qor_base
