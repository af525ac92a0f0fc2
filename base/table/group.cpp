// table_group: one row per key value, with counts and statistics of the other columns.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/table/alloc_internal.h"
#include "base/table/guard_internal.h"
#include "base/table/query_util_internal.h"
#include "base/table/schema_pool_internal.h"
#include "base/table/schema_writer_internal.h"

using namespace qor_base;

namespace {

// Count, sum, average, maximum and minimum of one column over one group.
void Stats(table_t* table, int col, const std::vector<int>& rows, double out[5]) {
  uint32_t type = TableData::Of(table)->column(col).type;
  // Columns of types not handled below keep these five zeros, the count included, so a count of 0
  // here does not mean an empty group.
  std::fill(out, out + 5, 0.0);
  if (type != kColInt && type != kColInt64 && type != kColFloat && type != kColDouble) return;
  double sum = 0, hi = 0, lo = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    int r = rows[i];
    // Sums are kept in double, so int64 values beyond 2^53 may be rounded. Null marks are not
    // consulted: a marked cell takes part with its stored value.
    double v = type == kColInt     ? table_get_int(table, r, col)
               : type == kColInt64 ? static_cast<double>(table_get_int64(table, r, col))
               : type == kColFloat ? table_get_float(table, r, col)
                                   : table_get_double(table, r, col);
    sum += v;
    // The first row seeds both extremes. Starting from 0 would be wrong for a group of -5 and -2,
    // whose maximum is -2.
    if (i == 0 || v > hi) hi = v;
    if (i == 0 || v < lo) lo = v;
  }
  double n = static_cast<double>(rows.size());
  out[0] = n;
  out[1] = sum;
  out[2] = n ? sum / n : 0;
  out[3] = hi;
  out[4] = lo;
}

table_t* Group(table_t* table, const char* key) {
  TableData* src = TableData::Of(table);
  int k = src->schema().IndexOf(key);
  if (k < 0) return nullptr;
  uint32_t key_type = src->column(k).type;
  // Keys of these types are refused because their cells hold pointers to blocks, and the key copy
  // below handles text pointers and plain bytes only.
  if (key_type == kColTable || key_type == kColBinary) return nullptr;

  SchemaWriter writer;
  std::vector<WantedColumn> want;
  for (int c = 0; c < src->cols(); ++c) {
    const TableColumn& col = src->column(c);
    if (c == k) {
      writer.AddColumn(col.name, col.type, col.count);
      want.push_back({col.name, col.type, col.size});
    } else {
      // A non-key column becomes five doubles, 40 bytes, matching the array that Stats fills. For
      // 10, 20 and 30 they are 3, 60, 20, 30, 10.
      writer.AddColumn(col.name, kColDouble, 5);
      want.push_back({col.name, kColDouble, 5 * sizeof(double)});
    }
    writer.Separate();
  }
  writer.AddPlain("_ROWS_:t");
  want.push_back({"_ROWS_", kColTable, sizeof(table_t*)});
  if (!writer.ok()) return nullptr;
  SchemaRef schema = TableSchemaPool::Get(writer.text());
  // The schema was built from text, so its columns are checked against want before the copies
  // below rely on their types and sizes.
  if (!HasColumns(*schema, want, -1, 0)) return nullptr;

  // Groups in order of first appearance; each row joins the group of its key.
  std::unordered_map<std::string_view, size_t> group_of;
  std::vector<std::vector<int>> groups;
  for (int r = 0; r < src->rows(); ++r) {
    // The candidate index is the next free one and is kept only if the key is new, so map and
    // vector stay in step. Keys A, B, A give the groups {0, 2} and {1}. The map holds views, so
    // the key bytes must stay valid throughout the loop.
    auto it = group_of.emplace(KeyOf(*src, r, k), groups.size());
    if (it.second) groups.emplace_back();
    groups[it.first->second].push_back(r);
  }

  if (!QueryMayMake(*schema, static_cast<int>(groups.size()))) return nullptr;
  // TablePtr owns the table while it is filled, so an exception from a later allocation releases
  // it.
  TablePtr result(TableData::Create(schema, static_cast<int>(groups.size()), ""));
  if (!result) return nullptr;
  TableData* dst = result->body;
  const TableColumn& key_col = src->column(k);
  for (size_t g = 0; g < groups.size(); ++g) {
    int row = static_cast<int>(g);
    const std::vector<int>& rows = groups[g];
    for (int c = 0; c < src->cols(); ++c) {
      uint8_t* cell = dst->Cell(row, c);
      if (c != k) {
        double stats[5];
        Stats(table, c, rows, stats);
        std::memcpy(cell, stats, sizeof stats);
        continue;
      }
      // A group is created together with its first row, so rows[0] exists, and its key stands for
      // the whole group.
      const uint8_t* from = src->Cell(rows[0], k);
      if (key_type == kColString) {
        const char* s = LoadPtr<char>(from);
        // The text is duplicated because each table owns its text cells; sharing the pointer would
        // have both free it.
        StorePtr(cell, s ? TableStrCopy(s, std::strlen(s)) : nullptr);
      } else if (key_col.size) {
        std::memcpy(cell, from, key_col.size);
      }
    }
    // The index src->cols() is the added _ROWS_ column, which follows the source columns; its cell
    // takes over the table of row numbers.
    StorePtr(dst->Cell(row, src->cols()), MakeRowIndex(rows));
  }
  return result.release();
}

}  // namespace

extern "C" table_t* table_group(table_t* table, const char* key) {
  if (!table || !key) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return Group(table, key); });
}
