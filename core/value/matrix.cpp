// Matrix construction, destruction, counts and cell access.
#include "core/value/matrix.h"

#include <algorithm>

#include "core/value/matrix_internal.h"

namespace qor_value {

namespace {

Selection Rows(const Matrix::RefData& r) { return Selection{r.rows_are_list, r.row_list, r.row_range}; }
Selection Columns(const Matrix::RefData& r) {
  return Selection{r.columns_are_list, r.column_list, r.column_range};
}

}  // namespace

void MatrixFail(const char* message) { throw cmd_system::RuntimeError(message); }

// Works in 64 bits so that last - first can be negative. Indexes 2 to 9 by 3 give 7 / 3 + 1 = 3
// (2, 5, 8); 5 down to 1 by -2 gives -4 / -2 + 1 = 3 (5, 3, 1). A step of 0 selects nothing.
uint32_t Selection::Count() const {
  if (is_list) return static_cast<uint32_t>(list.size());
  if (range.step == 0) return 0;
  const int64_t n = (int64_t{range.last} - int64_t{range.first}) / range.step + 1;
  return n < 0 ? 0 : static_cast<uint32_t>(n);
}

// Only a list is checked for its end. A range maps any i, so a caller must keep i below Count().
uint32_t Selection::Map(uint32_t i) const {
  if (is_list) return i < list.size() ? list[i] : Matrix::kNoIndex;
  if (range.step == 0) return Matrix::kNoIndex;
  return static_cast<uint32_t>(int64_t{range.first} + int64_t{i} * range.step);
}

// A list may name an index more than once, so {4, 1, 4} gives 0 and 2 for p = 4. A range gives one
// position at most.
std::vector<uint32_t> Selection::Find(uint32_t p) const {
  std::vector<uint32_t> out;
  if (is_list) {
    for (size_t k = 0; k < list.size(); ++k)
      if (list[k] == p) out.push_back(static_cast<uint32_t>(k));
    return out;
  }
  if (range.step == 0) return out;
  const int64_t d = int64_t{p} - int64_t{range.first};
  // A remainder means p lies between two steps. From 8 by -2, p = 4 gives d = -4 and k = 2, while
  // p = 5 leaves a remainder; p = 10 passes here but gives k = -1 and is refused below.
  if (d % range.step != 0) return out;
  const int64_t k = d / range.step;
  if (k >= 0 && k < Count()) out.push_back(static_cast<uint32_t>(k));
  return out;
}

// Looks at order only, not length: the list {0, 1} passes over a parent of five rows as well.
// IsFullRef therefore compares the counts too.
bool Selection::IsIdentity() const {
  if (!is_list) return range.step == 0 || (range.first == 0 && range.step == 1);
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k] != k) return false;
  return true;
}

Matrix::Matrix(uint32_t rows, uint32_t columns) : kind_(MT_Dense) {
  // Widened before multiplying, since 65536 by 65536 would wrap to 0 in 32 bits.
  data_.dense = new Dense{rows, columns, std::vector<Value>(size_t{rows} * columns)};
}

Matrix::Matrix(table_t* table, bool own) : kind_(MT_Table), owns_table_(own) { data_.table = table; }

Matrix::Matrix(Matrix* parent, RefData* ref) : kind_(MT_Ref) {
  // Must be set before AddChildMatrix, which writes the parent into it. The matrix owns ref from
  // here on and deletes it in ReleaseData.
  data_.ref = ref;
  parent->AddChildMatrix(this);
}

Matrix::~Matrix() {
  // Takes the front each time because a leaving child changes children_, which would break an
  // iterator. This runs before ReleaseData, as the children may still need this matrix's cells.
  while (!children_.empty()) {
    Matrix* child = children_.front();
    child->OnDestroyParent();
    // A child always leaves; never loop on one that did not.
    if (!children_.empty() && children_.front() == child) RemoveChildMatrix(child);
  }
  ReleaseData();
}

void Matrix::ReleaseData() {
  switch (kind_) {
    case MT_Dense: delete data_.dense; break;
    case MT_Table:
      if (owns_table_ && data_.table) table_destory(data_.table);
      break;
    case MT_Ref:
      // Unregister first: RemoveChildMatrix still writes to data_.ref, which the next line
      // deletes.
      if (data_.ref->parent) data_.ref->parent->RemoveChildMatrix(this);
      delete data_.ref;
      break;
  }
  // A second call then deletes only a null pointer, and the counts read as 0.
  kind_ = MT_Dense;
  data_.dense = nullptr;
  owns_table_ = false;
}

void Matrix::AddChildMatrix(Matrix* child) {
  children_.push_back(child);
  child->data_.ref->parent = this;
}

void Matrix::RemoveChildMatrix(Matrix* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->data_.ref->parent = nullptr;
}

uint32_t Matrix::RowNum() const {
  switch (kind_) {
    case MT_Dense: return data_.dense ? data_.dense->rows : 0;
    case MT_Table: return data_.table ? static_cast<uint32_t>(table_rows(data_.table)) : 0;
    case MT_Ref: return Rows(*data_.ref).Count();
  }
  MatrixFail("矩阵不支持的类型");
}

