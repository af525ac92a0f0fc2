// Reading the multi-word cells of answer tables within the bytes the cell
// holds: a fixed column's cell (its column size) or a binary block (its
// length); any other cell holds no words. For the chart data manager's
// parsers; pure, for the caller's thread.
#pragma once

#include <cstdint>

#include "base/table/table.h"

namespace qor_chart {

// Up to `max` 32-bit words from the start of the cell into
// `out`; the number read (0 for a missing cell or max <= 0).
int ReadCellWords(table_t* table, int row, int col, int32_t* out, int max);

// The number of whole 32-bit words the cell holds.
int CellWordCount(table_t* table, int row, int col);

}  // namespace qor_chart
