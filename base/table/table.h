// The self-describing table: plain C exports of libqor_base.so, usable from C
// and C++ (a CTest case compiles this header as C11).
//
// A table has a schema text of columns ("name:size type", separated by ";"),
// a name, rows of cells, a null map and properties; it crosses modules as a
// table_t handle and crosses processes as one buffer (docs/formats/).
//
// Ownership, for every export below:
// - A table_t returned by table_create, table_clone, table_frombuff(_extra),
//   table_select, table_join, table_sort, table_filter and table_group is the
//   caller's, with one reference; the caller ends it with table_destory
//   (table_move_colsname renames in place and returns the same handle). table_assign adds a reference for
//   a second holder.
// - Pointers returned by getters (texts, nested tables, binary bytes, cell
//   addresses, the schema text, the name, column names) are borrowed: they stay
//   valid until the cell is overwritten, its row is deleted, the rows are tidied
//   (cell addresses only) or the table is destroyed.
// - A table is used by one thread at a time; its reference count is not atomic.
// - A table may be held by a static object of any module above this library
//   until the process exits or the module unloads: a schema goes with the
//   last table that uses it, and the pool that holds them only when this
//   library itself unloads, after all of those.
//
// Failures: the handle passed first must be a valid table (only table_destory
// accepts null). Nothing reports an error code: reads out of range give 0,
// 0.0 or null, writes out of range change nothing, and an export that makes a
// table gives null when its input cannot make one. No export lets an
// exception out. When memory runs out an export frees what it had made and
// gives its failure value: a null table or pointer (table_set_table among
// them), -1 from table_append, table_fill, table_update and table_col_index,
// false from table_tidy and the property sets, 0 from table_size and
// table_row_size, the casts' defaults; the exports without a result change
// nothing. Only a table_fill, table_update or a query's row copy may leave a
// target row partly copied.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qor_base_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// A handle: one heap cell holding the pointer to the table body.
typedef struct table_t table_t;

typedef void* (*table_alloc_fn)(size_t bytes);
typedef void (*table_free_fn)(void* block);

// The condition of table_filter: a column name and a pointer to the value
// (a text for kind 0, int for 1, int64_t for 2, float for 3, double for 4).
typedef struct table_cond_t {
  const char* col;
  const void* value;
} table_cond_t;

// Life and shape. table_create takes a null schema or name as ""; it and
// table_clone give null only when memory runs out. Column queries out of range
// give type 0, size 0, offset 0 and the name "". table_clean_schema_pool may
// run only when no table exists. table_strnew, table_strdup and table_strdel
// allocate and free through the allocator hook (the plain heap when unset);
// a block handed to table_set_str_raw must come from them.
QOR_BASE_API table_t* table_create(const char* schema, int rows, const char* name);
QOR_BASE_API table_t* table_clone(table_t* table);
QOR_BASE_API void table_assign(table_t* table);
QOR_BASE_API void table_destory(table_t* table);
QOR_BASE_API void table_clean_schema_pool(void);
QOR_BASE_API void table_set_alloctor(table_alloc_fn alloc, table_free_fn free);
QOR_BASE_API void* table_strnew(int bytes);
QOR_BASE_API void table_strdel(void* block);
QOR_BASE_API char* table_strdup(const char* text);
QOR_BASE_API int table_rows(table_t* table);
QOR_BASE_API int table_cols(table_t* table);
QOR_BASE_API int table_width(table_t* table);
QOR_BASE_API int table_pod_size(table_t* table);
QOR_BASE_API bool table_is_pod(table_t* table);
QOR_BASE_API const char* table_schema(table_t* table);
QOR_BASE_API const char* table_name(table_t* table);
QOR_BASE_API int table_col_index(table_t* table, const char* name);
QOR_BASE_API int table_col_type(table_t* table, int col);
QOR_BASE_API int table_col_size(table_t* table, int col);
QOR_BASE_API int table_col_offset(table_t* table, int col);
QOR_BASE_API const char* table_col_name(table_t* table, int col);
QOR_BASE_API int table_pkcol(table_t* table);
QOR_BASE_API int table_pkorder(table_t* table);

