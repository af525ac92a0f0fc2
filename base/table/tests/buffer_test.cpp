// The flat buffer byte by byte, and tables that come back from it unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) PutU32(b, w);
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// Bytes without a length in front, unlike PutText; the expected buffers spell out each length as a
// word of its own.
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A buffer of no rows whose words at offsets 4 and 8 follow from its length.
Bytes Sized(Bytes b) {
  // Works for buffers whose last word is the row count 0, so that the count sits at size - 4. It
  // overwrites the placeholder words, so the input must already have them.
  std::memcpy(b.data() + 4, Words({static_cast<uint32_t>(b.size())}).data(), 4);
  std::memcpy(b.data() + 8, Words({static_cast<uint32_t>(b.size() - 4)}).data(), 4);
  return b;
}

// want is written out by hand, so a mistake shared by writer and reader cannot hide. check_read
// may be null where the byte comparison says enough.
struct BytesCase {
  const char* what;
  std::function<Table()> make;
  Bytes want;
  std::function<void(table_t*)> check_read;  // on the table read back
};

class BufferBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(BufferBytes, WritesExactlyAndReadsBack) {
  const BytesCase& c = GetParam();
  Table t = c.make();
  // Callers size their buffer by table_size, so it must match the written length exactly.
  EXPECT_EQ(table_size(t.get()), static_cast<int>(c.want.size()));
  Bytes b = ToBuff(t.get());
  EXPECT_EQ(b, c.want);
  Table back = FromBuff(b);
  ASSERT_TRUE(back);
  // Writing the table that was read must give the same bytes, which covers content that check_read
  // does not look at.
  EXPECT_EQ(ToBuff(back.get()), b);
  if (c.check_read) c.check_read(back.get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferBytes,
    ::testing::Values(
        BytesCase{"sn:i with 5 and 7",
                  [] {
                    // Expected size: 12 bytes of header words, 8 for the schema with its length, 8
                    // for two empty texts and 16 for four property counts put the row count at 44.
                    // The count and two cells bring the total to 56.
                    Table t = Make("sn:i", 2);
                    table_set_int(t.get(), 0, 0, 5);
                    table_set_int(t.get(), 1, 0, 7);
                    return t;
                  },
                  Concat({Words({1, 56, 44, 4}), Raw("sn:i"), Words({0, 0, 0, 0, 0, 0, 2, 5, 7})}),
                  nullptr},
        BytesCase{"empty schema, no rows", [] { return Make("", 0); },
                  Words({1, 36, 32, 0, 0, 0, 0, 0, 0}),
                  [](table_t* t) {
                    // Even a table without columns writes its own two property counts, so the row
                    // count is at 32 and not at 24.
                    EXPECT_EQ(table_rows(t), 0);
                    EXPECT_EQ(table_cols(t), 0);
                  }},
        BytesCase{"null mark on (0, 1) of 2 x 3",
                  [] {
                    // The map takes one bit per cell, row by row from the top bit: (0, 1) is bit
                    // 1, hence 0x40. Six cells fit in one byte, which puts the row count at 24 +
                    // 11 + 32 + 1 = 68, not on a word boundary.
                    Table t = Make("a:c;b:c;c:c", 2);
                    table_col_writenull(t.get(), 0, 1);
                    return t;
                  },
                  Concat({Words({1, 24 + 11 + 32 + 1 + 4 + 6, 24 + 11 + 32 + 1, 11}), Raw("a:c;b:c;c:c"),
                          Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes{0x40}, Words({2}), Bytes(6, 0)}),
                  [](table_t* t) {
                    for (int r = 0; r < 2; ++r) {
                      for (int c = 0; c < 3; ++c) EXPECT_EQ(table_col_isnull(t, r, c), r == 0 && c == 1);
                    }
                  }},
        BytesCase{"properties in slot order",
                  [] {
                    // The table's block comes first and the column's after it. Each block has its
                    // texts, then its integers, with a count before either; -1 is written as
                    // 0xFFFFFFFF.
                    Table t = Make("a:i", 0, "nm");
                    table_setkv_string(t.get(), "k", "vv");
                    table_col_setkv_value(t.get(), 0, 7, -1);
                    return t;
                  },
                  Sized(Concat({Words({1, 0, 0, 3}), Raw("a:i"), Words({2}), Raw("nm"), Words({0, 1, 1}),
                                Raw("k"), Words({2}), Raw("vv"), Words({0, 0, 1, 7, 0xFFFFFFFF, 0})})),
                  [](table_t* t) {
                    int v = 0;
                    EXPECT_TRUE(table_col_getkv_value(t, 0, 7, &v));
                    EXPECT_EQ(v, -1);
                    // The length counts the closing zero, so vv gives 3 and 0 is left to mean that
                    // there is no such key.
                    EXPECT_EQ(table_kv_string_len(t, "k"), 3);
                  }},
        // Absent and empty texts and blocks all write a length of 0 and read
        // back as empty ones.
        BytesCase{"absent and empty texts and binaries",
                  [] {
                    // Row 0 is left unset and row 1 is set to empty. The buffer shows four zero
                    // lengths, two texts and then two binaries, with nothing to tell the rows
                    // apart.
                    Table t = Make("s:s;b:b", 2);
                    table_set_str(t.get(), 1, 0, "", 1);
                    table_set_binary(t.get(), 1, 1, 0, nullptr, 1);
                    return t;
                  },
                  Concat({Words({1, 75, 24 + 7 + 24, 7}), Raw("s:s;b:b"),
                          Words({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0})}),
                  [](table_t* t) {
                    for (int r = 0; r < 2; ++r) {
                      // Row 0 had no text before writing, yet reads back non-null. ASSERT stops
                      // here on a null, before the comparison.
                      ASSERT_NE(table_get_str(t, r, 0), nullptr);
                      EXPECT_STREQ(table_get_str(t, r, 0), "");
                      EXPECT_NE(table_get_binary(t, r, 1), nullptr);
                      EXPECT_EQ(table_get_binary_len(t, r, 1), 0);
                    }
                  }}));

TEST(Buffer, TextsEndAtTheirFirstNul) {
  Table t = Make("s:s", 1);
  table_set_str(t.get(), 0, 0, "abcd", 1);
  Bytes b = ToBuff(t.get());
  // The single cell is the end of the buffer, so size - 2 is the c. The length word still says 4,
  // which shows that the zero and not the length ends the text.
  b[b.size() - 2] = 0;  // "ab\0d"
  Table back = FromBuff(b);
  ASSERT_TRUE(back);
  EXPECT_STREQ(table_get_str(back.get(), 0, 0), "ab");
}

// A table with every kind of column, properties, null marks and a nested table
// that has its own schema, name, properties and marks.
Table Rich() {
  // The < marks x as the key column, which the test below finds again as table_pkcol 0.
  Table inner = Make("<x:i;name:s", 2, "inner");
  table_set_int(inner.get(), 1, 0, -9);
  table_set_str(inner.get(), 0, 1, "内层", 1);
  table_col_writenull(inner.get(), 1, 1);
  table_setkv_string(inner.get(), "src", "feed");
  table_col_setkv_value(inner.get(), 1, 3, 4);

  Table t = Make("p=code:6c;t:T;open:p;vol:v;s:s;sub:t;bin:b;f:f;h:H", 3, "rich");
  for (int r = 0; r < 3; ++r) {
    table_set_buff(t.get(), r, 0, "600000", -1, 0);
    table_set_time(t.get(), r, 1, 1700000000u + static_cast<uint32_t>(r), r);
    table_set_pfloat(t.get(), r, 2, 1000 + r);
    table_set_vfloat(t.get(), r, 3, 5000 + r);
    table_set_float(t.get(), r, 7, 0.5f * static_cast<float>(r));
    // 65535 down to 65533 go in through the int setter and come back through the unsigned getter;
    // a signed 16-bit reading would give -1 to -3.
    table_set_int(t.get(), r, 8, 65535 - r);
  }
  table_set_str(t.get(), 0, 4, "浦发银行", 1);
  table_set_str(t.get(), 2, 4, "", 1);
  table_set_table(t.get(), 0, 5, inner.get(), 1);
  table_set_binary(t.get(), 1, 6, 5, "\0\1\2\3\4", 1);
  // The marked cell also holds an empty text, so the mark has to survive on its own and cannot be
  // guessed from the content.
  table_col_writenull(t.get(), 2, 4);
  table_setkv_string(t.get(), "service", "quote");
  table_setkv_value(t.get(), 1, 2);
  table_col_setkv_string(t.get(), 4, "unit", "名称");
  return t;
}

TEST(Buffer, WriteReadWriteGivesTheSameBytes) {
  Table t = Rich();
  Bytes first = ToBuff(t.get());
  EXPECT_EQ(GetU32(first, 0), 1u);
  EXPECT_EQ(GetU32(first, 4), first.size());
  Table back = FromBuff(first);
  ASSERT_TRUE(back);
  EXPECT_EQ(ToBuff(back.get()), first);

  // The schema text comes back as it was given, with its p= prefix.
  EXPECT_STREQ(table_schema(back.get()), "p=code:6c;t:T;open:p;vol:v;s:s;sub:t;bin:b;f:f;h:H");
  EXPECT_STREQ(table_name(back.get()), "rich");
  EXPECT_EQ(table_get_time_t(back.get(), 2, 1), 1700000002);
  EXPECT_STREQ(table_get_str(back.get(), 0, 4), "浦发银行");
  EXPECT_TRUE(table_col_isnull(back.get(), 2, 4));
  EXPECT_EQ(table_get_binary_len(back.get(), 1, 6), 5);
  // Row 0 of bin was not set; it reads as length 0.
  EXPECT_EQ(table_get_binary_len(back.get(), 0, 6), 0);
  EXPECT_EQ(table_get_uint(back.get(), 2, 8), 65533u);
  table_t* inner = table_get_table(back.get(), 0, 5);
  ASSERT_NE(inner, nullptr);
  // Unlike texts and binaries, an unset nested table comes back as null and not as an empty one.
  EXPECT_EQ(table_get_table(back.get(), 1, 5), nullptr);
  EXPECT_STREQ(table_name(inner), "inner");
  EXPECT_EQ(table_pkcol(inner), 0);
  EXPECT_EQ(table_get_int(inner, 1, 0), -9);
  EXPECT_STREQ(table_get_str(inner, 0, 1), "内层");
  EXPECT_TRUE(table_col_isnull(inner, 1, 1));
  // A null output with size 0 asks whether the key exists, without fetching the text.
  EXPECT_TRUE(table_getkv_string(inner, "src", nullptr, 0));
  int v = 0;
  EXPECT_TRUE(table_col_getkv_value(inner, 1, 3, &v));
  EXPECT_EQ(v, 4);
  char unit[8];
  EXPECT_TRUE(table_col_getkv_string(back.get(), 4, "unit", unit, sizeof unit));
  EXPECT_STREQ(unit, "名称");
}

// A table of one row of fixed cells, the shape of most answers, reads in a
// piece of its own: every cell lands where its column says, and a buffer cut
// anywhere is refused.
TEST(Buffer, OneRowOfFixedCellsReadsEveryCell) {
  Table t = Make("obj:9c;t:T;h:h;v:q;px:f;d:d;u:C", 1, "quote");
  // Eight characters in a nine-byte cell leave room for a closing zero, which the string
  // comparison below relies on.
  table_set_buff(t.get(), 0, 0, "SH600000", 8, 0);
  table_set_time(t.get(), 0, 1, 1700000002, 0);
  table_set_short(t.get(), 0, 2, -7);
  table_set_int64(t.get(), 0, 3, int64_t{1} << 40);
  // 10.25 and -3.5 are exact in binary, so plain equality is enough when they are read back.
  table_set_float(t.get(), 0, 4, 10.25f);
  table_set_double(t.get(), 0, 5, -3.5);
  // 200 is above the signed char range and must come back as 200, not as -56.
  table_set_int(t.get(), 0, 6, 200);
  Bytes b = ToBuff(t.get());
  Table back = FromBuff(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(ToBuff(back.get()), b);
  EXPECT_EQ(table_rows(back.get()), 1);
  EXPECT_STREQ(static_cast<const char*>(table_get_buff(back.get(), 0, 0)), "SH600000");
  EXPECT_EQ(table_get_time_t(back.get(), 0, 1), 1700000002);
  EXPECT_EQ(table_get_short(back.get(), 0, 2), -7);
  EXPECT_EQ(table_get_int64(back.get(), 0, 3), int64_t{1} << 40);
  EXPECT_EQ(table_get_float(back.get(), 0, 4), 10.25f);
  EXPECT_EQ(table_get_double(back.get(), 0, 5), -3.5);
  EXPECT_EQ(table_get_uint(back.get(), 0, 6), 200u);
  for (size_t n = 1; n < b.size(); ++n) {
    Bytes cut(b.begin(), b.begin() + static_cast<long>(n));
    EXPECT_FALSE(FromBuff(cut)) << n;
  }
}

// Cells of 1, 2, 3, 4 and 8 bytes and a text; row r holds values made from v.
constexpr const char* kShapes = "a:c;b:h;c:3c;d:i;e:q;f:s";

void FillRow(table_t* t, int r, int v) {
  table_set_int(t, r, 0, v);
  table_set_short(t, r, 1, v * 7);
  std::string code = std::to_string(100 + v);
  // Three characters are passed whatever v is: 1 gives 101, and 2000 gives 210 out of 2100.
  table_set_buff(t, r, 2, code.data(), 3, 0);
  // Stays within int for v up to 2147; the largest value used, 2000, gives 2000006000.
  table_set_int(t, r, 3, v * 1000003);
  table_set_int64(t, r, 4, int64_t{v} * 1000000000007);
  table_set_str(t, r, 5, ("row " + std::to_string(v)).c_str(), 1);
}

// The same rows made whole, one value each.
Table WholeOf(const std::vector<int>& values) {
  // Makes all rows in one call and fills them in place. The tests use it as the reference for what
  // the same values must look like when written.
  Table t = Make(kShapes, static_cast<int>(values.size()), "shapes");
  for (size_t r = 0; r < values.size(); ++r) FillRow(t.get(), static_cast<int>(r), values[r]);
  return t;
}

TEST(Buffer, RowsAppendedInsertedDeletedAndTidiedWriteAsRowsMadeWhole) {
  // Row counts around the writer's four-row steps.
  for (int n = 0; n <= 9; ++n) {
    std::vector<int> values;
    for (int v = 1; v <= n; ++v) values.push_back(v);
    Table t = WholeOf(values);
    EXPECT_EQ(ToBuff(t.get()), ToBuff(WholeOf(values).get())) << n;

    // values mirrors each change made to t. With n = 0 this deletes from an empty table, which
    // must change nothing, so the erase is guarded.
    table_delete(t.get(), n / 2, 1);
    if (n > 0) values.erase(values.begin() + n / 2);
    EXPECT_EQ(ToBuff(t.get()), ToBuff(WholeOf(values).get())) << n << " after a delete";

    table_insert(t.get(), 1, 2);
    // Rows are inserted before row 1, or at 0 when the table is empty: after n = 1 and the delete
    // above no row is left, so the new rows become 0 and 1.
    int at = static_cast<int>(values.size()) < 1 ? static_cast<int>(values.size()) : 1;
    FillRow(t.get(), at, 50);
    FillRow(t.get(), at + 1, 51);
    values.insert(values.begin() + at, {50, 51});
    // table_append returns the index of the new row, which goes straight to FillRow.
    FillRow(t.get(), table_append(t.get()), 60);
    values.push_back(60);
    Bytes reshaped = ToBuff(t.get());
    EXPECT_EQ(reshaped, ToBuff(WholeOf(values).get())) << n << " after inserts";

    // Tidying may rearrange how rows are held but must not change what is written.
    table_tidy(t.get());
    EXPECT_EQ(ToBuff(t.get()), reshaped) << n << " after tidying";
    // Deletes once more, because a tidied table has to go on accepting changes.
    table_delete(t.get(), 0, 1);
    values.erase(values.begin());
    EXPECT_EQ(ToBuff(t.get()), ToBuff(WholeOf(values).get())) << n << " after a delete once tidied";

    Table back = FromBuff(reshaped);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToBuff(back.get()), reshaped) << n << " read back";
  }
}

TEST(Buffer, LargeTablesWriteAsTheirRowsOneByOne) {
  // The writer takes the rows of a made-whole table some hundreds at a time
  // (630 of these 26-byte rows); a table whose rows are listed is written
  // row by row. Both must give the same bytes, around the steps too.
  for (int n : {629, 630, 631, 1261, 5000}) {
    std::vector<int> values;
    // Values repeat within 1 to 2000, because FillRow's multiplication by 1000003 would overflow
    // an int near 5000.
    for (int i = 0; i < n; ++i) values.push_back(i % 2000 + 1);
    Table whole = WholeOf(values);
    Table listed = WholeOf(values);
    table_insert(listed.get(), n, 1);  // the rows are listed from now on
    table_delete(listed.get(), n, 1);
    EXPECT_EQ(ToBuff(whole.get()), ToBuff(listed.get())) << n;
  }
}

TEST(Buffer, ExtraTextIsCountedAndDropped) {
  Table t = Rich();
  Bytes plain = ToBuff(t.get());
  std::string extra = "request=42";
  Bytes b(plain.size() + extra.size());
  table_tobuff_extra(t.get(), b.data(), extra.c_str());
  EXPECT_EQ(GetU32(b, 4), b.size());
  // The extra text lies in front of the properties and the row count, so the offset moves by its
  // length, here 10.
  EXPECT_EQ(GetU32(b, 8), GetU32(plain, 8) + extra.size());
  EXPECT_EQ(table_size_extra(t.get()), static_cast<int>(plain.size()));
  Table back(table_frombuff_extra(b.data(), static_cast<int>(b.size())));
  ASSERT_TRUE(back);
  // The table does not keep the extra text: written again, it gives the plain bytes.
  EXPECT_EQ(ToBuff(back.get()), plain);
}

TEST(Buffer, OlderBufferWithoutPropertiesOrNullMap) {
  Bytes b = Words({1, 0, 0});
  PutText(b, "v:i;s:s");
  PutText(b, "old");
  PutText(b, "xx");
  uint32_t rows_at = static_cast<uint32_t>(b.size());  // right after the extra text
  std::memcpy(b.data() + 8, &rows_at, 4);
  PutU32(b, 2);
  PutU32(b, 10);
  PutU32(b, 20);
  PutText(b, "a");
  PutText(b, "bc");
  Table t = FromBuff(b);
  ASSERT_TRUE(t);
  EXPECT_STREQ(table_name(t.get()), "old");
  EXPECT_EQ(table_rows(t.get()), 2);
  // The second word after the row count is row 1 of the first column, which shows that cells are
  // stored column by column.
  EXPECT_EQ(table_get_int(t.get(), 1, 0), 20);
  EXPECT_STREQ(table_get_str(t.get(), 1, 1), "bc");
  EXPECT_EQ(table_kv_string_len(t.get(), "k"), 0);
  EXPECT_FALSE(table_col_isnull(t.get(), 0, 0));
  // Written again it has the property section of today's writers.
  EXPECT_EQ(GetU32(ToBuff(t.get()), 8), 24u + 7 + 3 + 3 * 8);
}

TEST(Buffer, ManyPropertiesInABufferKeepTheFirstEight) {
  Bytes b = Words({1, 0, 0});
  PutText(b, "");
  PutText(b, "");
  PutText(b, "");
  // Ten texts are announced and all ten follow, so the reader has to step over the surplus to find
  // the integer count and the rows.
  PutU32(b, 10);
  for (int i = 0; i < 10; ++i) {
    PutText(b, "k" + std::to_string(i));
    PutText(b, "v");
  }
  PutU32(b, 0);
  uint32_t rows_at = static_cast<uint32_t>(b.size());
  std::memcpy(b.data() + 8, &rows_at, 4);
  PutU32(b, 0);
  Table t = FromBuff(b);
  ASSERT_TRUE(t);
  EXPECT_TRUE(table_getkv_string(t.get(), "k7", nullptr, 0));
  // k0 to k7 are kept and later keys are dropped; the buffer as a whole is still accepted.
  EXPECT_FALSE(table_getkv_string(t.get(), "k8", nullptr, 0));
}

TEST(Buffer, NullTableAndZeroLength) {
  // Must return without touching the null output.
  table_tobuff(nullptr, nullptr);
  EXPECT_EQ(table_size(nullptr), 0);
  Bytes b = ToBuff(Make("a:i", 1).get());
  // Zero and negative lengths give null even with valid bytes behind the pointer, and so does a
  // null pointer with a positive length.
  EXPECT_EQ(table_frombuff(b.data(), 0), nullptr);
  EXPECT_EQ(table_frombuff(b.data(), -5), nullptr);
  EXPECT_EQ(table_frombuff(nullptr, 10), nullptr);
}

}  // namespace
