// Values as "value" tables and Value lists as "values" tables.
//
//   null       "type:i"
//   int        "type:i;value:i"
//   float      "type:i;value:f"
//   string     "type:i;value:s"
//   indicator  "type:i;id:I;value:t"
//   matrix     "type:i;line:I;column:I" and ";value:t" per cell, in row order
#include <cstdio>
#include <memory>
#include <string>

#include "core/message/cells_internal.h"
#include "core/message/struct_serializer.h"
#include "core/runtime/module_log.h"
#include "core/value/matrix.h"

namespace core_message {

namespace {

// Owning every table through this deleter frees half-built ones on each early return, and also
// when a RuntimeError passes through.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// Builds the one-row table of a value, or gives null if the value has no table form. Column 0
// holds the type, from which Decode chooses how to read the rest. Matrix cells are encoded by
// calling itself, and a RuntimeError passes on to SerializeValue.
TablePtr Encode(const qor_value::Value& value) {
  switch (value.Type()) {
    case qor_value::kNull: {
      TablePtr t(table_create("type:i", 1, "value"));
      if (t) table_set_int(t.get(), 0, 0, qor_value::kNull);
      return t;
    }
    case qor_value::kInt: {
      const int64_t v = value.Int();
      // The value column takes a 32-bit int. 2147483647 still encodes, while 2147483648 would
      // change its value in the cast below.
      if (v < INT32_MIN || v > INT32_MAX) {
        QOR_CORE_LOG(kError, "消息编码：整数%lld超出32位，无法编码！", static_cast<long long>(v));
        return nullptr;
      }
      TablePtr t(table_create("type:i;value:i", 1, "value"));
      if (!t) return nullptr;
      table_set_int(t.get(), 0, 0, qor_value::kInt);
      table_set_int(t.get(), 0, 1, static_cast<int>(v));
      return t;
    }
    case qor_value::kFloat: {
      TablePtr t(table_create("type:i;value:f", 1, "value"));
      if (!t) return nullptr;
      table_set_int(t.get(), 0, 0, qor_value::kFloat);
      table_set_float(t.get(), 0, 1, value.Float());
      return t;
    }
    case qor_value::kString: {
      TablePtr t(table_create("type:i;value:s", 1, "value"));
      if (!t) return nullptr;
      table_set_int(t.get(), 0, 0, qor_value::kString);
      table_set_str(t.get(), 0, 1, value.Str(), 1);
      return t;
    }
    case qor_value::kIndicator: {
      const qor_value::IIndicator* indicator = value.Indicator();
      table_t* own = nullptr;
      if (!indicator || !indicator->MakeTable(&own) || !own) return nullptr;
      // Takes hold of the indicator's table at once, so it is freed if the outer table cannot be
      // made.
      TablePtr body(own);
      TablePtr t(table_create("type:i;id:I;value:t", 1, "value"));
      if (!t) return nullptr;
      table_set_int(t.get(), 0, 0, qor_value::kIndicator);
      table_set_uint(t.get(), 0, 1, indicator->GetId());
      // The outer table owns the body from here on, hence the release.
      table_set_table_raw(t.get(), 0, 2, body.release());
      return t;
    }
    case qor_value::kMatrix: {
      const qor_value::Matrix& m = value.Matrix();
      const uint32_t rows = m.RowNum();
      const uint32_t columns = m.ColumnNum();
      std::string schema = "type:i;line:I;column:I";
      // The count is formed in 64 bits, since two 32-bit sizes can overflow when multiplied. A 2
      // by 3 matrix adds six columns to the first three.
      for (uint64_t i = 0, n = uint64_t{rows} * columns; i < n; ++i) schema += ";value:t";
      TablePtr t(table_create(schema.c_str(), 1, "value"));
      if (!t) return nullptr;
      table_set_int(t.get(), 0, 0, qor_value::kMatrix);
      table_set_uint(t.get(), 0, 1, rows);
      table_set_uint(t.get(), 0, 2, columns);
      for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
          TablePtr cell = Encode(m.GetAt(r, c));
          // One cell without a table form gives up the whole matrix; t frees the cells already
          // placed in it.
          if (!cell) return nullptr;
          // The first three columns are type, line and column. In a 2 by 3 matrix cell (1, 2) goes
          // to 3 + 1 * 3 + 2 = 8, the last of nine columns.
          table_set_table_raw(t.get(), 0, static_cast<int>(3 + uint64_t{r} * columns + c), cell.release());
        }
      }
      return t;
    }
    default: return nullptr;
  }
}

