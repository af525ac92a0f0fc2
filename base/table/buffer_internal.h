// The flat buffer of a table and the row codec: fields are little-endian
// words and byte runs (platform/bytes/little_endian.h), written without gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/table/table_data_internal.h"

namespace qor_base {

// Nested tables deeper than this are refused when reading.
constexpr int kMaxBufferNesting = 64;
// Rows that need no bytes in a buffer (no columns, or only empty cells) cannot
// be checked against its length; one read makes at most this many of them.
constexpr uint32_t kMaxFreeRows = 1u << 16;
// A row's cells take at most twice their coded bytes, except where a text,
// table or binary column has a count: one read makes at most this many bytes
// of cells beyond twice what the buffer holds.
constexpr uint64_t kMaxWideCellBytes = uint64_t{64} << 20;

uint64_t BufferSize(const TableData& t, size_t extra_length);
// Writes the buffer to `out`, which holds BufferSize(t, extra.size()) bytes.
void WriteBuffer(const TableData& t, uint8_t* out, std::string_view extra);
// A new table, or null when the bytes do not hold one.
table_t* ReadBuffer(const uint8_t* data, size_t length);

uint64_t RowSize(const TableData& t, int row);
// Writes the row's cells to `out`, which holds RowSize(t, row) bytes.
void WriteRow(const TableData& t, int row, uint8_t* out);
// Replaces the cells of the row; false (and the row unchanged) when the bytes
// do not hold a row of the table.
bool ReadRow(TableData* t, int row, const uint8_t* data, size_t length);

}  // namespace qor_base
