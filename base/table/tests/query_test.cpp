// Select, join, update, filter, group and rename.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// Builds small tables in memory, runs the query calls on them and checks the resulting schema
// text, row counts, cells and properties. Quotes supplies the five-row source for the select
// tests; the other tests make their own tables, often with columns in a different order on each
// side so that matching by name shows. Select, join, filter and group return a new table, which
// the tests hold in a Table, while update and rename change the table they are given. Filter and
// group refer to source rows by number, and RowsOf reads those numbers back.
Table Quotes() {
  Table t = Make("<code:6c;name:s;px:d;vol:i;abc:q;c:q", 5, "q");
  const char* codes[] = {"600000", "000001", "600036", "000002", "600519"};
  for (int r = 0; r < 5; ++r) {
    table_set_buff(t.get(), r, 0, codes[r], 6, 0);
    table_set_str(t.get(), r, 1, ("n" + std::to_string(r)).c_str(), 1);
    table_set_double(t.get(), r, 2, 10.0 + r);
    table_set_int(t.get(), r, 3, 100 * r);
    table_set_int64(t.get(), r, 4, r);
    table_set_int64(t.get(), r, 5, -r);
  }
  table_setkv_string(t.get(), "svc", "quote");
  table_col_setkv_string(t.get(), 2, "unit", "yuan");
  return t;
}

// The expected result of one projection over Quotes. first and count cut a window of source rows,
// and count may run past the end: first 3 with count 10 over five rows leaves rows 3 and 4, so
// rows is 2.
struct SelectCase {
  const char* list;
  int first, count;
  const char* schema;
  int rows;
};

class Selects : public ::testing::TestWithParam<SelectCase> {};

// The source is named "q", yet the result must have an empty name: select does not carry the table
// name over.
TEST_P(Selects, ProjectColumnsAndCutRows) {
  const SelectCase& c = GetParam();
  Table src = Quotes();
  Table t(table_select(src.get(), c.list, c.first, c.count));
  ASSERT_TRUE(t);
  EXPECT_STREQ(table_schema(t.get()), c.schema);
  EXPECT_EQ(table_rows(t.get()), c.rows);
  EXPECT_STREQ(table_name(t.get()), "");
}

// Names match exactly, so " px" with its blank finds nothing. A name that is not found adds no
// column but does not fail the call: "px,nothing" keeps the separator and gives "px:d;", and
// "nothing" alone still gives two rows without columns. A repeated name repeats the column. The
// key mark '<' of code does not reach the new schema.
INSTANTIATE_TEST_SUITE_P(
    Lists, Selects,
    ::testing::Values(SelectCase{"code,px", 0, 5, "code:6c;px:d", 5},
                      SelectCase{"px", 3, 10, "px:d", 2},
                      SelectCase{"px", 5, 1, "px:d", 0},
                      SelectCase{"px,px", 0, 1, "px:d;px:d", 1},
                      // "c" is also the end of "abc": the column of exactly that name.
                      SelectCase{"c,abc", 0, 1, "c:q;abc:q", 1},
                      SelectCase{"px,nothing", 0, 1, "px:d;", 1},
                      SelectCase{"nothing", 0, 2, "", 2},
                      SelectCase{"", 0, 2, "", 2},
                      SelectCase{" px", 0, 1, "", 1}));

TEST(Select, CopiesCellsByNameAndMergesProperties) {
  Table src = Quotes();
  // Source row 4 becomes result row 1, because the window below starts at row 3. The null mark
  // must move with its cell, from column 2 to column 1, and leave row 0 unmarked.
  table_col_writenull(src.get(), 4, 2);
  Table t(table_select(src.get(), "name,px", 3, 10));
  EXPECT_STREQ(table_get_str(t.get(), 1, 0), "n4");
  EXPECT_EQ(table_get_double(t.get(), 0, 1), 13.0);
  EXPECT_TRUE(table_col_isnull(t.get(), 1, 1));
  EXPECT_FALSE(table_col_isnull(t.get(), 0, 1));
  // The key column code is not in the list, so the result has no key.
  EXPECT_EQ(table_pkcol(t.get()), -1);
  char v[8];
  EXPECT_TRUE(table_getkv_string(t.get(), "svc", v, sizeof v));
  // The column property follows px by name: it was set on column 2 and is read from column 1.
  EXPECT_TRUE(table_col_getkv_string(t.get(), 1, "unit", v, sizeof v));
  EXPECT_STREQ(v, "yuan");
}

