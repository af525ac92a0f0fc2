// One row without a header: its cells in column order.
#include <gtest/gtest.h>

#include <cstring>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// Turns a single row into bytes and reads such bytes back into a row of another table with the
// same columns. The caller asks table_row_size first and allocates that much, then
// table_row_tobuff fills it; table_row_frombuff takes no length, so the bytes must match the
// schema. The first test fixes the exact layout, the second the replacement of old cells.
TEST(RowCodec, RowBytesAreTheCellCodings) {
  Table t = Make("v:h;s:s;b:b;t:t;c:3c", 1);
  table_set_int(t.get(), 0, 0, 0x0102);
  table_set_str(t.get(), 0, 1, "ab", 1);
  table_set_buff(t.get(), 0, 4, "xyz", -1, 0);
  // Numbers go low byte first: 0x0102 becomes 02 01.
  Bytes want{0x02, 0x01};
  PutText(want, "ab");
  PutU32(want, 0);  // absent binary
  PutU32(want, 0);  // absent table
  // A fixed character cell is written raw, with neither length nor terminator.
  want.insert(want.end(), {'x', 'y', 'z'});
  ASSERT_EQ(table_row_size(t.get(), 0), static_cast<int>(want.size()));
  Bytes got(want.size());
  table_row_tobuff(t.get(), 0, got.data());
  EXPECT_EQ(got, want);
  // Row 1 is past the single row, so its size is 0.
  EXPECT_EQ(table_row_size(t.get(), 1), 0);
}

TEST(RowCodec, ReadReplacesEveryCellOfTheRow) {
  Table src = Make("v:i;s:s;b:b;t:t", 1);
  table_set_int(src.get(), 0, 0, 77);
  table_set_str(src.get(), 0, 1, "new", 1);
  table_set_binary(src.get(), 0, 2, 2, "hi", 1);
  Table sub = Make("q:q", 1, "sub");
  table_set_int64(sub.get(), 0, 0, 1LL << 40);
  table_set_table(src.get(), 0, 3, sub.get(), 1);
  Bytes row(static_cast<size_t>(table_row_size(src.get(), 0)));
  table_row_tobuff(src.get(), 0, row.data());

  Table dst = Make("v:i;s:s;b:b;t:t", 2);
  table_set_str(dst.get(), 1, 1, "old", 1);
  table_set_binary(dst.get(), 1, 2, 3, "old", 1);
  table_set_table_raw(dst.get(), 1, 3, table_create("z:i", 1, ""));
  table_row_frombuff(dst.get(), 1, row.data(), 0);  // flag 0: nothing
  EXPECT_STREQ(table_get_str(dst.get(), 1, 1), "old");
  table_row_frombuff(dst.get(), 1, row.data(), 1);
  EXPECT_EQ(table_get_int(dst.get(), 1, 0), 77);
  EXPECT_STREQ(table_get_str(dst.get(), 1, 1), "new");
  EXPECT_EQ(table_get_binary_len(dst.get(), 1, 2), 2);
  ASSERT_NE(table_get_table(dst.get(), 1, 3), nullptr);
  EXPECT_EQ(table_get_int64(table_get_table(dst.get(), 1, 3), 0, 0), 1LL << 40);
  EXPECT_STREQ(table_name(table_get_table(dst.get(), 1, 3)), "sub");

  // Empty codings: an empty text, no table, an empty block.
  Table blank = Make("v:i;s:s;b:b;t:t", 1);
  // The coding does not tell absent from empty: a text never set comes back as "", and an absent
  // binary as a non-null block of length 0. An absent table does come back as null.
  Bytes zero(static_cast<size_t>(table_row_size(blank.get(), 0)));
  table_row_tobuff(blank.get(), 0, zero.data());
  table_row_frombuff(dst.get(), 1, zero.data(), 1);
  EXPECT_STREQ(table_get_str(dst.get(), 1, 1), "");
  EXPECT_EQ(table_get_table(dst.get(), 1, 3), nullptr);
  EXPECT_NE(table_get_binary(dst.get(), 1, 2), nullptr);
  EXPECT_EQ(table_get_binary_len(dst.get(), 1, 2), 0);
  table_row_frombuff(dst.get(), 2, zero.data(), 1);  // out of range: nothing
}

}  // namespace
