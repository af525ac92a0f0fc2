// Table formatting: a data table becomes a display table of the same rows
// whose columns are texts (type s), lists of texts (type b: zero-terminated
// texts one after the other) or nested display tables (type t). The rules
// of the configuration category "DataFormat" (qor_core's rule engine, for
// the given rule target) decide which columns are kept, under which names,
// and which column format function writes them; without a rule a column is
// written by the function of its meaning (its integer property 2). Cells
// carry colour and font tags (core/format/tags.h).
//
// Results: 0 success; -1 a null source, target or output address (and, for
// AsyncFormatTable, a job that could not be queued); -2 a nested or list
// column could not be formatted, or a table rule matched (no table format
// function exists); -3 nothing to format (no rows, no kept column, an empty
// output name, or the output table could not be made).
//
// Threads: FormatTable runs on the calling thread; the format context it is
// given belongs to that thread. AsyncFormatTable formats on the thread pool
// without a context and delivers the result to the object as the command
// "HandleFormatTableResult" with three int parameters: the job id, the
// result code and the handle-table id (kind table) of the output table, 0
// without one. The command is sent synchronously; the id is released when
// it returns, so the receiver copies the table while it handles the command
// (or keeps its own reference from the handle table).
#pragma once

#include "base/table/table.h"
#include "core/object/qor_object.h"
#include "qor_core_export.h"

namespace qor_core {

class CFormatContext;

// On success *out is a new table, the caller's (table_destory); otherwise
// *out is left as it was.
QOR_CORE_API int FormatTable(table_t* source, const char* target, const char* condition, table_t** out,
                             CFormatContext* context);
// The job id (1, 2, ... back to 1 after 1000001), or -1. The source is
// copied at once. The result goes to the object as registered in the object
// tree now: one that has left the tree by then (or another object made at
// its address) is not called.
QOR_CORE_API int AsyncFormatTable(IQorObject* object, table_t* source, const char* target,
                                  const char* condition);
// The n-th text (from 0; n below 1 gives the first) of a list cell, the text
// of a text cell; null for any other cell, for fewer texts, or outside the
// table. The text belongs to the table.
QOR_CORE_API const char* GetFormattedStr(table_t* table, int row, int col, int n);

}  // namespace qor_core