// Every left row stays, matched or not, and a right row whose key is unknown on the left ("Z")
// adds nothing. For "B" the right rows 0 and 2 both match and are applied in order, so px goes
// from 1 to 7 and ends at 8, and memo ends as "later".
TEST(Join, AddsRightColumnsAndTakesTheLastMatch) {
  Table left = Make("code:6c;px:d;", 3);
  const char* codes[] = {"A", "B", "C"};
  for (int r = 0; r < 3; ++r) {
    table_set_buff(left.get(), r, 0, codes[r], 1, 0);
    table_set_double(left.get(), r, 1, r);
  }
  table_setkv_string(left.get(), "who", "left");
  Table right = Make("px:d;code:6c;memo:s;hist:4i", 3);
  table_set_buff(right.get(), 0, 1, "B", 1, 0);
  table_set_str(right.get(), 0, 2, "first", 1);
  table_set_double(right.get(), 0, 0, 7);
  table_set_buff(right.get(), 1, 1, "Z", 1, 0);
  table_set_buff(right.get(), 2, 1, "B", 1, 0);
  table_set_str(right.get(), 2, 2, "later", 1);
  table_set_double(right.get(), 2, 0, 8);
  // Both tables have "who", and the left value wins; "only" exists on the right alone and is added
  // to the result.
  table_setkv_string(right.get(), "who", "right");
  table_setkv_string(right.get(), "only", "right");

  Table j(table_join(left.get(), right.get(), "code"));
  ASSERT_TRUE(j);
  // Shared columns keep the left position, and new ones are appended in right order. The left text
  // already ends in ';', so no second separator may appear.
  EXPECT_STREQ(table_schema(j.get()), "code:6c;px:d;memo:s;hist:4i");
  ASSERT_EQ(table_rows(j.get()), 3);
  EXPECT_EQ(table_get_double(j.get(), 0, 1), 0.0);
  EXPECT_EQ(table_get_double(j.get(), 1, 1), 8.0);
  EXPECT_STREQ(table_get_str(j.get(), 1, 2), "later");
  // Row "A" has no match: its added text cell stays null, and its px keeps the left value.
  EXPECT_EQ(table_get_str(j.get(), 0, 2), nullptr);
  char who[8];
  EXPECT_TRUE(table_getkv_string(j.get(), "who", who, sizeof who));
  EXPECT_STREQ(who, "left");
  // A null buffer of size 0 asks just whether the property exists.
  EXPECT_TRUE(table_getkv_string(j.get(), "only", nullptr, 0));
}

// Each refusal gives null: no right table, a key column missing on either side, or a key of
// another type.
TEST(Join, RefusesWhatCannotBeJoined) {
  Table left = Make("k:i;v:d", 1);
  EXPECT_EQ(table_join(left.get(), nullptr, "k"), nullptr);
  Table no_key = Make("x:i", 1);
  EXPECT_EQ(table_join(left.get(), no_key.get(), "k"), nullptr);
  EXPECT_EQ(table_join(no_key.get(), left.get(), "k"), nullptr);
  Table other_key_type = Make("k:q", 1);
  EXPECT_EQ(table_join(left.get(), other_key_type.get(), "k"), nullptr);
  // The keys agree here; the shared column v is what blocks the join, being d on one side and f on
  // the other.
  Table other_value_type = Make("k:i;v:f", 1);
  EXPECT_EQ(table_join(left.get(), other_value_type.get(), "k"), nullptr);
}

// Source row "a" lands in target row 2 alone, although row 0 has the same key and stays 0. Row
// "zz" has no target row: it is not appended and not counted, hence a result of 1 for two source
// rows.
TEST(Update, CopiesMatchingSourceRowsIntoTheTarget) {
  Table target = Make("id:s;v:i", 3);
  const char* ids[] = {"a", "b", "a"};
  for (int r = 0; r < 3; ++r) table_set_str(target.get(), r, 0, ids[r], 1);
  Table source = Make("v:i;id:s", 2);
  table_set_str(source.get(), 0, 1, "a", 1);
  table_set_int(source.get(), 0, 0, 5);
  table_set_str(source.get(), 1, 1, "zz", 1);
  EXPECT_EQ(table_update(target.get(), source.get(), "id"), 1);
  EXPECT_EQ(table_get_int(target.get(), 0, 1), 0);
  EXPECT_EQ(table_get_int(target.get(), 2, 1), 5);  // the last row of the key
  // A key that neither table has gives -1, which differs from a count of zero.
  EXPECT_EQ(table_update(target.get(), source.get(), "nope"), -1);
  Table keyless = Make("v:i", 1);
  EXPECT_EQ(table_update(keyless.get(), source.get(), "id"), 1);
}

