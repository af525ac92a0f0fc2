// Schema texts: columns, cell sizes, offsets, key marks, quotes and prefixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/table/schema_internal.h"
#include "base/table/tests/table_fixture.h"

namespace {

using qor_base::TableSchema;
using namespace qor_base_test;

// Makes tables from schema texts and checks what the parser derives from them: column names, type
// codes, sizes, offsets, row width and key. Each SchemaCase pairs a text with its expected Col
// entries, and ParsesColumns compares them through the table accessors on a table without rows.
// The remaining tests cover lookups, oversized and null texts, and parse a TableSchema directly to
// compare a prefixed text with a plain one.
struct Col {
  std::string name;
  int type;
  int size;
  int offset;
};

// width is the sum of the cell sizes, as cells are packed without padding: in "ver:c;id:I" the
// 4-byte id starts at offset 1. key_order is 1 for '>' and 0 for '<', but also 0 without a key, so
// it means something only when key_col is not -1.
struct SchemaCase {
  const char* text;
  std::vector<Col> cols;
  int width;
  bool plain;
  int key_col;
  int key_order;
};

class SchemaCases : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaCases, ParsesColumns) {
  const SchemaCase& c = GetParam();
  Table t = Make(c.text, 0);
  ASSERT_TRUE(t);
  // The text is kept as given, even where pieces of it name no column.
  EXPECT_STREQ(table_schema(t.get()), c.text);
  ASSERT_EQ(table_cols(t.get()), static_cast<int>(c.cols.size()));
  for (size_t i = 0; i < c.cols.size(); ++i) {
    int k = static_cast<int>(i);
    EXPECT_EQ(table_col_name(t.get(), k), c.cols[i].name) << i;
    EXPECT_EQ(table_col_type(t.get(), k), c.cols[i].type) << i;
    EXPECT_EQ(table_col_size(t.get(), k), c.cols[i].size) << i;
    EXPECT_EQ(table_col_offset(t.get(), k), c.cols[i].offset) << i;
  }
  EXPECT_EQ(table_width(t.get()), c.width);
  EXPECT_EQ(table_is_pod(t.get()), c.plain);
  EXPECT_EQ(table_pkcol(t.get()), c.key_col);
  EXPECT_EQ(table_pkorder(t.get()), c.key_order);
}

// A count multiplies the cell: 7f takes 7 * 4 = 28 bytes and 0c takes none. Inside quotes ';' and
// ':' belong to the name. When two columns carry a key mark the later one wins, so "<a:i;>b:i"
// gives column 1 with order 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, SchemaCases,
    ::testing::Values(
        SchemaCase{"ver:c;id:I;infContent:s", {{"ver", 1, 1, 0}, {"id", 11, 4, 1}, {"infContent", 7, 8, 5}},
                   13, false, -1, 0},
        SchemaCase{"obj:16c;result:t;draw:t", {{"obj", 1, 16, 0}, {"result", 8, 8, 16}, {"draw", 8, 8, 24}},
                   32, false, -1, 0},
        SchemaCase{"type:h;move:h;attrib:i;color:I;name:16c;varpos:H;attribex:H",
                   {{"type", 2, 2, 0}, {"move", 2, 2, 2}, {"attrib", 3, 4, 4}, {"color", 11, 4, 8},
                    {"name", 1, 16, 12}, {"varpos", 10, 2, 28}, {"attribex", 10, 2, 30}},
                   32, true, -1, 0},
        // Every letter, in code order.
        SchemaCase{"a:c;b:h;c:i;d:q;e:f;f:d;g:s;h:t;i:C;j:H;k:I;l:Q;m:b;n:T;o:p;p:v",
                   {{"a", 1, 1, 0}, {"b", 2, 2, 1}, {"c", 3, 4, 3}, {"d", 4, 8, 7}, {"e", 5, 4, 15},
                    {"f", 6, 8, 19}, {"g", 7, 8, 27}, {"h", 8, 8, 35}, {"i", 9, 1, 43}, {"j", 10, 2, 44},
                    {"k", 11, 4, 46}, {"l", 12, 8, 50}, {"m", 13, 8, 58}, {"n", 14, 8, 66},
                    {"o", 15, 8, 74}, {"p", 16, 8, 82}},
                   90, false, -1, 0},
        SchemaCase{"'a;b:c':i;x:d", {{"a;b:c", 3, 4, 0}, {"x", 6, 8, 4}}, 12, true, -1, 0},
        SchemaCase{">t:T;v:d", {{"t", 14, 8, 0}, {"v", 6, 8, 8}}, 16, true, 0, 1},
        SchemaCase{"<a:i;>b:i", {{"a", 3, 4, 0}, {"b", 3, 4, 4}}, 8, true, 1, 1},
        SchemaCase{"x:i;<y:q", {{"x", 3, 4, 0}, {"y", 4, 8, 4}}, 12, true, 1, 0},
        SchemaCase{"service=code:6c;price:p", {{"code", 1, 6, 0}, {"price", 15, 8, 6}}, 14, true, -1, 0},
        SchemaCase{"z:0c;extradata:7f", {{"z", 1, 0, 0}, {"extradata", 5, 28, 0}}, 28, true, -1, 0},
        // Unknown and missing type letters give empty cells.
        SchemaCase{"x:y;w:;u:3", {{"x", 0, 0, 0}, {"w", 0, 0, 0}, {"u", 0, 0, 0}}, 0, true, -1, 0},
        // Pieces without ':' name no column; a final ';' adds none.
        SchemaCase{";;a:i;junk;", {{"a", 3, 4, 0}}, 4, true, -1, 0},
        // A text, table or binary cell always has room for its pointer.
        SchemaCase{"s:0s;b:0b;t:2t", {{"s", 7, 8, 0}, {"b", 13, 8, 8}, {"t", 8, 16, 16}}, 32, false, -1, 0},
        SchemaCase{"", {}, 0, true, -1, 0}));

