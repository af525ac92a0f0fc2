// Exports for the life, shape, rows and properties of a table.
#include <cstring>

#include "base/table/guard_internal.h"
#include "base/table/table_data_internal.h"

using qor_base::Guarded;
using qor_base::TableData;
using qor_base::TablePropBlock;

namespace {

// Lets table_create take null for its schema or name; a null pointer must not be turned into a
// string.
const char* Or(const char* text) { return text ? text : ""; }

// True means the key exists, not that dest was filled. The value "abc" needs 4 bytes, so a size of
// 3 leaves dest untouched and still gives true; a text is never cut short. A null dest simply asks
// whether the key is there.
bool GetText(const TablePropBlock* block, const char* key, char* dest, int size) {
  const TablePropBlock::Text* t = block ? block->FindText(key) : nullptr;
  if (!t) return false;
  size_t need = std::strlen(t->value) + 1;
  if (dest && size > 0 && need <= static_cast<size_t>(size)) std::memcpy(dest, t->value, need);
  return true;
}

int TextLen(const TablePropBlock* block, const char* key) {
  const TablePropBlock::Text* t = block ? block->FindText(key) : nullptr;
  // Counting the NUL keeps an empty text (1) apart from an absent key (0), and the result can be
  // used directly as the size for GetText.
  return t ? static_cast<int>(std::strlen(t->value) + 1) : 0;
}

// Column properties live at index col + 1, with 0 for the table itself. Unchecked, a col of -1
// would therefore reach the table's own properties.
bool ColumnOk(table_t* table, int col) { return col >= 0 && col < TableData::Of(table)->cols(); }

}  // namespace

extern "C" {

table_t* table_create(const char* schema, int rows, const char* name) {
  return Guarded<table_t*>(nullptr, [&] { return TableData::Create(Or(schema), rows, Or(name)); });
}

table_t* table_clone(table_t* table) {
  if (!table) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return TableData::Of(table)->Clone(); });
}

// Each call adds a holder who must end with a table_destory of their own.
void table_assign(table_t* table) {
  if (table) TableData::Of(table)->AddRef();
}

void table_destory(table_t* table) { TableData::Release(table); }

int table_rows(table_t* table) { return TableData::Of(table)->rows(); }
int table_cols(table_t* table) { return TableData::Of(table)->cols(); }
int table_width(table_t* table) { return static_cast<int>(TableData::Of(table)->schema().width()); }

int table_pod_size(table_t* table) {
  TableData* t = TableData::Of(table);
  // Rows times the width of one row, so 3 rows of 16 bytes give 48. Texts or nested tables that
  // cells point to aren't counted; table_size gives the bytes of the flat buffer.
  return static_cast<int>(static_cast<int64_t>(t->rows()) * t->schema().width());
}

bool table_is_pod(table_t* table) { return TableData::Of(table)->schema().plain(); }
const char* table_schema(table_t* table) { return TableData::Of(table)->schema().text().c_str(); }
const char* table_name(table_t* table) { return TableData::Of(table)->name().c_str(); }

int table_col_index(table_t* table, const char* name) {
  if (!name) return -1;
  return Guarded(-1, [&] { return TableData::Of(table)->schema().IndexOf(name); });
}

// The index goes to column() unchecked, here and in the three getters below, so column() itself
// has to supply the blank answers promised for an index out of range.
int table_col_type(table_t* table, int col) {
  return static_cast<int>(TableData::Of(table)->column(col).type);
}
int table_col_size(table_t* table, int col) {
  return static_cast<int>(TableData::Of(table)->column(col).size);
}
int table_col_offset(table_t* table, int col) {
  return static_cast<int>(TableData::Of(table)->column(col).offset);
}
const char* table_col_name(table_t* table, int col) {
  return TableData::Of(table)->column(col).name.c_str();
}
int table_pkcol(table_t* table) { return TableData::Of(table)->schema().key_col(); }
int table_pkorder(table_t* table) { return TableData::Of(table)->schema().key_order(); }

