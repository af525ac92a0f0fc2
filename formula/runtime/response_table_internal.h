// Response tables turned into field buffers: per object of a data-proxy
// answer or a chart's bar table, one buffer per column and the object's time
// table, which Cache::SetData stores.
//
// A nested table has a column "data" of nested tables, one object a row; any
// other table is flat: each row one object with one time (without a "data"
// column), or every object reading the whole table. An "obj" column gives
// each row's object code, cut before its last ".".
//
// Plain functions on the caller's table and outputs; any thread. Failures
// are reported by the results and logged on the module log.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "formula/runtime/field_data.h"

namespace qor_formula {

// The most numbers one array column may convert to (rows x width); a larger
// answer is dropped with a log line.
constexpr int64_t kMaxArrayCells = int64_t{1} << 26;

// False when nothing could be taken from the table (no table, no rows or
// columns, a nested row without its table, no "time" column in the first
// source, an oversize array column). codes holds each object's code.
// join_rows makes each stretch of a flat table's rows that go to one code
// with increasing times one object of those bars: storing it leaves the
// cache as storing its rows in turn does, without rebuilding the fields at
// every row.
bool ParseResponseTable(std::vector<std::string>& names, std::vector<ObjectFields>& objects,
                        table_t* table, std::vector<std::string>& codes, bool join_rows = false);
// The number of valid times; a time that does not increase ends the series
// at the last good row, with a log line.
int ReadTimeColumn(table_t* source, int column, std::deque<int32_t>& times, int row,
                   const std::string& code);
// The column's buffer over every row (row -1) up to valid_times of them, or
// over valid_times rows from row on.
bool ConvertColumn(FieldBufferPtr& buffer, table_t* source, int column, int row, int valid_times,
                   const std::deque<int32_t>& times);
void MakeSingleField(int32_t start, int32_t end, int32_t n, FieldBufferPtr& buffer);
void MakeTableField(int32_t start, int32_t end, int32_t n, FieldBufferPtr& buffer);
void MakeArrayField(int32_t start, int32_t end, int32_t width, int32_t n, FieldBufferPtr& buffer);
// Element index of every row of an array buffer, extracted once and kept in
// its subFields; empty for an empty buffer, an index beyond the width (with
// a warning) or a buffer without rows. Safe from several readers at once.
FieldDataPtr GetArraySubField(const FieldBufferPtr& buffer, uint32_t index);

}  // namespace qor_formula
