// Schema texts that the queries write for their results. A column's name may
// hold any byte, also those the schema text gives meaning to ("=", ";", "'",
// a leading "<" or ">"): each is written in a form that parses back to that
// very name, and the result is checked against the columns it was written
// for, so a name can never move or widen the cells the query fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/table/schema_internal.h"

namespace qor_base {

// A column as a result needs it: its name and its cell.
struct WantedColumn {
  std::string_view name;
  uint32_t type;
  uint32_t size;
};

class SchemaWriter {
 public:
  // Starts from a text whose columns come first, kept as it stands.
  explicit SchemaWriter(std::string_view base = {});

  // A source column by its piece of the source text, kept as it stands where
  // it parses back alone, else written anew from the column.
  void AddPiece(const TableColumn& col);
  // A column as its name, ":", its count unless it is 1, and its type letter.
  void AddColumn(std::string_view name, uint32_t type, uint32_t count);
  // Text that names no column name, such as "_ROWS_:t".
  void AddPlain(std::string_view text);
  // Ends the piece before: ";", after closing a quote the text left open.
  void Separate();
  // The same, unless the text already ends with a ";" that ends a piece.
  void EndWithSeparator();

  // False when a name has no form that parses back to it.
  bool ok() const { return ok_; }
  const std::string& text() const { return text_; }

 private:
  void Append(std::string_view s);

  std::string text_;
  bool has_prefix_ = false;  // the text holds the "=" that ends a prefix
  bool quoted_ = false;      // the text ends inside single quotes
  bool ok_ = true;
};

// Whether the schema has exactly these columns, in this order, and the key
// column given (-1 for none) with its order.
bool HasColumns(const TableSchema& schema, const std::vector<WantedColumn>& want, int32_t key_col,
                int32_t key_order);

}  // namespace qor_base