TEST(Filter, MatchesByKind) {
  Table t = Make("s:s;i:i;q:q;f:f;d:d", 3);
  const char* s[] = {"x", "y", "x"};
  for (int r = 0; r < 3; ++r) {
    table_set_str(t.get(), r, 0, s[r], 1);
    table_set_int(t.get(), r, 1, r % 2);
    // The low 32 bits of 1LL << 40 are all zero, so a comparison cut to an int would match the
    // zero rows too.
    table_set_int64(t.get(), r, 2, r == 1 ? 1LL << 40 : 0);
    table_set_float(t.get(), r, 3, r == 2 ? 0.1f : 0.2f);
    // Doubles match within a tolerance: 0.3 and 0.1 + 0.2 differ by about 5.6e-17, less than
    // DBL_EPSILON, so row 0 matches. Rows 1 and 2 lie about four epsilons away and must not.
    table_set_double(t.get(), r, 4, r == 0 ? 0.3 : 0.1 + 0.2 + DBL_EPSILON * 4);
  }
  const char* x = "x";
  int one = 1;
  int64_t big = 1LL << 40;
  float tenth = 0.1f;
  double d = 0.1 + 0.2;
  // cond holds a pointer to the value, so the variable's type has to fit the kind: kinds 0 to 4
  // read text, int, int64, float and double.
  struct Case {
    int kind;
    table_cond_t cond;
    std::vector<int> rows;
  } cases[] = {
      {0, {"s", x}, {0, 2}}, {1, {"i", &one}, {1}}, {2, {"q", &big}, {1}},
      {3, {"f", &tenth}, {2}}, {4, {"d", &d}, {0}},
  };
  for (const Case& c : cases) {
    Table r(table_filter(t.get(), c.kind, &c.cond));
    ASSERT_TRUE(r) << c.kind;
    // The result holds no copied cells, just the matching source row numbers in ascending order.
    EXPECT_STREQ(table_schema(r.get()), "sn:i");
    EXPECT_EQ(RowsOf(r.get()), c.rows) << c.kind;
  }
  table_cond_t cond{"i", &one};
  EXPECT_EQ(table_filter(t.get(), 5, &cond), nullptr);
  EXPECT_EQ(table_filter(t.get(), -1, &cond), nullptr);
  table_cond_t missing{"nope", &one};
  EXPECT_EQ(table_filter(t.get(), 1, &missing), nullptr);
}