// Rows. table_append returns the new row's index; table_insert takes a
// position past the end as the end; table_delete cuts its range at the last
// row and frees what the deleted cells own; table_fill copies the cells of
// same-named columns and returns the source's column count.
QOR_BASE_API int table_append(table_t* table);
QOR_BASE_API void table_insert(table_t* table, int pos, int count);
QOR_BASE_API void table_delete(table_t* table, int pos, int count);
QOR_BASE_API bool table_tidy(table_t* table);
QOR_BASE_API bool table_is_tidy(table_t* table);
QOR_BASE_API int table_fill(table_t* target, int target_row, table_t* source, int source_row);

// Reading cells: 0, 0.0 or null out of range and for a cell without its
// pointer. table_get_str and table_get_table give the pointer an s or t cell
// holds, table_get_binary the bytes of a b cell's block (borrowed); any other
// column type gives null. table_cast_* convert by the column's type: a text
// that is not a number gives the quiet NaN 0x7FFFFFFFFFFFFFFF (double) or 0.
QOR_BASE_API int table_get_int(table_t* table, int row, int col);
QOR_BASE_API int table_get_short(table_t* table, int row, int col);
QOR_BASE_API unsigned int table_get_uint(table_t* table, int row, int col);
QOR_BASE_API int64_t table_get_int64(table_t* table, int row, int col);
QOR_BASE_API uint64_t table_get_uint64(table_t* table, int row, int col);
QOR_BASE_API int64_t table_get_pfloat(table_t* table, int row, int col);
QOR_BASE_API int64_t table_get_vfloat(table_t* table, int row, int col);
QOR_BASE_API float table_get_float(table_t* table, int row, int col);
QOR_BASE_API double table_get_double(table_t* table, int row, int col);
QOR_BASE_API const char* table_get_str(table_t* table, int row, int col);
QOR_BASE_API table_t* table_get_table(table_t* table, int row, int col);
QOR_BASE_API const void* table_get_binary(table_t* table, int row, int col);
QOR_BASE_API int table_get_binary_len(table_t* table, int row, int col);
QOR_BASE_API void* table_get_buff(table_t* table, int row, int col);
QOR_BASE_API int64_t table_get_time_t(table_t* table, int row, int col);
QOR_BASE_API int64_t table_get_time(table_t* table, int row, int col);
QOR_BASE_API double table_cast_double(table_t* table, int row, int col);
QOR_BASE_API int64_t table_cast_int64(table_t* table, int row, int col);
QOR_BASE_API bool table_col_isnull(table_t* table, int row, int col);

// Writing cells: nothing is written out of range. Typed setters store into
// their own kind of cell, narrowed to its size. table_set_str, table_set_table
// and table_set_binary store copies (table_set_table returns the copy, borrowed;
// the caller keeps its own table); with the free/release flag 0 the previous
// copy is overwritten, not freed. table_set_str_raw and table_set_table_raw
// hand the cell the caller's block or one reference of the caller's table; a
// cell that cannot take it frees or releases it. A table is never stored
// inside itself, directly or through its nested tables: such a raw store
// changes nothing, and the reference stays the caller's.
QOR_BASE_API void table_set_int(table_t* table, int row, int col, int value);
QOR_BASE_API void table_set_short(table_t* table, int row, int col, int value);
QOR_BASE_API void table_set_uint(table_t* table, int row, int col, unsigned int value);
QOR_BASE_API void table_set_float(table_t* table, int row, int col, float value);
QOR_BASE_API void table_set_double(table_t* table, int row, int col, double value);
QOR_BASE_API void table_set_int64(table_t* table, int row, int col, int64_t value);
QOR_BASE_API void table_set_uint64(table_t* table, int row, int col, uint64_t value);
QOR_BASE_API void table_set_pfloat(table_t* table, int row, int col, int64_t value);
QOR_BASE_API void table_set_vfloat(table_t* table, int row, int col, int64_t value);
QOR_BASE_API void table_set_time(table_t* table, int row, int col, uint32_t seconds, int32_t millis);
QOR_BASE_API void table_set_str(table_t* table, int row, int col, const char* text, int free_previous);
QOR_BASE_API void table_set_str_raw(table_t* table, int row, int col, char* text);
QOR_BASE_API table_t* table_set_table(table_t* table, int row, int col, table_t* sub, int release_previous);
QOR_BASE_API void table_set_table_raw(table_t* table, int row, int col, table_t* sub);
QOR_BASE_API void table_set_binary(table_t* table, int row, int col, int length, const void* bytes,
                                   int free_previous);
