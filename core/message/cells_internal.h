// Pointer cells of tables that came from outside. The table type hands out
// the pointer of a text cell and of a table cell alike, whatever the getter,
// so a peer that puts a text where a table belongs (or the reverse) would
// have its bytes read as the other kind: these read a cell only when its
// column has the kind asked for, else give null.
#pragma once

#include "base/table/table.h"

namespace core_message {

inline const char* TextCell(table_t* table, int row, int column) {
  return table_col_type(table, column) == 7 ? table_get_str(table, row, column) : nullptr;
}

inline table_t* TableCell(table_t* table, int row, int column) {
  return table_col_type(table, column) == 8 ? table_get_table(table, row, column) : nullptr;
}

}  // namespace core_message
