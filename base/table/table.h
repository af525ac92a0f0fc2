// The self-describing table: plain C exports of libqor_base.so.
#pragma once

#include <stddef.h>
#include <stdint.h>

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

// Life and shape.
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

// Rows.
QOR_BASE_API int table_append(table_t* table);
QOR_BASE_API void table_insert(table_t* table, int pos, int count);
QOR_BASE_API void table_delete(table_t* table, int pos, int count);
QOR_BASE_API bool table_tidy(table_t* table);
QOR_BASE_API bool table_is_tidy(table_t* table);
QOR_BASE_API int table_fill(table_t* target, int target_row, table_t* source, int source_row);

// Reading cells.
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

// Writing cells.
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

// Properties of the table and of its columns.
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

// The flat buffer and the row codec.
QOR_BASE_API int table_size(table_t* table);
QOR_BASE_API int table_size_extra(table_t* table);
QOR_BASE_API void table_tobuff(table_t* table, void* buffer);
QOR_BASE_API void table_tobuff_extra(table_t* table, void* buffer, const char* extra);
QOR_BASE_API table_t* table_frombuff(const void* buffer, int length);
QOR_BASE_API table_t* table_frombuff_extra(const void* buffer, int length);
QOR_BASE_API int table_row_size(table_t* table, int row);
QOR_BASE_API void table_row_tobuff(table_t* table, int row, void* buffer);
QOR_BASE_API void table_row_frombuff(table_t* table, int row, const void* buffer, int flag);

// Queries.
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
