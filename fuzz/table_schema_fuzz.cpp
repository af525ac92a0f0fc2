// Schema texts: parsed, filled, written, read back and renamed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/table/table.h"

namespace {

bool SameColumn(table_t* a, int ca, table_t* b, int cb) {
  return std::string(table_col_name(a, ca)) == table_col_name(b, cb) &&
         table_col_type(a, ca) == table_col_type(b, cb) && table_col_size(a, ca) == table_col_size(b, cb);
}

// Group and join write the names of the source into their results: each
// result is refused or has exactly the columns asked for, names as they stand.
void CheckQueriesKeepNames(table_t* t) {
  const char* first = table_col_name(t, 0);
  if (table_t* g = table_group(t, first)) {
    if (table_cols(g) != table_cols(t) + 1) std::abort();
    for (int c = 0; c < table_cols(t); ++c) {
      if (std::string(table_col_name(g, c)) != table_col_name(t, c)) std::abort();
      int type = table_col_index(t, first) == c ? table_col_type(t, c) : 6;
      if (table_col_type(g, c) != type) std::abort();
    }
    table_destory(g);
  }
  // A left table of the first column alone takes every other one from the join.
  table_t* left = table_create(nullptr, 1, "");
  if (std::string(first).find(',') == std::string::npos) {
    table_destory(left);
    left = table_select(t, first, 0, 1);
  }
  if (!left || table_cols(left) != 1) {
    table_destory(left);
    return;
  }
  if (table_t* j = table_join(left, t, first)) {
    int k = 1;
    for (int c = 0; c < table_cols(t); ++c) {
      if (std::string(table_col_name(t, c)) == first) continue;
      if (k >= table_cols(j) || !SameColumn(j, k, t, c)) std::abort();
      ++k;
    }
    if (k != table_cols(j) || !SameColumn(j, 0, left, 0)) std::abort();
    table_destory(j);
  }
  table_destory(left);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every distinct text stays pooled until cleaned; no table is left from the last input.
  table_clean_schema_pool();
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  table_t* t = table_create(text.c_str(), 0, "fuzz");
  if (!t) return 0;
  if (table_width(t) > (1 << 20)) {
    table_destory(t);
    return 0;
  }
  table_insert(t, 0, 2);
  std::string names;
  for (int c = 0; c < table_cols(t); ++c) {
    table_set_int64(t, 0, c, -1);
    table_set_str(t, 1, c, "text", 1);
    table_set_binary(t, 0, c, 3, "bin", 1);
    table_col_writenull(t, 1, c);
    if (c) names += ',';
    names += table_col_name(t, c);
  }
  table_append(t);
  table_tidy(t);
  std::vector<uint8_t> b(static_cast<size_t>(table_size(t)));
  table_tobuff(t, b.data());
  table_t* back = table_frombuff(b.data(), static_cast<int>(b.size()));
  if (!back) std::abort();
  std::vector<uint8_t> again(static_cast<size_t>(table_size(back)));
  table_tobuff(back, again.data());
  if (b != again) std::abort();
  table_destory(table_select(t, names.c_str(), 0, 3));
  table_destory(table_sort(t, 1, 0));
  if (table_cols(t) > 0) CheckQueriesKeepNames(t);
  if (table_cols(t) > 0) table_move_colsname(t, table_col_name(t, 0), "renamed");
  table_destory(back);
  table_destory(t);
  return 0;
}
