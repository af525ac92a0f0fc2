// Buffers from outside: cut, lying or hostile ones give null and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/table/buffer_internal.h"
#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// The same inner table goes into both rows of sub, so cuts fall inside nested tables as well as
// between them. Binaries contain zero bytes and are given by length.
Table RichWithNesting() {
  Table inner = Make("x:i;s:s;b:b", 2, "inner");
  table_set_str(inner.get(), 1, 1, "text", 1);
  table_set_binary(inner.get(), 0, 2, 3, "bin", 1);
  table_col_writenull(inner.get(), 0, 0);
  table_col_setkv_string(inner.get(), 2, "k", "v");
  Table t = Make("id:I;name:s;sub:t;blob:b;px:d", 2, "outer");
  table_set_int(t.get(), 0, 0, 1);
  table_set_str(t.get(), 0, 1, "中文", 1);
  table_set_table(t.get(), 0, 2, inner.get(), 1);
  table_set_table(t.get(), 1, 2, inner.get(), 1);
  table_set_binary(t.get(), 1, 3, 4, "\xff\x00\x01\x02", 1);
  table_set_double(t.get(), 1, 4, 3.5);
  table_setkv_string(t.get(), "svc", "kline");
  table_setkv_value(t.get(), 1, 1);
  table_col_writenull(t.get(), 1, 1);
  return t;
}

TEST(HostileBuffer, EveryPrefixGivesNull) {
  Table t = RichWithNesting();
  Bytes full = ToBuff(t.get());
  for (size_t n = 1; n < full.size(); ++n) {
    // An allocation of exactly n bytes: a read past it is caught.
    Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    // Calls table_frombuff directly with the exact length; the result has to be null whether the
    // cut falls in the header, the properties, the null map or a nested table.
    EXPECT_EQ(table_frombuff(cut.data(), static_cast<int>(n)), nullptr) << n;
  }
  Table back = FromBuff(full);
  ASSERT_TRUE(back);
  // The uncut buffer reads and writes back to the same bytes, which shows that the refusals above
  // come from the cut and not from some other flaw in the buffer.
  EXPECT_EQ(ToBuff(back.get()), full);
}

TEST(HostileBuffer, EveryPrefixOfARowGivesFalse) {
  Table t = RichWithNesting();
  Bytes row(static_cast<size_t>(table_row_size(t.get(), 0)));
  table_row_tobuff(t.get(), 0, row.data());
  // The target has the schema of the source row, since the row is read into these columns.
  Table target = Make("id:I;name:s;sub:t;blob:b;px:d", 1);
  table_set_str(target.get(), 0, 1, "unchanged", 1);
  for (size_t n = 0; n < row.size(); ++n) {
    Bytes cut(row.begin(), row.begin() + static_cast<long>(n));
    EXPECT_FALSE(qor_base::ReadRow(target->body, 0, cut.data(), n)) << n;
    // Checked after each failed read: a row that breaks off late, after its text was already
    // decoded, must leave the old text in place.
    EXPECT_STREQ(table_get_str(target.get(), 0, 1), "unchanged");
  }
  EXPECT_TRUE(qor_base::ReadRow(target->body, 0, row.data(), row.size()));
  EXPECT_STREQ(table_get_str(target.get(), 0, 1), "中文");
}

// The size word at offset 4 stays zero in these buffers; NestingIsLimited shows that they are read
// all the same. Rows, or the case itself, sets the word at offset 8.
Bytes Header(const std::string& schema, const std::string& name = "") {
  Bytes b;
  PutU32(b, 1);
  PutU32(b, 0);
  PutU32(b, 0);
  PutText(b, schema);
  PutText(b, name);
  PutText(b, "");
  return b;
}

// Rows start right after the header: no properties.
void Rows(Bytes& b, uint32_t rows) {
  uint32_t at = static_cast<uint32_t>(b.size());
  std::memcpy(b.data() + 8, &at, 4);
  PutU32(b, rows);
}

