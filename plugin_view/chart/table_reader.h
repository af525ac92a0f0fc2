// TableReader: reads the cells of one answer table by column name, so that
// parsers need not know how each column is stored. Bind the names once, then
// read by the name's position in the bound list and the row.
//
// The table is borrowed and must outlive the reader; the bound names are the
// caller's texts and must too. Built on the stack for one answer. A reader
// without a table, a position outside the bound list and a name the table
// lacks read as 0 or an empty text. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/table/table.h"

namespace qor_chart {

class TableReader {
 public:
  explicit TableReader(table_t* table);

  // 0 without a table.
  int GetRows() const;
  // Forgets the earlier binding and binds the names in order: false when any
  // of them is missing from the table (the others are bound all the same,
  // the missing one as -1); true for a count of 0 or less.
  bool BindColumns(const char* const names[], int count);
  // The table's column of the bound name at `index`, -1 when it has none.
  int GetColumn(int index) const;

  // Doubles narrowed, fixed-point prices and volumes by their value, every
  // other column as the 4-byte float cell.
  float GetFloat(int index, int row) const;
  // Floats widened, fixed-point prices and volumes by their value, every
  // other column as the 8-byte double cell.
  double GetDouble(int index, int row) const;
  // A fixed-size text cell up to its first zero byte, or a string cell, with
  // trailing white space removed; other column types give an empty text.
  std::string GetString(int index, int row) const;

  const std::string& GetSchema() const { return schema_; }

 private:
  std::string schema_;
  table_t* table_;
  std::vector<const char*> names_;
  std::vector<int32_t> columns_;
};

}  // namespace qor_chart
