// The response table of tables with nested-table ("t") columns: the kept
// table's nested cells stay empty, and each kept row holds one child response
// table per nested column, made from that row's nested table and merged
// with the nested tables of later responses row by row. A query answers
// nested cells by querying the children with the same request and window.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "feedhub/resptable/response_table_internal.h"

namespace feedhub {

class CNestedRespTable : public CResponseTable {
 public:
  // The selection of a query here: which result columns hold nested cells.
  struct SELECT_PARAM_INTERNAL2 : SELECT_PARAM_INTERNAL {
    struct NestedCell {
      int32_t result_column;
      int32_t nested;                 // the nested-column number
      const ConditionSet* request;  // the asking request
    };
    // In result-column order; kept from query to query, so that preparing
    // one allocates nothing.
    std::vector<NestedCell> nested_cells;
  };
  using Child = std::shared_ptr<CResponseTable>;

  // A response table for a table: nested when it has a "t" column.
  static std::unique_ptr<CResponseTable> ForTable(table_t* table);

  int Size() override;
  bool Setup(table_t* table) override;
  void Adopt(table_t** table) override;
  void OverwriteRow(int row, table_t* source, int source_row) override;
  int AppendAll(table_t* source) override;
  int AppendRows(table_t* source, int first, int count) override;
  void InsertRows(int at, table_t* source, const std::vector<int>& source_rows) override;
  void DeleteRows(int first, int count) override;
  SELECT_PARAM_INTERNAL* NewSelection() override;
  bool PrepareSelection(const ConditionSet* request, const SelectWindow* window) override;
  void CopyRow(table_t* result, int result_row, int kept_row) override;
  table_t* CloneAll() override;
  int FindNestedColumn(const char* name, int length) override;

  // Adds one row-children entry per source row (for the kept rows appended
  // last) and fills it.
  void MakeChildren(table_t* source, int first_source_row, int count);
  // Merges the source row's nested tables into the kept row's children,
  // making the children that do not exist yet.
  void UpdateChildren(int row, table_t* source, int source_row);
  void FillNestedCells(int kept_row, table_t* result, int result_row);

  // (column, limited) for each nested column in column order.
  const std::vector<std::pair<int32_t, bool>>& nested_columns() const { return nested_columns_; }
  // The child of a kept row for a nested column number, or null.
  CResponseTable* ChildOf(int row, int nested) const;

 private:
  std::vector<std::pair<int32_t, bool>> nested_columns_;
  std::vector<std::vector<Child>> row_children_;  // parallel to the kept rows
};

}  // namespace feedhub
