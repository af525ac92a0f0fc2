// Table cells read and written as Values, by the column's type letter of the
// table type (" chiqfdstCHIQbTpv", codes 1 to 16).
#include <cstring>
#include <string>

#include "core/value/matrix.h"
#include "core/value/matrix_internal.h"

namespace qor_value {

namespace {

// Moves single cells between a table and Values, and from one table to another. Reading and
// writing both ask the table for the column's type code and convert by it; a pair with no
// conversion ends in an error. Writing takes fewer pairs than reading: a 64-bit integer cell can
// be read, but a number Value is written only to 32-bit integer and float columns. CloneTable uses
// both ways in: cells a sub-matrix holds itself are written from their Values, the rest are copied
// from the root with no Value between.
enum Column : int {
  kChar = 1,
  kShort = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat32 = 5,
  kDouble = 6,
  kText = 7,
  kTable = 8,
  kUChar = 9,
  kUShort = 10,
  kUInt32 = 11,
  kUInt64 = 12,
  kBinary = 13,
  kTime = 14,
  kPrice = 15,
  kVolume = 16,
};

// MatrixFail does not return, so a branch may end here without break or return, and an inner
// switch whose default lands here cannot run on into the next case.
[[noreturn]] void Unsupported() { MatrixFail("矩阵不支持的操作"); }

// A fixed text cell: the text with its terminating zero, cut to the cell,
// the rest of the cell zeroed.
void WriteFixedText(table_t* table, int row, int column, const char* text) {
  const int size = table_col_size(table, column);
  // A negative size cast to size_t would ask for a huge string, so such a column is left
  // untouched.
  if (size <= 0) return;
  std::string cell(static_cast<size_t>(size), '\0');
  // "abc" in a cell of 6 copies 4 bytes and leaves two zeros; in a cell of 3 the text fills it and
  // no terminating zero is stored.
  std::memcpy(&cell[0], text, std::min(std::strlen(text) + 1, cell.size()));
  table_set_buff(table, row, column, cell.data(), size, 0);
}

std::string TimeText(uint64_t word) {
  char buffer[64] = {};
  if (!qor_time_t::FormatTimeToString(qor_time_t(word), "%Y-%m-%d %H:%M:%S %06u", buffer, sizeof buffer,
                                      0)) {
    Unsupported();
  }
  return buffer;
}

}  // namespace

Value ReadTableCell(table_t* table, uint32_t row_index, uint32_t column_index) {
  const int row = static_cast<int>(row_index);
  const int column = static_cast<int>(column_index);
  switch (table_col_type(table, column)) {
    case kChar:
      // Only a char column wider than one byte holds text; a one-byte cell reads as a number, even
      // if a string was written to it.
      if (table_col_size(table, column) > 1) {
        const char* bytes = static_cast<const char*>(table_get_buff(table, row, column));
        const size_t size = static_cast<size_t>(table_col_size(table, column));
        // The length is bounded by the cell, since a text that fills it has no terminating zero.
        return Value(std::string(bytes, strnlen(bytes, size)));
      }
      // The sign is kept: byte 0xFF gives -1 here and 255 in an unsigned char column.
      return Value(static_cast<int>(static_cast<int8_t>(table_get_int(table, row, column))));
    case kUChar: return Value(static_cast<int>(static_cast<uint8_t>(table_get_uint(table, row, column))));
    case kShort:
    case kInt32: return Value(table_get_int(table, row, column));
    case kInt64:
    case kUInt64: return Value(table_get_int64(table, row, column));
    case kUShort:
    case kUInt32: return Value(static_cast<int>(table_get_uint(table, row, column)));
    case kFloat32: return Value(table_get_float(table, row, column));
    case kDouble: return Value(static_cast<float>(table_get_double(table, row, column)));
    case kText: return Value(table_get_str(table, row, column));
    case kTable: {
      Value v;
      // The nested table is handed over as it lies in the cell, not cloned, unlike in
      // WriteTableCell.
      v.ToMatrix(table_get_table(table, row, column), false);
      return v;
    }
    case kTime: return Value(qor_time_t(table_get_uint64(table, row, column)));
    case kPrice: return Value(PFloat(static_cast<uint64_t>(table_get_pfloat(table, row, column))));
    case kVolume: return Value(VFloat(static_cast<uint64_t>(table_get_vfloat(table, row, column))));
    // Binary columns end here too; OnDestroyParent catches the error and leaves such a cell null.
    default: Unsupported();
  }
}

void WriteTableCell(table_t* table, uint32_t row_index, uint32_t column_index, const Value& value) {
  const int row = static_cast<int>(row_index);
  const int column = static_cast<int>(column_index);
  const int type = table_col_type(table, column);
  switch (value.Type()) {
    case kInt:
    case kFloat:
      // An int Value does not fit a float column and is refused, while a float Value may go to an
      // int column through Int().
      if (type == kFloat32 && value.IsFloat()) {
        table_set_float(table, row, column, value.Float());
      } else if (type == kInt32) {
        const int64_t v = value.Int();
        // An int beyond the cell is no value of it: refused, not cut.
        if (v < INT32_MIN || v > INT32_MAX) Unsupported();
        table_set_int(table, row, column, static_cast<int>(v));
      } else {
        Unsupported();
      }
      return;
    case kString:
      switch (type) {
        case kChar: WriteFixedText(table, row, column, value.Str()); return;
        case kText: table_set_str(table, row, column, value.Str(), 1); return;
        case kTime: table_set_uint64(table, row, column, value.QorTimeT()); return;
        case kPrice: table_set_pfloat(table, row, column, static_cast<int64_t>(value.Pfloat())); return;
        case kVolume: table_set_vfloat(table, row, column, static_cast<int64_t>(value.Vfloat())); return;
        default: Unsupported();
      }
    case kMatrix: {
      if (type != kTable) Unsupported();
      // CloneTable gives null for a dense matrix or a sub-matrix over one, so only matrices backed
      // by a table can be stored in a cell.
      table_t* copy = value.Matrix().CloneTable();
      if (!copy) Unsupported();
      table_set_table(table, row, column, copy, 1);
      table_destory(copy);
      return;
    }
    case kPFloat:
    case kVFloat: {
      const bool price = value.IsPFloat();
      // A price goes only to a price column and a volume only to a volume column, as the raw
      // 64-bit word; a text column takes either one formatted.
      if (type == (price ? kPrice : kVolume)) {
        const uint64_t word = price ? value.Pfloat() : value.Vfloat();
        table_set_uint64(table, row, column, word);
      } else if (type == kText) {
        char buffer[300] = {};
        if (price) {
          PFloat(value.Pfloat()).GetStrValue(buffer, sizeof buffer);
        } else {
          VFloat(value.Vfloat()).GetStrValue(buffer, sizeof buffer);
        }
        table_set_str(table, row, column, buffer, 1);
      } else {
        Unsupported();
      }
      return;
    }
    case kQorTime:
      switch (type) {
        case kTime: table_set_uint64(table, row, column, value.QorTimeT()); return;
        // The text is cut to the cell: date and time to the second take 19 characters, so a cell
        // of 19 bytes keeps just those.
        case kChar: WriteFixedText(table, row, column, TimeText(value.QorTimeT()).c_str()); return;
        case kText: table_set_str(table, row, column, TimeText(value.QorTimeT()).c_str(), 1); return;
        default: Unsupported();
      }
    case kQorObject: return;  // nothing to write, and no error
    default: Unsupported();
  }
}

void CopyTableCell(table_t* target, uint32_t target_row, uint32_t target_column, table_t* source,
                   uint32_t source_row, uint32_t source_column) {
  const int tr = static_cast<int>(target_row);
  const int tc = static_cast<int>(target_column);
  const int sr = static_cast<int>(source_row);
  const int sc = static_cast<int>(source_column);
  // The type is taken from the source alone, so the target column must have the same type;
  // CloneTable ensures this by building its schema from the root's own declarations.
  switch (table_col_type(source, sc)) {
    case kText: table_set_str(target, tr, tc, table_get_str(source, sr, sc), 1); break;
    case kTable: table_set_table(target, tr, tc, table_get_table(source, sr, sc), 1); break;
    case kBinary:
      table_set_binary(target, tr, tc, table_get_binary_len(source, sr, sc),
                       table_get_binary(source, sr, sc), 1);
      break;
    default: {
      const int size = table_col_size(source, sc);
      const void* bytes = table_get_buff(source, sr, sc);
      // Nothing is written for an empty or absent buffer, but the null mark below is still carried
      // over.
      if (size > 0 && bytes) table_set_buff(target, tr, tc, bytes, size, 0);
      break;
    }
  }
  if (table_col_isnull(source, sr, sc)) table_col_writenull(target, tr, tc);
}

}  // namespace qor_value
