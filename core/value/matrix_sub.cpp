// Making sub-matrices: ranges and index lists checked against the counts,
// and column names looked up in the root table and mapped down.
#include <memory>
#include <vector>

#include "core/value/matrix.h"
#include "core/value/matrix_internal.h"

namespace qor_value {

namespace {

// Builds sub-matrices that select rows and columns of this matrix by range, index list or column
// name. The CreateSubMatrix overloads lead to NewRef, which checks and stores the selection, and
// then to MakeSub, which makes the child over this matrix. Names are first turned into local
// indexes, so from there on a named selection is an ordinary list. Names exist only in a root
// table; a sub-matrix finds one there and follows its index down through each level.
[[noreturn]] void NoSuchColumn(const char* name) {
  std::string message = "矩阵中查无此列:";
  message += name ? name : "";
  throw cmd_system::RuntimeError(message);
}

}  // namespace

Matrix::Range Matrix::Normalise(Range range, uint32_t count) const {
  // For a count of 0 this wraps around, but the branch below returns before the value is used.
  if (range.last == kOpenEnd) range.last = count - 1;
  if (count == 0) {
    if (range.first != 0) MatrixFail("矩阵的RANGE越界");
    // A step of 0 marks the empty range; it is refused when there is something to select.
    return Range{0, 0, 0};
  }
  // The step must point from first to last. With 5 rows, an open end becomes 4, so first 1 with
  // step 1 passes, but first 3 with step -1 is refused.
  if (range.step == 0 || (range.step > 0 && range.last < range.first) ||
      (range.step < 0 && range.last > range.first)) {
    MatrixFail("矩阵的RANGE越界");
  }
  return range;
}

void Matrix::CheckList(const std::vector<uint32_t>& list, uint32_t count) const {
  // Order and repeats are left as given, and an empty list passes for any count.
  for (uint32_t i : list)
    if (i >= count) MatrixFail("矩阵的RANGE越界");
}

// Each axis uses its list if one is given, else its range, so one of the two must be non-null. The
// lists are copied, and a failed check frees the half-built selection.
Matrix::RefData* Matrix::NewRef(const Range* rows, const std::vector<uint32_t>* row_list,
                                const Range* columns, const std::vector<uint32_t>* column_list) {
  auto ref = std::make_unique<RefData>();
  if (row_list) {
    CheckList(*row_list, RowNum());
    ref->rows_are_list = true;
    ref->row_list = *row_list;
  } else {
    ref->row_range = Normalise(*rows, RowNum());
  }
  if (column_list) {
    CheckList(*column_list, ColumnNum());
    ref->columns_are_list = true;
    ref->column_list = *column_list;
  } else {
    ref->column_range = Normalise(*columns, ColumnNum());
  }
  return ref.release();
}

Matrix* Matrix::MakeSub(RefData* ref) {
  // Frees the selection if making the matrix throws; after that the matrix holds it.
  std::unique_ptr<RefData> hold(ref);
  auto* sub = new Matrix(this, ref);
  hold.release();
  return sub;
}

Matrix* Matrix::CreateSubMatrix(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& columns) {
  return MakeSub(NewRef(nullptr, &rows, nullptr, &columns));
}

Matrix* Matrix::CreateSubMatrix(uint32_t first_row, uint32_t first_column, uint32_t last_row,
                                uint32_t last_column) {
  return CreateSubMatrix(Range{first_row, 1, last_row}, Range{first_column, 1, last_column});
}

Matrix* Matrix::CreateSubMatrix(const Range& rows, const Range& columns) {
  return MakeSub(NewRef(&rows, nullptr, &columns, nullptr));
}

Matrix* Matrix::CreateSubMatrix(const Range& rows, const std::vector<uint32_t>& columns) {
  return MakeSub(NewRef(&rows, nullptr, nullptr, &columns));
}

Matrix* Matrix::CreateSubMatrix(const std::vector<uint32_t>& rows, const Range& columns) {
  return MakeSub(NewRef(nullptr, &rows, &columns, nullptr));
}

Matrix* Matrix::CreateSubMatrix(const Range& rows, const std::vector<std::string>& columns) {
  // Names are resolved before the rows are checked, so an unknown name is reported ahead of a bad
  // range.
  const std::vector<uint32_t> indexes = NamesToIndexes(columns);
  return CreateSubMatrix(rows, indexes);
}

Matrix* Matrix::CreateSubMatrix(const std::vector<uint32_t>& rows,
                                const std::vector<std::string>& columns) {
  const std::vector<uint32_t> indexes = NamesToIndexes(columns);
  return CreateSubMatrix(rows, indexes);
}

std::vector<uint32_t> Matrix::NamesToIndexes(const std::vector<std::string>& names) const {
  std::vector<uint32_t> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(ColumnNameToIndex(name.c_str()));
  return out;
}

uint32_t Matrix::ColumnNameToIndex(const char* name) const {
  switch (kind_) {
    case MT_Table: {
      // A null name is looked up as an empty one, and a null table has no columns.
      const int index = data_.table ? table_col_index(data_.table, name ? name : "") : -1;
      if (index < 0) NoSuchColumn(name);
      return static_cast<uint32_t>(index);
    }
    case MT_Ref: {
      const uint32_t index = LocalColumnOf(name);
      // The column is in the root table but some level does not select it; the caller gets the
      // same error as for an unknown name.
      if (index == kNoIndex) NoSuchColumn(name);
      return index;
    }
    default: MatrixFail("矩阵不支持的类型");
  }
}

uint32_t Matrix::LocalColumnOf(const char* name) const {
  const Matrix* root = GetTopMatrix(this);
  if (root->kind_ != MT_Table) MatrixFail("矩阵不支持的操作");
  const int root_index = root->data_.table ? table_col_index(root->data_.table, name ? name : "") : -1;
  if (root_index < 0) NoSuchColumn(name);
  // The levels from the root down to this matrix.
  std::vector<const Matrix*> path;
  // Collected from this matrix upwards, so the loop below walks it in reverse, starting next to
  // the root.
  for (const Matrix* m = this; m != root; m = m->data_.ref->parent) path.push_back(m);
  uint32_t index = static_cast<uint32_t>(root_index);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const RefData& r = *(*it)->data_.ref;
    // Root column 5 under a list 3, 5, 7 becomes 1, and under a further list 1, 0 it becomes 0.
    // When a level selects a column twice, the first match Find returns is used.
    std::vector<uint32_t> local =
        Selection{r.columns_are_list, r.column_list, r.column_range}.Find(index);
    if (local.empty()) return kNoIndex;
    index = local.front();
  }
  return index;
}

}  // namespace qor_value