QOR_BASE_API void table_set_buff(table_t* table, int row, int col, const void* bytes, int length, int pos);
QOR_BASE_API void table_col_writenull(table_t* table, int row, int col);

// Properties of the table and of its columns: up to 8 texts and 8 integers
// each. Sets give false when every slot holds another key; getters give false
// for an absent key and copy a text only when it fits in dest (size counts
// the NUL); *_len give the text's length + 1, or 0 when absent. A column out
// of range gives false or 0.
QOR_BASE_API bool table_setkv_string(table_t* table, const char* key, const char* value);
QOR_BASE_API bool table_getkv_string(table_t* table, const char* key, char* dest, int size);
QOR_BASE_API int table_kv_string_len(table_t* table, const char* key);
QOR_BASE_API bool table_col_setkv_string(table_t* table, int col, const char* key, const char* value);
QOR_BASE_API bool table_col_getkv_string(table_t* table, int col, const char* key, char* dest, int size);
QOR_BASE_API int table_col_kv_string_len(table_t* table, int col, const char* key);
QOR_BASE_API bool table_setkv_value(table_t* table, int key, int value);
QOR_BASE_API bool table_getkv_value(table_t* table, int key, int* value);
QOR_BASE_API bool table_col_setkv_value(table_t* table, int col, int key, int value);
QOR_BASE_API bool table_col_getkv_value(table_t* table, int col, int key, int* value);

// The flat buffer and the row codec (docs/formats/table-buffer.md and
// row-codec.md). table_size (and its twin table_size_extra) gives the bytes
// table_tobuff writes into the caller's buffer; table_tobuff_extra writes
// that many plus the extra text's length. table_frombuff gives a new table, or
// null when the bytes do not hold one or memory runs out; it never reads past
// length. table_row_frombuff has no length and trusts its caller: the bytes
// must be a row that table_row_tobuff wrote for a table of the same schema in
// this process. It must never receive bytes from a peer or a file; readers of
// outside bytes use the bounded reader (ReadRow in buffer_internal.h).
QOR_BASE_API int table_size(table_t* table);
QOR_BASE_API int table_size_extra(table_t* table);
QOR_BASE_API void table_tobuff(table_t* table, void* buffer);
QOR_BASE_API void table_tobuff_extra(table_t* table, void* buffer, const char* extra);
QOR_BASE_API table_t* table_frombuff(const void* buffer, int length);
QOR_BASE_API table_t* table_frombuff_extra(const void* buffer, int length);
QOR_BASE_API int table_row_size(table_t* table, int row);
QOR_BASE_API void table_row_tobuff(table_t* table, int row, void* buffer);
QOR_BASE_API void table_row_frombuff(table_t* table, int row, const void* buffer, int flag);

// Queries: each query that makes a table gives a new one, or null when it
// cannot run (a missing key column or right table, mismatched key types, a
// comparison kind outside 0 to 4, rename lists that do not match, a column name
// that no schema text can hold, a result row wider than 16 MiB or cells of more
// than 2 GiB in all); a selection of names none of which is a column still
// gives a table, with no columns. Names holding what the schema text gives
// meaning to are written so that they parse back to themselves (in quotes, or
// after an empty prefix "=").
// table_sort and table_filter give tables of row indexes. table_update copies
// matching rows into target and returns the source's key column index (-1
// when the source lacks it). table_move_colsname renames in place: it returns
// the table itself, or null with nothing changed.
QOR_BASE_API table_t* table_select(table_t* table, const char* cols, int first, int count);
QOR_BASE_API table_t* table_join(table_t* left, table_t* right, const char* key);
QOR_BASE_API int table_update(table_t* target, table_t* source, const char* key);
QOR_BASE_API table_t* table_sort(table_t* table, int kind, int col);
QOR_BASE_API table_t* table_filter(table_t* table, int kind, const table_cond_t* cond);
QOR_BASE_API table_t* table_group(table_t* table, const char* key);
QOR_BASE_API table_t* table_move_colsname(table_t* table, const char* old_names, const char* new_names);

#ifdef __cplusplus
}
#endif