// Each value column turns into five doubles: count, sum, mean, maximum and minimum. For "B", rows
// 0 and 2 hold i = 1 and 3, which gives 2, 4, 2, 3, 1.
TEST(Group, GroupsInOrderOfFirstAppearanceWithStatistics) {
  Table t = Make("k:s;i:i;d:d;txt:s;q:q", 3);
  const char* keys[] = {"B", "A", "B"};
  for (int r = 0; r < 3; ++r) {
    table_set_str(t.get(), r, 0, keys[r], 1);
    table_set_int(t.get(), r, 1, r + 1);
    table_set_double(t.get(), r, 2, 0.5 * r);
    table_set_int64(t.get(), r, 4, -r);
  }
  Table g(table_group(t.get(), "k"));
  ASSERT_TRUE(g);
  EXPECT_STREQ(table_schema(g.get()), "k:s;i:5d;d:5d;txt:5d;q:5d;_ROWS_:t");
  ASSERT_EQ(table_rows(g.get()), 2);
  EXPECT_STREQ(table_get_str(g.get(), 0, 0), "B");
  EXPECT_STREQ(table_get_str(g.get(), 1, 0), "A");
  auto stats = [&](int row, int col) {
    const double* p = static_cast<const double*>(table_get_buff(g.get(), row, col));
    return std::vector<double>(p, p + 5);
  };
  EXPECT_EQ(stats(0, 1), (std::vector<double>{2, 4, 2, 3, 1}));
  EXPECT_EQ(stats(1, 1), (std::vector<double>{1, 2, 2, 2, 2}));
  EXPECT_EQ(stats(0, 2), (std::vector<double>{2, 1, 0.5, 1, 0}));
  // A text column has no numbers to add up, so all five values are zero, the count included.
  EXPECT_EQ(stats(0, 3), (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(stats(0, 4), (std::vector<double>{2, -2, -1, 0, -2}));
  // The _ROWS_ cell is a nested table of the source row numbers in that group.
  EXPECT_EQ(RowsOf(table_get_table(g.get(), 0, 5)), (std::vector<int>{0, 2}));
  EXPECT_EQ(RowsOf(table_get_table(g.get(), 1, 5)), (std::vector<int>{1}));
}

TEST(Group, FixedKeysKeepTheirCountAndBadKeysGiveNull) {
  Table t = Make("code:6c;v:f", 3);
  table_set_buff(t.get(), 0, 0, "AAA", 3, 0);
  table_set_buff(t.get(), 1, 0, "AAA", 3, 0);
  table_set_buff(t.get(), 2, 0, "BBB", 3, 0);
  Table g(table_group(t.get(), "code"));
  ASSERT_TRUE(g);
  EXPECT_STREQ(table_schema(g.get()), "code:6c;v:5d;_ROWS_:t");
  EXPECT_EQ(table_rows(g.get()), 2);
  EXPECT_STREQ(static_cast<const char*>(table_get_buff(g.get(), 1, 0)), "BBB");

  // Grouping no rows is not an error: the result has the full schema and zero rows.
  Table empty = Make("code:6c;v:f", 0);
  Table none(table_group(empty.get(), "code"));
  ASSERT_TRUE(none);
  EXPECT_EQ(table_rows(none.get()), 0);
  EXPECT_STREQ(table_schema(none.get()), "code:6c;v:5d;_ROWS_:t");

  // Table and binary columns cannot serve as keys, and neither can a name that is not in the
  // schema.
  Table bad = Make("t:t;b:b", 1);
  EXPECT_EQ(table_group(bad.get(), "t"), nullptr);
  EXPECT_EQ(table_group(bad.get(), "b"), nullptr);
  EXPECT_EQ(table_group(bad.get(), "none"), nullptr);
}

// Old and new names pair up by position in the two lists, not by column order: d becomes dd and a
// becomes aa. The call returns the same table, with the prefix, key mark, quotes, cells, null
// marks and column properties kept.
TEST(Rename, ChangesNamesOnly) {
  Table t = Make("p=<a:i;'b;c':16c;d:s", 1);
  table_set_int(t.get(), 0, 0, 3);
  table_col_writenull(t.get(), 0, 2);
  table_col_setkv_string(t.get(), 0, "k", "v");
  EXPECT_EQ(table_move_colsname(t.get(), "d,a", "dd,aa"), t.get());
  EXPECT_STREQ(table_schema(t.get()), "p=<aa:i;'b;c':16c;dd:s");
  EXPECT_EQ(table_col_index(t.get(), "aa"), 0);
  EXPECT_EQ(table_col_index(t.get(), "a"), -1);
  EXPECT_EQ(table_get_int(t.get(), 0, 0), 3);
  EXPECT_TRUE(table_col_isnull(t.get(), 0, 2));
  EXPECT_EQ(table_pkcol(t.get()), 0);
  EXPECT_TRUE(table_col_getkv_string(t.get(), 0, "k", nullptr, 0));
  // The old name is given without its quotes although it contains ';'. The new name needs no
  // quoting, so the schema text drops the quotes.
  EXPECT_EQ(table_move_colsname(t.get(), "b;c", "bc"), t.get());
  EXPECT_STREQ(table_schema(t.get()), "p=<aa:i;bc:16c;dd:s");
}

// Rename is all or nothing: in "a,zz" the first name exists, but the unknown second one must leave
// a unrenamed as well. Lists of unequal length are refused too.
TEST(Rename, RefusesAndChangesNothing) {
  Table t = Make("a:i;b:i", 1);
  EXPECT_EQ(table_move_colsname(t.get(), "a,b", "x"), nullptr);
  EXPECT_EQ(table_move_colsname(t.get(), "a,zz", "x,y"), nullptr);
  // A new name that would split or retype a column.
  EXPECT_EQ(table_move_colsname(t.get(), "a", "x:q;y"), nullptr);
  EXPECT_STREQ(table_schema(t.get()), "a:i;b:i");
}

}  // namespace
