// Helpers shared by the table queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/table/table_data_internal.h"

namespace qor_base {

// A query makes no row wider than this: widths come from the names and
// counts of its sources, which a peer may have chosen, not from cells paid for.
constexpr uint32_t kMaxResultRowWidth = 1u << 24;
// Nor more cell bytes in all than a table can report (table_pod_size is an int).
constexpr uint64_t kMaxResultCellBytes = 0x7FFFFFFF;

// Whether a query may make `rows` rows of the schema.
bool QueryMayMake(const TableSchema& schema, int rows);

// Splits at each separator, without trimming; an empty text gives one empty item.
std::vector<std::string_view> SplitList(std::string_view text, char sep);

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
