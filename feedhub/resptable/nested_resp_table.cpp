/*
 * Keeps nested tables out of the flat kept table by moving them into child response tables, one
 * list of children per kept row. Each override lets the base class change the rows first and then
 * makes the same change to row_children_, so row numbers mean the same in both. Incoming nested
 * tables all pass through UpdateChildren, which creates or merges a child and settles who owns the
 * table. Queries go the other way: PrepareSelection notes which result columns are nested, and
 * FillNestedCells asks the children for them, which may themselves be nested.
 */
#include "feedhub/resptable/nested_resp_table_internal.h"

namespace feedhub {

namespace {

constexpr int kTypeTable = 8;

bool HasNestedColumn(table_t* table) {
  for (int c = 0, cols = table_cols(table); c < cols; ++c)
    if (table_col_type(table, c) == kTypeTable) return true;
  return false;
}

}  // namespace

std::unique_ptr<CResponseTable> CNestedRespTable::ForTable(table_t* table) {
  if (table && HasNestedColumn(table)) return std::unique_ptr<CResponseTable>(new CNestedRespTable);
  return std::unique_ptr<CResponseTable>(new CResponseTable);
}

// Null covers both a number out of range and a child not made yet, since a row whose nested cell
// was empty has an empty slot.
CResponseTable* CNestedRespTable::ChildOf(int row, int nested) const {
  if (row < 0 || row >= static_cast<int>(row_children_.size())) return nullptr;
  const std::vector<Child>& children = row_children_[static_cast<size_t>(row)];
  if (nested < 0 || nested >= static_cast<int>(children.size())) return nullptr;
  return children[static_cast<size_t>(nested)].get();
}

int CNestedRespTable::Size() {
  int size = CResponseTable::Size();
  for (const std::vector<Child>& children : row_children_)
    for (const Child& child : children)
      if (child) size += child->Size();
  return size;
}

bool CNestedRespTable::Setup(table_t* table) {
  // The base must run first, because it works out limited_nested_, which is read below to mark the
  // limited columns.
  if (!CResponseTable::Setup(table)) return false;
  nested_columns_.clear();
  for (int c = 0, cols = table_cols(table); c < cols; ++c)
    if (table_col_type(table, c) == kTypeTable)
      nested_columns_.emplace_back(c, limited_nested_.count(c) != 0);
  return true;
}

void CNestedRespTable::Adopt(table_t** table) {
  // The base takes the table before the children are made, so the children are built from kept_
  // itself and the cells they take over are emptied there. Children of the earlier rows are
  // dropped, not merged.
  CResponseTable::Adopt(table);
  row_children_.clear();
  MakeChildren(kept_, 0, table_rows(kept_));
}

void CNestedRespTable::OverwriteRow(int row, table_t* source, int source_row) {
  CResponseTable::OverwriteRow(row, source, source_row);
  // The row's existing children are merged with the new nested tables rather than replaced, so
  // their older rows can survive an overwrite of the parent row.
  UpdateChildren(row, source, source_row);
}

int CNestedRespTable::AppendAll(table_t* source) { return AppendRows(source, 0, table_rows(source)); }

int CNestedRespTable::AppendRows(table_t* source, int first, int count) {
  int last = CResponseTable::AppendRows(source, first, count);
  MakeChildren(source, first, count);
  return last;
}

void CNestedRespTable::InsertRows(int at, table_t* source, const std::vector<int>& source_rows) {
  CResponseTable::InsertRows(at, source, source_rows);
  // Empty entries go in first, which moves the children of later rows along with their rows:
  // inserting two rows at 1 turns entry 1 into entry 3. Only then can the new entries be filled by
  // row number.
  row_children_.insert(row_children_.begin() + at, source_rows.size(),
                       std::vector<Child>(nested_columns_.size()));
  for (size_t j = 0; j < source_rows.size(); ++j)
    UpdateChildren(at + static_cast<int>(j), source, source_rows[j]);
}

void CNestedRespTable::DeleteRows(int first, int count) {
  CResponseTable::DeleteRows(first, count);
  int size = static_cast<int>(row_children_.size());
  if (first < 0 || first >= size || count <= 0) return;
  // The end is cut to the entries that exist, so a count reaching past the last row removes just
  // the remainder.
  int last = std::min(size, first + count);
  row_children_.erase(row_children_.begin() + first, row_children_.begin() + last);
}

void CNestedRespTable::MakeChildren(table_t* source, int first_source_row, int count) {
  for (int i = 0; i < count; ++i) {
    // The entry gets one empty slot per nested column even if the row has no nested tables,
    // because other code indexes it by nested-column number without a check.
    row_children_.emplace_back(nested_columns_.size());
    UpdateChildren(static_cast<int>(row_children_.size()) - 1, source, first_source_row + i);
  }
}

void CNestedRespTable::UpdateChildren(int row, table_t* source, int source_row) {
  if (row < 0 || row >= static_cast<int>(row_children_.size())) return;
  std::vector<Child>& children = row_children_[static_cast<size_t>(row)];
  for (size_t j = 0; j < nested_columns_.size(); ++j) {
    const int c = nested_columns_[j].first;
    table_t* sub = table_get_table(source, source_row, c);
    // An empty source cell leaves the child as it was; it does not clear it.
    if (!sub) continue;
    table_t* taken = sub;
    if (Child& child = children[j]) {
      // An update that merges row by row, or is refused over a different schema, leaves taken set,
      // and the source row then still owns the nested table.
      child->UpdateTable(&taken);
    } else {
      child = Child(ForTable(sub).release());
      // The parent must be set before Setup, which builds the child's full column names from the
      // parent's and asks the parent whether this column is limited.
      child->SetParent(this, c);
      child->Setup(sub);
      // The registry is passed down so that expansions declared in nested tables are recorded
      // along with the outer ones.
      child->InsertTable(&taken, registry_);
    }
    // A child that took the table over owns it now: the source lets go of it.
    if (!taken) table_set_table(source, source_row, c, nullptr, 0);
  }
}

CResponseTable::SELECT_PARAM_INTERNAL* CNestedRespTable::NewSelection() {
  // The static casts to SELECT_PARAM_INTERNAL2 in this class rely on selection_ having been
  // created here.
  return new SELECT_PARAM_INTERNAL2;
}

bool CNestedRespTable::PrepareSelection(const ConditionSet* request, const SelectWindow* window) {
  if (!CResponseTable::PrepareSelection(request, window)) return false;
  auto* s = static_cast<SELECT_PARAM_INTERNAL2*>(selection_.get());
  s->nested_cells.clear();
  // An empty selection means all columns in their own order. With columns {3, 1} selected and
  // column 1 the first nested one, result column 1 gives the cell {1, 0, request}.
  const int result_cols = s->selected.empty() ? table_cols(kept_) : static_cast<int>(s->selected.size());
  for (int r = 0; r < result_cols; ++r) {
    int source = s->selected.empty() ? r : s->selected[static_cast<size_t>(r)];
    for (size_t j = 0; j < nested_columns_.size(); ++j)
      if (nested_columns_[j].first == source) {
        s->nested_cells.push_back({r, static_cast<int32_t>(j), request});
        break;
      }
  }
  return true;
}

void CNestedRespTable::CopyRow(table_t* result, int result_row, int kept_row) {
  CResponseTable::CopyRow(result, result_row, kept_row);
  if (!static_cast<SELECT_PARAM_INTERNAL2*>(selection_.get())->nested_cells.empty())
    FillNestedCells(kept_row, result, result_row);
}

table_t* CNestedRespTable::CloneAll() {
  table_t* out = CResponseTable::CloneAll();
  // With columns selected the copy went through CopyRow, which filled them.
  auto* s = static_cast<SELECT_PARAM_INTERNAL2*>(selection_.get());
  // Without selected columns the base's copy still lacks the children's data. Result row r is kept
  // row r here, so each row is filled from its own children.
  if (out && s->selected.empty() && !s->nested_cells.empty())
    for (int r = 0, rows = table_rows(kept_); r < rows; ++r) FillNestedCells(r, out, r);
  return out;
}

// Returns this table's column, not the child's, for a name found in a child directly or at any
// depth below it. Without rows that hold a child there is nothing to search, and the result is -1.
int CNestedRespTable::FindNestedColumn(const char* name, int length) {
  for (size_t j = 0; j < nested_columns_.size(); ++j) {
    for (const std::vector<Child>& children : row_children_) {
      const Child& child = children[j];
      if (!child) continue;
      // The first row with a child decides for this nested column.
      if (child->FindColumn(-1, name, static_cast<unsigned>(length)) >= 0 ||
          child->FindNestedColumn(name, length) >= 0)
        return nested_columns_[j].first;
      break;
    }
  }
  return -1;
}

void CNestedRespTable::FillNestedCells(int kept_row, table_t* result, int result_row) {
  auto* s = static_cast<SELECT_PARAM_INTERNAL2*>(selection_.get());
  // A window that wants zero rows asks only for a number. That number is written just for limited
  // nested columns; for the others a table answer is still stored.
  const bool window_rows = !s->window || s->window->rows_wanted != 0;
  for (const SELECT_PARAM_INTERNAL2::NestedCell& cell : s->nested_cells) {
    const int j = cell.nested;
    CResponseTable* child = ChildOf(kept_row, j);
    if (!child) continue;
    QueryResult answer;
    if (!child->DoQuery(&answer, cell.request, s->window)) continue;
    if (window_rows || !nested_columns_[static_cast<size_t>(j)].second) {
      if (answer.kind == QueryResult::kTable && answer.table) {
        table_set_table_raw(result, result_row, cell.result_column, answer.table);  // the result owns it
        // Clearing the pointer keeps the clean-up at the end of the loop from destroying a table
        // the result now owns; a table that was not stored is destroyed there.
        answer.table = nullptr;
      }
    } else if (answer.kind == QueryResult::kNumber) {
      table_set_int(result, result_row, cell.result_column, answer.number);
    }
    if (answer.table) table_destory(answer.table);
  }
}

}  // namespace feedhub
