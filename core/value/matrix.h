// qor_value::Matrix, the two-dimensional matrix of Value cells that a matrix
// Value owns. A matrix stores its own cells (MT_Dense), presents a table of
// the table type as cells (MT_Table), or is a sub-matrix (MT_Ref): a
// selection of rows and columns of another matrix, by ranges or index lists,
// that reads through to it. Sub-matrices copy nothing when made; a cell about
// to change in a parent is first copied into every child that selects it and
// has not written it itself, so each side keeps seeing what it saw (copy on
// write). Copying a matrix Value makes a full sub-matrix.
//
// Ownership: CreateSubMatrix, Clone and CloneTable return new objects that the
// caller owns (CloneTable's with table_destory). A sub-matrix is registered
// with its parent until either ends; a parent destroyed first hands each
// child what it needs to go on showing the same values (OnDestroyParent).
//
// Failures throw cmd_system::RuntimeError: "矩阵越界" (a cell outside the
// counts), "矩阵的RANGE越界" (a bad range or index list), "矩阵不支持的类型"
// (not defined for the kind), "矩阵不支持的操作" (a cell type and a Value
// that do not fit, binary cells, names on a dense matrix), "错误的矩阵操作"
// (a table that cannot be made), "矩阵中查无此列:<name>"; std::bad_alloc when
// memory runs out. A failed GetAt or SetAt leaves the matrix as it was.
//
// Threads: a matrix and every matrix linked to it as parent or child belong
// to one thread at a time; a write to any of them may change its children.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/table/table.h"
#include "core/value/value.h"
#include "qor_core_export.h"

namespace qor_value {

class QOR_CORE_API Matrix {
 public:
  enum Kind : int32_t { MT_Dense = 0, MT_Table = 1, MT_Ref = 2 };
  // "To the end" as the last index of a range, and "no index" as a result.
  static constexpr uint32_t kOpenEnd = 0xFFFFFFFFu;
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

  // Indexes first, first + step, ... up to last (kOpenEnd: the last one there is).
  struct Range {
    uint32_t first;
    int32_t step;
    uint32_t last;
  };

  // The selection of a sub-matrix. Own cells are keyed (column, row).
  struct RefData {
    Matrix* parent = nullptr;
    bool rows_are_list = false;
    bool columns_are_list = false;
    std::vector<uint32_t> row_list;
    Range row_range{0, 0, 0};
    std::vector<uint32_t> column_list;
    Range column_range{0, 0, 0};
    std::map<std::pair<uint32_t, uint32_t>, Value> own_cells;
  };

  // A dense matrix of null cells.
  Matrix(uint32_t rows, uint32_t columns);
  // A matrix over a table (null: no rows, no columns), destroying it at the
  // end when own is true.
  Matrix(table_t* table, bool own);
  ~Matrix();
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;

  Kind GetKind() const { return kind_; }
  uint32_t RowNum() const;
  uint32_t ColumnNum() const;
  uint32_t Size() const { return RowNum() * ColumnNum(); }
  bool CheckBorder(uint32_t row, uint32_t column) const { return row < RowNum() && column < ColumnNum(); }

  // A copy of the cell (a matrix cell gives a full sub-matrix). By name: a
  // table column, or the column of a sub-matrix whose root is a table.
  Value GetAt(uint32_t row, uint32_t column) const;
  Value GetAt(uint32_t row, const std::string& column) const;
  // Writes the cell: a dense cell is assigned, a table cell written by its
  // column type, a sub-matrix keeps the Value as its own cell (its parent is
  // not changed). Children that select the cell are given its old value
  // first. The Value may be changed by the write as by its accessors.
  void SetAt(uint32_t row, uint32_t column, const Value& value);
  void SetAt(uint32_t row, const std::string& column, const Value& value);

  // Sub-matrices of this matrix. Index lists must lie inside the counts;
  // ranges are normalised against the count (kOpenEnd is the last index; a
  // count of 0 gives an empty selection, unless first is not 0); a step of 0,
  // or a step that runs away from last, is refused. Column names are looked
  // up in the root table.
  Matrix* CreateSubMatrix(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& columns);
  Matrix* CreateSubMatrix(uint32_t first_row, uint32_t first_column, uint32_t last_row,
                          uint32_t last_column);
  Matrix* CreateSubMatrix(const Range& rows, const Range& columns);
  Matrix* CreateSubMatrix(const Range& rows, const std::vector<uint32_t>& columns);
  Matrix* CreateSubMatrix(const std::vector<uint32_t>& rows, const Range& columns);
  Matrix* CreateSubMatrix(const Range& rows, const std::vector<std::string>& columns);
  Matrix* CreateSubMatrix(const std::vector<uint32_t>& rows, const std::vector<std::string>& columns);

