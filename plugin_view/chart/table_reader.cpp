/*
 * Turns bound names into column numbers once, then picks the table call for each cell from the
 * column's stored type. BindColumns must run before any cell is read, since the getters find their
 * column through GetColumn and answer zero or empty text when it gives -1. The getters check the
 * column but not the row, so callers keep rows below GetRows.
 */
#include "plugin_view/chart/table_reader.h"

#include <cstring>

#include "base/time/fixed_point.h"

namespace qor_chart {

namespace {

// Column type codes of the table type (the index of the type letter).
constexpr int kFixedText = 1;  // 'c'
constexpr int kFloat = 5;      // 'f'
constexpr int kDouble = 6;     // 'd'
constexpr int kString = 7;     // 's'
constexpr int kPrice = 15;     // 'p'
constexpr int kVolume = 16;    // 'v'

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

TableReader::TableReader(table_t* table) : table_(table) {
  const char* schema = table ? table_schema(table) : nullptr;
  // Copied only when present, as a std::string cannot be built from a null pointer.
  if (schema) schema_ = schema;
}

int TableReader::GetRows() const { return table_ ? table_rows(table_) : 0; }

bool TableReader::BindColumns(const char* const names[], int count) {
  names_.clear();
  columns_.clear();
  bool all = true;
  for (int i = 0; i < count; ++i) {
    const int column = table_ && names[i] ? table_col_index(table_, names[i]) : -1;
    // A missing or null name still takes a slot, so later names keep their positions: if the
    // second of three is missing, the third is still read at index 2.
    names_.push_back(names[i]);
    columns_.push_back(column);
    if (column == -1) all = false;
  }
  return all;
}

// The answer -1 covers both a position outside the list and a bound name without a column, so the
// getters need a single test.
int TableReader::GetColumn(int index) const {
  return index >= 0 && static_cast<size_t>(index) < columns_.size() ? columns_[static_cast<size_t>(index)]
                                                                    : -1;
}

float TableReader::GetFloat(int index, int row) const {
  const int column = GetColumn(index);
  if (!table_ || column < 0) return 0.0f;
  switch (table_col_type(table_, column)) {
    case kDouble: return static_cast<float>(table_get_double(table_, row, column));
    case kPrice:
      // The 64-bit cell holds an encoded number, not a plain integer; PFloat decodes prices and
      // VFloat volumes before the narrowing to float.
      return static_cast<float>(
          PFloat(static_cast<uint64_t>(table_get_int64(table_, row, column))).GetValue());
    case kVolume:
      return static_cast<float>(
          VFloat(static_cast<uint64_t>(table_get_int64(table_, row, column))).GetValue());
    default: return table_get_float(table_, row, column);
  }
}

double TableReader::GetDouble(int index, int row) const {
  const int column = GetColumn(index);
  if (!table_ || column < 0) return 0.0;
  switch (table_col_type(table_, column)) {
    case kFloat: return table_get_float(table_, row, column);
    case kPrice: return PFloat(static_cast<uint64_t>(table_get_int64(table_, row, column))).GetValue();
    case kVolume: return VFloat(static_cast<uint64_t>(table_get_int64(table_, row, column))).GetValue();
    default: return table_get_double(table_, row, column);
  }
}

std::string TableReader::GetString(int index, int row) const {
  const int column = GetColumn(index);
  if (!table_ || column < 0) return {};
  std::string text;
  switch (table_col_type(table_, column)) {
    case kFixedText: {
      const char* cell = static_cast<const char*>(table_get_buff(table_, row, column));
      const int size = table_col_size(table_, column);
      // A text that fills its cell has no zero byte, so the search for one stops at the column
      // size.
      if (cell && size > 0) text.assign(cell, strnlen(cell, static_cast<size_t>(size)));
      break;
    }
    case kString: {
      const char* cell = table_get_str(table_, row, column);
      if (cell) text = cell;
      break;
    }
    default: return {};
  }
  // Only the end is trimmed; leading blanks stay part of the text.
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  text.resize(end);
  return text;
}

}  // namespace qor_chart