// Reads one value back by the type in column 0. Each kind asks for the columns it needs and
// ignores further ones; an unknown type is refused.
bool Decode(table_t* table, qor_value::Value& value, IndicatorFactory factory) {
  if (!table || table_rows(table) != 1 || table_cols(table) < 1) return false;
  const int columns = table_cols(table);
  switch (table_get_int(table, 0, 0)) {
    case qor_value::kNull: value = qor_value::Value(); return true;
    case qor_value::kInt:
      if (columns < 2) return false;
      value = table_get_int(table, 0, 1);
      return true;
    case qor_value::kFloat:
      if (columns < 2) return false;
      value = table_get_float(table, 0, 1);
      return true;
    case qor_value::kString: {
      if (columns < 2) return false;
      const char* text = TextCell(table, 0, 1);
      // A cell that holds no text counts as an empty string and does not fail the value.
      value = text ? text : "";
      return true;
    }
    case qor_value::kIndicator: {
      if (!factory || columns < 3) return false;
      const qor_value::IIndicator* indicator =
          factory(table_get_uint(table, 0, 1), TableCell(table, 0, 2));
      if (!indicator) return false;
      value = indicator;
      return true;
    }
    case qor_value::kMatrix: {
      // Besides securing the three leading columns, this keeps columns - 3 below from being
      // negative, which the cast would turn into a huge limit.
      if (columns < 3) return false;
      const uint32_t rows = table_get_uint(table, 0, 1);
      const uint32_t cols = table_get_uint(table, 0, 2);
      // The cells must be in the table: what arrives bounds what is made.
      if (uint64_t{rows} * cols > static_cast<uint64_t>(columns - 3)) return false;
      value = qor_value::Value();
      qor_value::Matrix* m = value.ToMatrix(rows, cols);
      for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
          qor_value::Value cell;
          // A missing cell arrives here as a null table, which Decode refuses. The matrix has been
          // made by then, so after false value may hold only part of the cells.
          if (!Decode(TableCell(table, 0, static_cast<int>(3 + uint64_t{r} * cols + c)), cell, factory)) {
            return false;
          }
          m->SetAt(r, c, cell);
        }
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool StructSerializer::SerializeValue(const qor_value::Value& value, table_t** out) {
  if (!out) return false;
  *out = nullptr;
  // Encode can throw a RuntimeError. *out is already null at this point, so a caller finds null
  // after any failure.
  try {
    *out = Encode(value).release();
  } catch (const cmd_system::RuntimeError& e) {
    std::printf("Serialize exception: %s\n", e.Message().c_str());
    return false;
  }
  return *out != nullptr;
}

bool StructSerializer::SerializeValues(const std::vector<qor_value::Value>& values, table_t** out) {
  if (!out) return false;
  *out = nullptr;
  TablePtr list(table_create("type:t", static_cast<int>(values.size()), "values"));
  if (!list) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    table_t* v = nullptr;
    // Leaving here frees the list with the rows it already holds, and *out stays null. An empty
    // vector never gets here and yields a table of no rows.
    if (!SerializeValue(values[i], &v)) return false;
    table_set_table_raw(list.get(), static_cast<int>(i), 0, v);
  }
  *out = list.release();
  return true;
}

bool StructSerializer::UnSerializeValue(table_t* table, qor_value::Value& value, IndicatorFactory factory) {
  // Bad input thus ends as false and not as an exception in the caller.
  try {
    return Decode(table, value, factory);
  } catch (const cmd_system::RuntimeError& e) {
    std::printf("UnSerialize exception: %s\n", e.Message().c_str());
    return false;
  }
}

bool StructSerializer::UnSerializeValues(table_t* table, std::vector<qor_value::Value>& values,
                                         IndicatorFactory factory) {
  if (!table) return false;
  for (int r = 0, rows = table_rows(table); r < rows; ++r) {
    qor_value::Value v;
    // Rows read before a failing one stay in values, so after false the caller must not take the
    // vector as complete.
    if (!UnSerializeValue(TableCell(table, r, 0), v, factory)) return false;
    values.push_back(std::move(v));
  }
  return true;
}

// Counts rows without decoding them, so UnSerializeValues may still fail on the same table.
int StructSerializer::UnSerializeValuesCount(table_t* table) { return table ? table_rows(table) : 0; }

}  // namespace core_message
