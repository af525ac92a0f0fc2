// Row copies of the kept table, and the key order of number-keyed tables.
#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "feedhub/resptable/response_table_internal.h"

namespace feedhub {

namespace {

// Changes the rows of the kept table: replaces it, overwrites, appends, inserts and deletes rows,
// and sorts them by number key. Cell copies go through CopyCells, which pairs columns by position.
// Nothing here updates the index, so callers must bring it up to date after rows move. Adopt sorts
// only if the number index flag and key column are already set.
constexpr int kTypeString = 7, kTypeTable = 8, kTypeBinary = 13;

bool MarksNullCells(table_t* table) {
  for (int r = 0; r < table_rows(table); ++r)
    for (int c = 0; c < table_cols(table); ++c)
      if (table_col_isnull(table, r, c)) return true;
  return false;
}

// A row copy matches columns by name.
bool NamesAreUnique(table_t* table) {
  for (int c = 0; c < table_cols(table); ++c)
    if (table_col_index(table, table_col_name(table, c)) != c) return false;
  return true;
}

}  // namespace

// Two plain-data tables copy a row as one block, cut to the narrower width; other tables go cell
// by cell.
void CResponseTable::CopyCells(table_t* target, int row, table_t* source, int source_row) {
  if (table_is_pod(source) && table_is_pod(target)) {
    void* to = table_get_buff(target, row, 0);
    const void* from = table_get_buff(source, source_row, 0);
    int width = std::min(table_width(target), table_width(source));
    if (to && from && width > 0) std::memcpy(to, from, static_cast<size_t>(width));
    return;
  }
  const int cols = std::min(table_cols(target), table_cols(source));
  for (int c = 0; c < cols; ++c) {
    switch (table_col_type(source, c)) {
      case kTypeString: table_set_str(target, row, c, table_get_str(source, source_row, c), 1); break;
      case kTypeTable:
        // Nested tables live in the child response tables.
        table_set_table_raw(target, row, c, nullptr);
        break;
      case kTypeBinary:
        if (const void* bytes = table_get_binary(source, source_row, c)) {
          // A missing source block clears one already in the target, which matters when a filled
          // row is overwritten.
          table_set_binary(target, row, c, table_get_binary_len(source, source_row, c), bytes, 1);
        } else if (table_get_binary(target, row, c)) {
          table_set_binary(target, row, c, 0, nullptr, 1);
        }
        break;
      default: {
        void* to = table_get_buff(target, row, c);
        const void* from = table_get_buff(source, source_row, c);
        int size = std::min(table_col_size(target, c), table_col_size(source, c));
        if (to && from && size > 0) std::memcpy(to, from, static_cast<size_t>(size));
      }
    }
  }
}

void CResponseTable::Adopt(table_t** table) {
  if (kept_) table_destory(kept_);
  kept_ = *table;
  *table = nullptr;
  // Ownership has moved before the sort, so the table is not lost if sorting throws.
  if (has_number_index_) SortKeptRows();
}

// Keys 30, 10, 20, 10 give the order 1, 3, 2, 0; rows with equal keys keep their sequence.
void CResponseTable::SortKeptRows() {
  const int rows = kept_ ? table_rows(kept_) : 0;
  std::vector<int64_t> keys(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) keys[static_cast<size_t>(r)] = NumberKeyOfCell(kept_, r, key_column_);
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::vector<int> order(static_cast<size_t>(rows));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
    return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
  });
  if (MarksNullCells(kept_) && NamesAreUnique(kept_)) {
    // The table's own row copy carries each row's null marks with it.
    table_t* copy = table_clone(kept_);
    if (!copy) throw std::bad_alloc();
    for (int r = 0; r < rows; ++r) table_fill(kept_, r, copy, order[static_cast<size_t>(r)]);
    table_destory(copy);
    return;
  }
  // The rows' bytes move, and with them the texts, blocks and tables their
  // cells own.
  const size_t width = static_cast<size_t>(table_width(kept_));
  if (width == 0) return;
  std::vector<unsigned char> bytes(width * static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r)
    std::memcpy(&bytes[width * static_cast<size_t>(r)], table_get_buff(kept_, r, 0), width);
  // Each old row lands in exactly one new place, so every pointer in the cells still has one
  // owner.
  for (int r = 0; r < rows; ++r)
    std::memcpy(table_get_buff(kept_, r, 0),
                &bytes[width * static_cast<size_t>(order[static_cast<size_t>(r)])], width);
}

void CResponseTable::OverwriteRow(int row, table_t* source, int source_row) {
  CopyCells(kept_, row, source, source_row);
}

int CResponseTable::AppendAll(table_t* source) { return AppendRows(source, 0, table_rows(source)); }

// A result of 0 can also be the first row of an empty table; check count to tell the two apart.
int CResponseTable::AppendRows(table_t* source, int first, int count) {
  int last = 0;
  for (int i = 0; i < count; ++i) {
    last = table_append(kept_);
    CopyCells(kept_, last, source, first + i);
  }
  return last;
}

// With at = 5 and source rows 2 and 7, these become kept rows 5 and 6. In a number-keyed table the
// caller must choose at and the order so that keys stay sorted.
void CResponseTable::InsertRows(int at, table_t* source, const std::vector<int>& source_rows) {
  if (source_rows.empty()) return;
  table_insert(kept_, at, static_cast<int>(source_rows.size()));
  for (size_t j = 0; j < source_rows.size(); ++j)
    CopyCells(kept_, at + static_cast<int>(j), source, source_rows[j]);
}

// Later rows move up, so index entries from first on no longer fit.
void CResponseTable::DeleteRows(int first, int count) { table_delete(kept_, first, count); }

}  // namespace feedhub
