// Row buffers read into a row of a table of one of several schemas.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/table/buffer_internal.h"
#include "base/table/table.h"

namespace {
const char* const kSchemas[] = {
    "v:i",
    "s:s;b:b",
    "t:t",
    "code:6c;t:T;open:p;high:p;low:p;close:p;vol:v;amount:v;name:s",
    "a:c;b:h;c:i;d:q;e:f;f:d;g:s;h:t;i:C;j:H;k:I;l:Q;m:b;n:T;o:p;p:v",
    "z:0c;w:;sub:t;bin:b",
};
constexpr size_t kCount = sizeof(kSchemas) / sizeof(kSchemas[0]);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every distinct text stays pooled until cleaned; no table is left from the last input.
  table_clean_schema_pool();
  if (size < 1) return 0;
  table_t* t = table_create(kSchemas[data[0] % kCount], 2, "");
  if (qor_base::ReadRow(t->body, 1, data + 1, size - 1)) {
    std::vector<uint8_t> row(static_cast<size_t>(table_row_size(t, 1)));
    table_row_tobuff(t, 1, row.data());
    if (!qor_base::ReadRow(t->body, 0, row.data(), row.size())) std::abort();
    std::vector<uint8_t> again(static_cast<size_t>(table_row_size(t, 0)));
    table_row_tobuff(t, 0, again.data());
    if (row != again) std::abort();
  }
  table_destory(t);
  return 0;
}
