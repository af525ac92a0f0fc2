// What the matrix files share: the selections of sub-matrices and the cells
// of tables read and written as Values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "core/value/matrix.h"
#include "core/value/value.h"

namespace qor_value {

[[noreturn]] void MatrixFail(const char* message);

// A selection of a sub-matrix (rows or columns): a list, or a range.
struct Selection {
  bool is_list;
  const std::vector<uint32_t>& list;
  const Matrix::Range& range;

  uint32_t Count() const;
  // The parent's index of local index i; Matrix::kNoIndex past a list's end
  // or for a step of 0.
  uint32_t Map(uint32_t i) const;
  // Every local index that maps to the parent's index p.
  std::vector<uint32_t> Find(uint32_t p) const;
  // A list 0, 1, 2, ..., a range from 0 by 1, or an empty range.
  bool IsIdentity() const;
};

// A table cell as a Value, by the column's type letter; "矩阵不支持的操作"
// for binary cells and unknown types.
Value ReadTableCell(table_t* table, uint32_t row, uint32_t column);
// A Value into a table cell by the column's type; "矩阵不支持的操作" for a
// pair that does not fit (an object Value writes nothing and is no error).
void WriteTableCell(table_t* table, uint32_t row, uint32_t column, const Value& value);
// The cell of one table into a cell of the same type in another, bytes,
// text, nested table or block, with its null mark.
void CopyTableCell(table_t* target, uint32_t target_row, uint32_t target_column, table_t* source,
                   uint32_t source_row, uint32_t source_column);
// The declaration of column `index` in a schema text, as written there
// without a key mark ("code:6c", "'a;b':s"); empty when there is none.
std::string ColumnDeclaration(const char* schema, uint32_t index);

}  // namespace qor_value
