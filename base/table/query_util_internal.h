// Helpers shared by the table queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/table/table_data_internal.h"

namespace qor_base {

// Splits at each separator, without trimming; an empty text gives one empty item.
std::vector<std::string_view> SplitList(std::string_view text, char sep);

// A column name as a schema piece writes it (quoted when it holds ';').
std::string DeclName(const std::string& name);

// A column as a schema piece: its name, ':', its count when 2 or more, its type letter.
std::string ColumnDecl(const TableColumn& col);

// The bytes that decide key equality: the text of a text cell, the length and
// bytes of a binary block, else the cell's bytes (a shorter cell equals a longer
// one whose further bytes are all 0).
// The view lives as long as the cell.
std::string_view KeyOf(const TableData& t, int row, int col);

// A table "sn:i" listing the rows.
table_t* MakeRowIndex(const std::vector<int>& rows);

// Rows in the order that ranking every row and exchanging positions by rank
// gives: ascending by rank, ties in the order that exchange leaves them.
std::vector<int> ExchangeOrder(const std::vector<int64_t>& ranks);
// The same, given the rows ordered by rank and, within a rank, by row.
std::vector<int> ExchangeOrder(const std::vector<int64_t>& ranks, const std::vector<int>& by_rank);

}  // namespace qor_base
