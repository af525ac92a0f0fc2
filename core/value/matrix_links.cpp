// The links between a matrix and its sub-matrices: copy on write before a
// cell changes, the hand-over when a parent goes first, and a sub-matrix
// turned into a table of its own.
#include <memory>
#include <vector>

#include "core/value/matrix.h"
#include "core/value/matrix_internal.h"

namespace qor_value {

namespace {

Selection Rows(const Matrix::RefData& r) { return Selection{r.rows_are_list, r.row_list, r.row_range}; }
Selection Columns(const Matrix::RefData& r) {
  return Selection{r.columns_are_list, r.column_list, r.column_range};
}

// Stores the parent indexes as a range when they are arithmetic (more than
// two entries with one non-zero difference), else as a list.
void StoreSelection(const std::vector<uint32_t>& indexes, bool* is_list, std::vector<uint32_t>* list,
                    Matrix::Range* range) {
  if (indexes.size() > 2) {
    bool arithmetic = true;
    const int64_t step = int64_t{indexes[1]} - int64_t{indexes[0]};
    for (size_t k = 0; k < indexes.size() && arithmetic; ++k) {
      if (indexes[k] == Matrix::kNoIndex) arithmetic = false;
      if (k > 0 && int64_t{indexes[k]} - int64_t{indexes[k - 1]} != step) arithmetic = false;
    }
    if (arithmetic && step != 0 && step >= INT32_MIN && step <= INT32_MAX) {
      *is_list = false;
      list->clear();
      *range = Matrix::Range{indexes.front(), static_cast<int32_t>(step), indexes.back()};
      return;
    }
  }
  *is_list = true;
  *list = indexes;
  *range = Matrix::Range{0, 0, 0};
}

}  // namespace

void Matrix::NotifySubMarixValueChange(uint32_t row, uint32_t column) {
  if (children_.empty()) return;
  Value current;
  bool have_current = false;
  // Writing into a child never changes this matrix's list of children.
  const std::vector<Matrix*> children = children_;
  for (Matrix* child : children) {
    const std::vector<uint32_t> rows = child->LocalRowsOf(row);
    if (rows.empty()) continue;
    const std::vector<uint32_t> columns = child->LocalColumnsOf(column);
    for (uint32_t r : rows) {
      for (uint32_t c : columns) {
        if (!child->CheckBorder(r, c) || child->data_.ref->own_cells.count({c, r})) continue;
        if (!have_current) {
          current = GetAt(row, column);
          have_current = true;
        }
        child->SetAt(r, c, current);
      }
    }
  }
}

void Matrix::ComposeOver(RefData* child) const {
  const Selection mine_rows = Rows(*data_.ref);
  const Selection mine_columns = Columns(*data_.ref);
  std::vector<uint32_t> rows;
  const Selection child_rows = Rows(*child);
  for (uint32_t i = 0, n = child_rows.Count(); i < n; ++i) {
    const uint32_t p = child_rows.Map(i);
    rows.push_back(p == kNoIndex ? kNoIndex : mine_rows.Map(p));
  }
  std::vector<uint32_t> columns;
  const Selection child_columns = Columns(*child);
  for (uint32_t i = 0, n = child_columns.Count(); i < n; ++i) {
    const uint32_t p = child_columns.Map(i);
    columns.push_back(p == kNoIndex ? kNoIndex : mine_columns.Map(p));
  }
  StoreSelection(rows, &child->rows_are_list, &child->row_list, &child->row_range);
  StoreSelection(columns, &child->columns_are_list, &child->column_list, &child->column_range);
}

void Matrix::OnDestroyParent() {
  if (kind_ != MT_Ref || !data_.ref->parent) return;
  RefData* mine = data_.ref;
  Matrix* parent = mine->parent;
  const bool full = IsFullRef();

  if (full && parent->children_.size() > 1) {
    // The heir: it takes a copy of the parent's data, then the other children.
    parent->RemoveChildMatrix(this);
    switch (parent->kind_) {
      case MT_Table:
        data_.table = parent->data_.table ? table_clone(parent->data_.table) : nullptr;
        kind_ = MT_Table;
        owns_table_ = true;
        break;
      case MT_Dense:
        data_.dense = parent->data_.dense ? new Dense(*parent->data_.dense) : new Dense();
        kind_ = MT_Dense;
        break;
      case MT_Ref: {
        const RefData& theirs = *parent->data_.ref;
        auto copy = std::make_unique<RefData>();
        copy->rows_are_list = theirs.rows_are_list;
        copy->columns_are_list = theirs.columns_are_list;
        copy->row_list = theirs.row_list;
        copy->row_range = theirs.row_range;
        copy->column_list = theirs.column_list;
        copy->column_range = theirs.column_range;
        copy->own_cells = theirs.own_cells;
        data_.ref = copy.release();
        if (theirs.parent) theirs.parent->AddChildMatrix(this);
        break;
      }
    }
    delete mine;
    const std::vector<Matrix*> others = parent->children_;
    for (Matrix* other : others) {
      parent->RemoveChildMatrix(other);
      AddChildMatrix(other);
    }
    return;
  }

  if (full) {
    // The only child takes the parent's data over and leaves it empty.
    parent->RemoveChildMatrix(this);
    delete mine;
    kind_ = parent->kind_;
    switch (kind_) {
      case MT_Dense: data_.dense = parent->data_.dense; break;
      case MT_Table:
        data_.table = parent->data_.table;
        owns_table_ = parent->owns_table_;
        break;
      case MT_Ref: {
        data_.ref = parent->data_.ref;
        if (Matrix* grandparent = data_.ref->parent) {
          for (Matrix*& slot : grandparent->children_)
            if (slot == parent) slot = this;
        }
        break;
      }
    }
    parent->kind_ = MT_Dense;
    parent->data_.dense = nullptr;
    parent->owns_table_ = false;
    return;
  }

  if (parent->kind_ != MT_Ref) {
    // A dense matrix of the values shown, own cells over them.
    const uint32_t rows = RowNum();
    const uint32_t columns = ColumnNum();
    auto dense =
        std::make_unique<Dense>(Dense{rows, columns, std::vector<Value>(size_t{rows} * columns)});
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        const uint32_t pr = ParentRow(r);
        const uint32_t pc = ParentColumn(c);
        if (!parent->CheckBorder(pr, pc)) continue;
        try {
          dense->cells[c + size_t{r} * columns] = parent->GetAt(pr, pc);
        } catch (const cmd_system::RuntimeError&) {
          // A cell the parent cannot show (a binary cell) stays null.
        }
      }
    }
    for (auto& own : mine->own_cells) {
      const uint32_t c = own.first.first;
      const uint32_t r = own.first.second;
      if (r < rows && c < columns) dense->cells[c + size_t{r} * columns] = own.second;
    }
    parent->RemoveChildMatrix(this);
    delete mine;
    kind_ = MT_Dense;
    data_.dense = dense.release();
    return;
  }

  // Over a sub-matrix: the parent's own cells that this one shows become
  // its own, and its selections are composed over the grandparent.
  const RefData& theirs = *parent->data_.ref;
  for (const auto& cell : theirs.own_cells) {
    for (uint32_t r : LocalRowsOf(cell.first.second)) {
      for (uint32_t c : LocalColumnsOf(cell.first.first)) {
        if (r < RowNum() && c < ColumnNum()) mine->own_cells.emplace(std::make_pair(c, r), cell.second);
      }
    }
  }
  Matrix* grandparent = theirs.parent;
  parent->ComposeOver(mine);
  parent->RemoveChildMatrix(this);
  if (grandparent) grandparent->AddChildMatrix(this);
}

void Matrix::RemoveFromParent() {
  if (kind_ != MT_Ref || !data_.ref->parent) return;
  const Matrix* root = GetTopMatrix(this);
  if (root->kind_ != MT_Table || !root->data_.table) return;
  Matrix* parent = data_.ref->parent;
  table_t* table = nullptr;
  if (parent->kind_ == MT_Table && IsFullRef()) {
    table = table_clone(parent->data_.table);
  } else {
    table = CloneTable();
  }
  if (!table) MatrixFail("错误的矩阵操作");
  // Those that read through this matrix now read the table, at the same indexes.
  parent->RemoveChildMatrix(this);
  delete data_.ref;
  kind_ = MT_Table;
  data_.table = table;
  owns_table_ = true;
}

}  // namespace qor_value