// A table of one nested-table column, nested `depth` times, written outside in.
Bytes Nested(int depth) {
  Bytes leaf = Header("", "leaf");
  Rows(leaf, 0);
  Bytes level = Header("t:t");
  Rows(level, 1);
  // An outer slot needs the size of what it holds before that is written, so sizes are worked out
  // first. The leaf has 32 bytes and a level 31, so the next slot holds 31 + 4 + 32 = 67. Writing
  // outside in then takes one pass, where wrapping would copy the buffer again for each of 20000
  // levels.
  std::vector<uint32_t> sizes{static_cast<uint32_t>(leaf.size())};
  for (int i = 1; i < depth; ++i) sizes.push_back(static_cast<uint32_t>(level.size() + 4) + sizes.back());
  Bytes b;
  for (int i = depth; i-- > 0;) {
    b.insert(b.end(), level.begin(), level.end());
    PutU32(b, sizes[static_cast<size_t>(i)]);
  }
  b.insert(b.end(), leaf.begin(), leaf.end());
  return b;
}

TEST(HostileBuffer, NestingIsLimited) {
  Bytes ok = Nested(qor_base::kMaxBufferNesting - 1);
  Table t = FromBuff(ok);
  ASSERT_TRUE(t);
  // Writing adds the property counts that these buffers lack: two words for the table and two for
  // its column, 16 bytes, in each nesting level, and 8 bytes in the leaf, which has no columns.
  EXPECT_EQ(table_size(t.get()), static_cast<int>(ok.size()) + 8 * 2 * (qor_base::kMaxBufferNesting - 1) + 8);
  EXPECT_FALSE(FromBuff(Nested(qor_base::kMaxBufferNesting)));
  EXPECT_FALSE(FromBuff(Nested(20000)));  // no stack is exhausted on the way
}

struct LyingCase {
  const char* what;
  Bytes bytes;
};

// The length is chosen near 2^32: from offset 16, where the schema text would start, a 32-bit sum
// wraps round to 0 and would seem to lie inside the buffer.
Bytes LyingSchemaLength() {
  Bytes b;
  PutU32(b, 1);
  PutU32(b, 0);
  PutU32(b, 24);
  PutU32(b, 0xFFFFFFF0u);
  return b;
}

// A million 8-byte cells are announced and 4 bytes follow.
Bytes RowsBeyondBytes() {
  Bytes b = Header("v:q");
  Rows(b, 1000000);
  PutU32(b, 1);
  return b;
}

// The text lengths alone would take 2^31 * 4 = 2^33 bytes, which is 0 in 32-bit arithmetic. The
// count is also one more than a signed int holds.
Bytes RowsNearWrap() {
  Bytes b = Header("v:c;s:s");
  Rows(b, 0x80000000u);
  return b;
}

Bytes RowCountOffsetBeforeExtra() {
  Bytes b = Header("v:i");
  PutU32(b, 1);
  PutU32(b, 1);
  // Offset 12 is the schema length, while the extra text ends at 27; a row count there would
  // overlap the header.
  uint32_t at = 12;
  std::memcpy(b.data() + 8, &at, 4);
  return b;
}

Bytes RowCountOffsetPastEnd() {
  Bytes b = Header("v:i");
  PutU32(b, 0);
  // The buffer has 31 bytes and the offset is 29, so half of the row count would lie outside.
  uint32_t at = static_cast<uint32_t>(b.size() - 2);
  std::memcpy(b.data() + 8, &at, 4);
  return b;
}

Bytes PropertiesPastRowCount() {
  Bytes b = Header("v:i");
  PutU32(b, 1);  // one text property ...
  PutU32(b, 100);  // ... whose key runs into the row count
  // The offset is 35, which is also where the key would start; its 100 bytes would reach 135,
  // beyond the row count and beyond the end.
  uint32_t at = static_cast<uint32_t>(b.size());
  std::memcpy(b.data() + 8, &at, 4);
  PutU32(b, 0);
  return b;
}

Bytes NullMapTooShort() {
  Bytes b = Header("a:c;b:c;c:c");
  // Two counts each for the table and its three columns. The 60 cell bytes at the end are all
  // present, so the map is the one part that is short.
  for (int i = 0; i < 8; ++i) PutU32(b, 0);
  b.push_back(0x40);  // 20 rows x 3 columns need 8 bytes
  uint32_t at = static_cast<uint32_t>(b.size());
  std::memcpy(b.data() + 8, &at, 4);
  PutU32(b, 20);
  b.insert(b.end(), 60, 0);
  return b;
}