// With a repeated name the lookup gives the last column, here 2 rather than 0, and it minds upper
// and lower case. An index below zero or past the end reads as an empty name, type 0, size 0 or
// offset 0 instead of failing.
TEST(Schema, SharedNameFindsLaterColumnAndBadIndexReadsEmpty) {
  Table t = Make("a:i;b:s;a:d", 1);
  EXPECT_EQ(table_cols(t.get()), 3);
  EXPECT_EQ(table_col_index(t.get(), "a"), 2);
  EXPECT_EQ(table_col_index(t.get(), "b"), 1);
  EXPECT_EQ(table_col_index(t.get(), "A"), -1);
  EXPECT_STREQ(table_col_name(t.get(), 3), "");
  EXPECT_EQ(table_col_type(t.get(), 3), 0);
  EXPECT_EQ(table_col_size(t.get(), -1), 0);
  EXPECT_EQ(table_col_offset(t.get(), 99), 0);
}

TEST(Schema, PrefixKeepsWholeTextAndSameColumns) {
  TableSchema with, without;
  with.Parse("p=a:i;b:16c");
  without.Parse("a:i;b:16c");
  EXPECT_EQ(with.prefix(), "p");
  EXPECT_EQ(with.text(), "p=a:i;b:16c");
  // The loop indexes both schemas by one counter, so unequal counts must stop the test here.
  ASSERT_EQ(with.cols(), without.cols());
  for (int c = 0; c < with.cols(); ++c) {
    EXPECT_EQ(with.GetColumn(c).name, without.GetColumn(c).name);
    EXPECT_EQ(with.GetColumn(c).size, without.GetColumn(c).size);
  }
}

// Three ways to overflow: a count too large for 32 bits by itself, a count that fits but gives
// 4.8e9 bytes at 8 each, and two columns that each fit a signed int while their sum of 4e9 does
// not.
TEST(Schema, SizesBeyondThirtyTwoBitsMakeNoTable) {
  for (const char* text : {"a:99999999999q", "a:600000000q", "a:2000000000c;b:2000000000c"}) {
    EXPECT_EQ(table_create(text, 1, ""), nullptr) << text;
  }
}

// A null schema still makes a table, and it keeps its two rows although there are no columns.
TEST(Schema, NullTextsReadAsEmpty) {
  Table t(table_create(nullptr, 2, nullptr));
  ASSERT_TRUE(t);
  EXPECT_STREQ(table_schema(t.get()), "");
  EXPECT_STREQ(table_name(t.get()), "");
  EXPECT_EQ(table_rows(t.get()), 2);
  EXPECT_EQ(table_cols(t.get()), 0);
}

}  // namespace