int table_append(table_t* table) {
  return Guarded(-1, [&] { return TableData::Of(table)->Append(); });
}
// Nothing is reported when memory runs out; a caller who needs to know can compare table_rows
// before and after.
void table_insert(table_t* table, int pos, int count) {
  Guarded([&] { TableData::Of(table)->Insert(pos, count); });
}
// Runs outside Guarded, so Delete must not throw: an exception would leave through the C
// interface.
void table_delete(table_t* table, int pos, int count) { TableData::Of(table)->Delete(pos, count); }
bool table_tidy(table_t* table) {
  return Guarded(false, [&] { return TableData::Of(table)->Tidy(); });
}
bool table_is_tidy(table_t* table) { return TableData::Of(table)->IsTidy(); }

int table_fill(table_t* target, int target_row, table_t* source, int source_row) {
  TableData* t = TableData::Of(target);
  TableData* s = TableData::Of(source);
  // A row out of range copies nothing but returns the source's column count, the same answer as a
  // completed copy. Only -1 tells of a failure.
  if (target_row < 0 || target_row >= t->rows() || source_row < 0 || source_row >= s->rows()) {
    return s->cols();
  }
  return Guarded(-1, [&] { return qor_base::CopyRowByName(t, target_row, *s, source_row); });
}

bool table_setkv_string(table_t* table, const char* key, const char* value) {
  // Setters use what Props returns without a null test and run under Guarded, since storing may
  // need memory. Getters go through PropsIfAny, which can give null, and treat that as an absent
  // key.
  return Guarded(false, [&] { return TableData::Of(table)->Props(0)->SetText(key, value); });
}

bool table_getkv_string(table_t* table, const char* key, char* dest, int size) {
  return GetText(TableData::Of(table)->PropsIfAny(0), key, dest, size);
}

int table_kv_string_len(table_t* table, const char* key) {
  return TextLen(TableData::Of(table)->PropsIfAny(0), key);
}

bool table_col_setkv_string(table_t* table, int col, const char* key, const char* value) {
  // ColumnOk has to come first: the short circuit keeps Props from being asked for a column that
  // doesn't exist.
  return ColumnOk(table, col) &&
         Guarded(false, [&] { return TableData::Of(table)->Props(col + 1)->SetText(key, value); });
}

bool table_col_getkv_string(table_t* table, int col, const char* key, char* dest, int size) {
  return ColumnOk(table, col) && GetText(TableData::Of(table)->PropsIfAny(col + 1), key, dest, size);
}

int table_col_kv_string_len(table_t* table, int col, const char* key) {
  return ColumnOk(table, col) ? TextLen(TableData::Of(table)->PropsIfAny(col + 1), key) : 0;
}

bool table_setkv_value(table_t* table, int key, int value) {
  return Guarded(false, [&] { return TableData::Of(table)->Props(0)->SetInt(key, value); });
}

bool table_getkv_value(table_t* table, int key, int* value) {
  const TablePropBlock* b = TableData::Of(table)->PropsIfAny(0);
  // Without a property block the result is false and value isn't written, so callers should set
  // their default beforehand.
  return b && b->GetInt(key, value);
}

bool table_col_setkv_value(table_t* table, int col, int key, int value) {
  return ColumnOk(table, col) &&
         Guarded(false, [&] { return TableData::Of(table)->Props(col + 1)->SetInt(key, value); });
}

bool table_col_getkv_value(table_t* table, int col, int key, int* value) {
  if (!ColumnOk(table, col)) return false;
  // Column 0 reads block 1, matching the index table_col_setkv_value stores under; the two must
  // change together.
  const TablePropBlock* b = TableData::Of(table)->PropsIfAny(col + 1);
  return b && b->GetInt(key, value);
}

}  // extern "C"
