// Exports of the flat buffer and the row codec.
#include <cstdint>
#include <cstring>

#include "base/table/buffer_internal.h"
#include "base/table/guard_internal.h"

using namespace qor_base;

namespace {

// The null test must come before Of. With 3 rows, rows 0 to 2 pass and 3 is refused.
bool RowOk(table_t* table, int row) {
  return table && row >= 0 && row < TableData::Of(table)->rows();
}

}  // namespace

extern "C" {

// Counts no extra text: a buffer for table_tobuff_extra has to allow for that text as well. The 0
// given to Guarded is the result when the work throws.
int table_size(table_t* table) {
  return table ? Guarded(0, [&] { return static_cast<int>(BufferSize(*TableData::Of(table), 0)); }) : 0;
}
int table_size_extra(table_t* table) { return table_size(table); }

// No length is passed, so the buffer must already hold table_size bytes.
void table_tobuff(table_t* table, void* buffer) {
  if (table && buffer) {
    Guarded([&] { WriteBuffer(*TableData::Of(table), static_cast<uint8_t*>(buffer), {}); });
  }
}

void table_tobuff_extra(table_t* table, void* buffer, const char* extra) {
  if (table && buffer) {
    Guarded(
        [&] { WriteBuffer(*TableData::Of(table), static_cast<uint8_t*>(buffer), extra ? extra : ""); });
  }
}

table_t* table_frombuff(const void* buffer, int length) {
  // A negative length has to be refused before the cast, which would turn it into a huge size.
  if (!buffer || length <= 0) return nullptr;
  return Guarded<table_t*>(nullptr, [&] {
    return ReadBuffer(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length));
  });
}
// The reader steps over any extra text without keeping it, so both forms share one path.
table_t* table_frombuff_extra(const void* buffer, int length) { return table_frombuff(buffer, length); }

int table_row_size(table_t* table, int row) {
  if (!RowOk(table, row)) return 0;
  return Guarded(0, [&] { return static_cast<int>(RowSize(*TableData::Of(table), row)); });
}

void table_row_tobuff(table_t* table, int row, void* buffer) {
  if (RowOk(table, row) && buffer) {
    Guarded([&] { WriteRow(*TableData::Of(table), row, static_cast<uint8_t*>(buffer)); });
  }
}

void table_row_frombuff(table_t* table, int row, const void* buffer, int flag) {
  // A zero flag leaves the row untouched.
  if (!flag || !RowOk(table, row) || !buffer) return;
  // The caller vouches for the row's bytes; their length is not passed.
  Guarded([&] { ReadRow(TableData::Of(table), row, static_cast<const uint8_t*>(buffer), SIZE_MAX); });
}

}  // extern "C"
