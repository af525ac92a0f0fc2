#include <cstring>

#include "plugin_view/chart_data/answer_cells_internal.h"

namespace qor_chart {

namespace {

constexpr int kString = 7;  // 's'
constexpr int kTable = 8;   // 't'
constexpr int kBinary = 13;  // 'b'

// The cell's bytes and their number; null for a cell without words.
const unsigned char* CellBytes(table_t* table, int row, int col, int* size) {
  *size = 0;
  if (!table || row < 0 || row >= table_rows(table) || col < 0 || col >= table_cols(table)) return nullptr;
  const int type = table_col_type(table, col);
  if (type == kString || type == kTable) return nullptr;
  if (type == kBinary) {
    const void* block = table_get_binary(table, row, col);
    const int length = block ? table_get_binary_len(table, row, col) : 0;
    *size = length > 0 ? length : 0;
    return static_cast<const unsigned char*>(block);
  }
  const void* cell = table_get_buff(table, row, col);
  const int length = cell ? table_col_size(table, col) : 0;
  *size = length > 0 ? length : 0;
  return static_cast<const unsigned char*>(cell);
}

}  // namespace

int CellWordCount(table_t* table, int row, int col) {
  int size = 0;
  return CellBytes(table, row, col, &size) ? size / 4 : 0;
}

int ReadCellWords(table_t* table, int row, int col, int32_t* out, int max) {
  int size = 0;
  const unsigned char* bytes = CellBytes(table, row, col, &size);
  if (!bytes || max <= 0) return 0;
  const int n = size / 4 < max ? size / 4 : max;
  // Cells hold the host's own words (the buffer's order is undone on reading).
  std::memcpy(out, bytes, static_cast<size_t>(n) * 4);
  return n;
}

}  // namespace qor_chart