uint32_t Matrix::ColumnNum() const {
  switch (kind_) {
    case MT_Dense: return data_.dense ? data_.dense->columns : 0;
    case MT_Table: return data_.table ? static_cast<uint32_t>(table_cols(data_.table)) : 0;
    case MT_Ref: return Columns(*data_.ref).Count();
  }
  MatrixFail("矩阵不支持的类型");
}

uint32_t Matrix::ParentRow(uint32_t row) const { return Rows(*data_.ref).Map(row); }
uint32_t Matrix::ParentColumn(uint32_t column) const { return Columns(*data_.ref).Map(column); }
std::vector<uint32_t> Matrix::LocalRowsOf(uint32_t parent_row) const {
  return Rows(*data_.ref).Find(parent_row);
}
std::vector<uint32_t> Matrix::LocalColumnsOf(uint32_t parent_column) const {
  return Columns(*data_.ref).Find(parent_column);
}

Value Matrix::GetAt(uint32_t row, uint32_t column) const {
  if (!CheckBorder(row, column)) MatrixFail("矩阵越界");
  switch (kind_) {
    case MT_Dense: return data_.dense->cells[column + size_t{row} * data_.dense->columns];
    case MT_Table: return ReadTableCell(data_.table, row, column);
    case MT_Ref: {
      // Own cells win over the parent, whether written here or saved before the parent changed.
      // Otherwise the read climbs one level per call, each checking its own borders, until an own
      // cell or the root answers.
      auto own = data_.ref->own_cells.find({column, row});
      if (own != data_.ref->own_cells.end()) return own->second;
      if (!data_.ref->parent) MatrixFail("矩阵不支持的类型");
      return data_.ref->parent->GetAt(ParentRow(row), ParentColumn(column));
    }
  }
  MatrixFail("矩阵不支持的类型");
}

Value Matrix::GetAt(uint32_t row, const std::string& column) const {
  switch (kind_) {
    case MT_Table:
      // With no table, -1 becomes 0xFFFFFFFF, which no column count exceeds, so GetAt fails with
      // its border error.
      return GetAt(
          row, static_cast<uint32_t>(data_.table ? table_col_index(data_.table, column.c_str()) : -1));
    case MT_Ref: return GetAt(row, LocalColumnOf(column.c_str()));
    default: MatrixFail("矩阵不支持的类型");
  }
}

void Matrix::SetAt(uint32_t row, uint32_t column, const Value& value) {
  if (!CheckBorder(row, column)) MatrixFail("矩阵越界");
  // Comes after the border check, so a refused index touches no child, and before the write, while
  // the children can still read the old value.
  NotifySubMarixValueChange(row, column);
  switch (kind_) {
    case MT_Dense: data_.dense->cells[column + size_t{row} * data_.dense->columns] = value; break;
    case MT_Table: WriteTableCell(data_.table, row, column, value); break;
    case MT_Ref: data_.ref->own_cells[{column, row}] = value; break;
  }
}

void Matrix::SetAt(uint32_t row, const std::string& column, const Value& value) {
  switch (kind_) {
    case MT_Table:
      SetAt(row, static_cast<uint32_t>(data_.table ? table_col_index(data_.table, column.c_str()) : -1),
            value);
      break;
    case MT_Ref: SetAt(row, LocalColumnOf(column.c_str()), value); break;
    default: MatrixFail("矩阵不支持的操作");
  }
}

table_t* Matrix::GetTable() const { return kind_ == MT_Table ? data_.table : nullptr; }

const Matrix* Matrix::GetTopMatrix(const Matrix* matrix) {
  while (matrix && matrix->kind_ == MT_Ref && matrix->data_.ref->parent)
    matrix = matrix->data_.ref->parent;
  return matrix;
}

uint32_t Matrix::RowLocalToRoot(uint32_t row) const {
  if (kind_ != MT_Ref || !data_.ref->parent) return kNoIndex;
  const Matrix* m = this;
  while (m->kind_ == MT_Ref && m->data_.ref->parent) {
    row = m->ParentRow(row);
    // Must stop here: a range further up would turn kNoIndex into a plausible index. From 1 by 1,
    // 1 + 0xFFFFFFFF wraps to row 0.
    if (row == kNoIndex) return kNoIndex;
    m = m->data_.ref->parent;
  }
  return row;
}

uint32_t Matrix::ColumnLocalToRoot(uint32_t column) const {
  if (kind_ != MT_Ref || !data_.ref->parent) return kNoIndex;
  const Matrix* m = this;
  while (m->kind_ == MT_Ref && m->data_.ref->parent) {
    column = m->ParentColumn(column);
    if (column == kNoIndex) return kNoIndex;
    m = m->data_.ref->parent;
  }
  return column;
}

// True only when this shows exactly what its parent shows. Any own cell rules it out, even one
// equal to the parent's.
bool Matrix::IsFullRef() const {
  if (kind_ != MT_Ref || !data_.ref->parent) return false;
  const Matrix* parent = data_.ref->parent;
  return RowNum() == parent->RowNum() && ColumnNum() == parent->ColumnNum() &&
         data_.ref->own_cells.empty() && Rows(*data_.ref).IsIdentity() &&
         Columns(*data_.ref).IsIdentity();
}

}  // namespace qor_value
