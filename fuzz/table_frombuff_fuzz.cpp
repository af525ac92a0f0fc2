// Table buffers as a quote server or the command centre might send them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/table/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every distinct text stays pooled until cleaned; no table is left from the last input.
  table_clean_schema_pool();
  if (size > (1u << 24)) return 0;
  table_t* t = table_frombuff(data, static_cast<int>(size));
  if (!t) return 0;
  // What was read writes, and reads back to the same bytes.
  std::vector<uint8_t> first(static_cast<size_t>(table_size(t)));
  table_tobuff(t, first.data());
  table_t* again = table_frombuff(first.data(), static_cast<int>(first.size()));
  if (!again) std::abort();
  std::vector<uint8_t> second(static_cast<size_t>(table_size(again)));
  table_tobuff(again, second.data());
  if (first != second) std::abort();
  // The queries read every kind of cell that came in.
  if (table_cols(t) > 0) {
    for (int kind = 0; kind <= 4; ++kind) table_destory(table_sort(t, kind, 0));
    table_destory(table_group(t, table_col_name(t, 0)));
    table_destory(table_select(t, table_col_name(t, 0), 0, table_rows(t)));
    table_destory(table_join(t, again, table_col_name(t, 0)));
    for (int r = 0; r < table_rows(t) && r < 64; ++r) {
      for (int c = 0; c < table_cols(t); ++c) {
        table_cast_double(t, r, c);
        table_cast_int64(t, r, c);
        table_get_int64(t, r, c);
      }
    }
  }
  table_destory(again);
  table_destory(t);
  return 0;
}