Bytes OverflowingSchema() {
  // The first count is 2^32 and would be 0 if cut to 32 bits; the second, times 8 bytes, is past
  // 32 bits too.
  Bytes b = Header("a:4294967296c;b:4294967295q");
  Rows(b, 1);
  return b;
}

Bytes StringLongerThanBuffer() {
  Bytes b = Header("s:s");
  Rows(b, 1);
  // The text would start at offset 35; adding this length in 32 bits gives 34, a position inside
  // the buffer.
  PutU32(b, 0xFFFFFFFFu);
  b.push_back('x');
  return b;
}

Bytes NestedTableLies() {
  Bytes inner = Header("v:q");
  Rows(inner, 5);  // no cells follow
  Bytes b = Header("t:t");
  Rows(b, 1);
  // The slot length is true, so the outer table is in order and the fault must be found while
  // reading the inner one, which lacks 40 bytes.
  PutU32(b, static_cast<uint32_t>(inner.size()));
  b.insert(b.end(), inner.begin(), inner.end());
  return b;
}

// Wide text cells code in four bytes each: a few bytes would ask for gigabytes.
Bytes WideTextCells() {
  Bytes b = Header("s:268435455s");
  // 100 rows of 268435455 pointers at 8 bytes each would need about 215 GB, though the 400 zeros
  // are a complete set of text lengths.
  Rows(b, 100);
  b.insert(b.end(), 400, 0);
  return b;
}

TEST(HostileBuffer, LyingFieldsGiveNull) {
  const LyingCase cases[] = {
      {"schema length", LyingSchemaLength()},
      {"rows beyond bytes", RowsBeyondBytes()},
      {"rows near wrap", RowsNearWrap()},
      {"row-count offset before extra text", RowCountOffsetBeforeExtra()},
      {"row-count offset past end", RowCountOffsetPastEnd()},
      {"properties past row count", PropertiesPastRowCount()},
      {"null map too short", NullMapTooShort()},
      {"cell sizes overflow", OverflowingSchema()},
      {"string longer than buffer", StringLongerThanBuffer()},
      {"nested table lies", NestedTableLies()},
      {"twelve bytes", Bytes(12, 0)},
      {"wide text cells", WideTextCells()},
  };
  // EXPECT lets the loop go on after a failure, and c.what names the case.
  for (const LyingCase& c : cases) EXPECT_FALSE(FromBuff(c.bytes)) << c.what;
}

// The accepted counterpart of the wide case: 3s takes 24 bytes in memory and is coded as one text
// per cell.
TEST(HostileBuffer, CountedTextCellsWithinBoundsRead) {
  Table t = Make("s:3s;v:i", 2);
  table_set_str(t.get(), 1, 0, "x", 1);
  Table back = FromBuff(ToBuff(t.get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(table_col_size(back.get(), 0), 24);
  EXPECT_STREQ(table_get_str(back.get(), 1, 0), "x");
}

TEST(HostileBuffer, RowsThatNeedNoBytesAreCapped) {
  Bytes none = Header("");
  Rows(none, 0xFFFFFFFFu);
  Table t = FromBuff(none);
  ASSERT_TRUE(t);
  // Rows without bytes cannot be checked against the buffer's length, so the count is cut to the
  // cap instead of the buffer being refused.
  EXPECT_EQ(table_rows(t.get()), static_cast<int>(qor_base::kMaxFreeRows));
  Bytes empty_cells = Header("a:0c;b:");
  Rows(empty_cells, 12);
  t = FromBuff(empty_cells);
  ASSERT_TRUE(t);
  EXPECT_EQ(table_rows(t.get()), 12);  // within the cap: read as they stand
  // The cap holds for a whole buffer, nested tables included.
  Bytes outer = Header("t:t");
  Rows(outer, 3);
  for (int i = 0; i < 3; ++i) {
    PutU32(outer, static_cast<uint32_t>(none.size()));
    outer.insert(outer.end(), none.begin(), none.end());
  }
  t = FromBuff(outer);
  ASSERT_TRUE(t);
  EXPECT_EQ(table_rows(table_get_table(t.get(), 0, 0)), static_cast<int>(qor_base::kMaxFreeRows));
  // The first nested table used up the allowance, so the second is still a table but has no rows.
  EXPECT_EQ(table_rows(table_get_table(t.get(), 1, 0)), 0);
}

}  // namespace