  // The local index of a column of the root table; "矩阵中查无此列:<name>"
  // when the root lacks it or this matrix does not select it.
  uint32_t ColumnNameToIndex(const char* name) const;

  // An independent matrix with this one's cells, sharing nothing with any
  // other: an owning table matrix (nested tables copied) when the root is a
  // table, else dense, a matrix cell copied the same way; null when matrices
  // nest in cells deeper than 100 levels or a table cannot be copied.
  Matrix* Clone() const;
  // A new table with this matrix's cells, for a table root: the root's own
  // column declarations for the columns selected, the root's name. Null for
  // a dense root or no table.
  table_t* CloneTable() const;

  // Called by SetAt before a cell changes: each child that selects the cell
  // and has no own cell there takes its current value.
  void NotifySubMarixValueChange(uint32_t row, uint32_t column);
  // Called by a parent's destructor on each child: the child detaches and
  // becomes independent, keeping every value it showed.
  void OnDestroyParent();

  // The root of a sub-matrix (the first matrix up the parents that is no
  // sub-matrix, or a detached one); the matrix itself otherwise.
  static const Matrix* GetTopMatrix(const Matrix* matrix);
  // The root's index of a local row or column, through every level;
  // kNoIndex past a list, for a step of 0, and for a matrix that is no
  // sub-matrix.
  uint32_t RowLocalToRoot(uint32_t row) const;
  uint32_t ColumnLocalToRoot(uint32_t column) const;
  // The table of an MT_Table matrix, else null.
  table_t* GetTable() const;
  // Turns a sub-matrix whose root is a table into an owning table matrix of
  // its own, with its own cells, and detaches it; nothing for any other.
  void RemoveFromParent();

 private:
  struct Dense {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<Value> cells;  // row-major
  };

  // A sub-matrix of parent; registers with it.
  Matrix(Matrix* parent, RefData* ref);

  Matrix* MakeSub(RefData* ref);
  RefData* NewRef(const Range* rows, const std::vector<uint32_t>* row_list, const Range* columns,
                  const std::vector<uint32_t>* column_list);
  Range Normalise(Range range, uint32_t count) const;
  void CheckList(const std::vector<uint32_t>& list, uint32_t count) const;
  std::vector<uint32_t> NamesToIndexes(const std::vector<std::string>& names) const;

  // A root column index mapped down to this matrix; kNoIndex when a level
  // does not select it. "矩阵不支持的操作" when the root is no table,
  // "矩阵中查无此列:<name>" when the root lacks the name.
  uint32_t LocalColumnOf(const char* name) const;
  bool IsFullRef() const;
  void AddChildMatrix(Matrix* child);
  void RemoveChildMatrix(Matrix* child);
  // The parent's index of a local row or column of a sub-matrix.
  uint32_t ParentRow(uint32_t row) const;
  uint32_t ParentColumn(uint32_t column) const;
  // Every local row (column) that selects the parent's row (column).
  std::vector<uint32_t> LocalRowsOf(uint32_t parent_row) const;
  std::vector<uint32_t> LocalColumnsOf(uint32_t parent_column) const;
  // The child's selections composed with this sub-matrix's, over its parent.
  void ComposeOver(RefData* child) const;
  // Frees what the matrix holds and leaves it an empty dense matrix.
  void ReleaseData();

  table_t* SerializerSelfDataToTable() const;

  Value ReadCell(uint32_t row, uint32_t column) const;
  void WriteCell(uint32_t row, uint32_t column, const Value& value);

  std::vector<Matrix*> children_;
  Kind kind_ = MT_Dense;
  union {
    Dense* dense;
    table_t* table;
    RefData* ref;
  } data_{};
  bool owns_table_ = false;

  friend struct MatrixTestPeer;
};

}  // namespace qor_value
