// Column names that hold what the schema text gives meaning to ("=", ";",
// ":", "'", a leading "<" or ">"), through select, join and group: each gives
// the layout of the names as they stand, or null where no text can hold the
// name; never a layout that moves or widens the cells. And result rows of an
// absurd size are refused before anything is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

struct Hostile {
  const char* text;  // a source table: key "k", then the hostile column, valued 42
  const char* name;  // the hostile column's name as the text parses it
  bool writable;     // some schema text holds the name
};

// clang-format off
const Hostile kHostile[] = {
    {"=k:i;a=b:i",                       "a=b",                   true},
    {"p=k:i;x=:i",                       "x=",                    true},
    {"k:i;'a;b':i",                      "a;b",                   true},
    {"k:i;';':i",                        ";",                     true},
    {"k:i;a:b:i",                        "a:b",                   true},
    {"k:i;it's:i",                       "it's",                  true},
    {"k:i;'it''s':i",                    "it''s",                 true},
    {"k:i;''x'':i",                      "'x'",                   true},
    {"k:i;'<a':i",                       "<a",                    true},
    {"k:i;'>':i",                        ">",                     true},
    {"k:i;a,b:i",                        "a,b",                   true},
    {"k:i; a :i",                        " a ",                   true},
    {"k:i;:i",                           "",                      true},
    {"k:i;a';'b:i",                      "a';'b",                 true},
    {"k:i;'a;b'c':i",                    "a;b'c",                 true},
    // Written as they stand, these re-parsed into a column of 2 GB a row.
    {"k:i;'x:2000000000c;y':i",          "x:2000000000c;y",       true},
    {"=k:i;'a=b:2000000000c;z':i",       "a=b:2000000000c;z",     true},
    // A leading "<" needs quotes, and quotes would open the ";" to splitting.
    {"k:i;<<a';'b:i",                    "<a';'b",                false},
};
// clang-format on

struct Want {
  std::string name;
  int type;
  int size;
};

void ExpectLayout(table_t* t, const std::vector<Want>& want) {
  ASSERT_EQ(table_cols(t), static_cast<int>(want.size())) << table_schema(t);
  for (size_t i = 0; i < want.size(); ++i) {
    int c = static_cast<int>(i);
    EXPECT_EQ(table_col_name(t, c), want[i].name) << i << " in " << table_schema(t);
    EXPECT_EQ(table_col_type(t, c), want[i].type) << i << " in " << table_schema(t);
    EXPECT_EQ(table_col_size(t, c), want[i].size) << i << " in " << table_schema(t);
  }
  // The text parses back to the same layout wherever the table goes.
  Table back = FromBuff(ToBuff(t));
  ASSERT_TRUE(back);
  EXPECT_EQ(table_width(back.get()), table_width(t));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(table_col_name(back.get(), static_cast<int>(i)), want[i].name) << i;
  }
}

Table Source(const Hostile& h) {
  Table t = Make(h.text, 2);
  table_set_int(t.get(), 0, 0, 1);
  table_set_int(t.get(), 1, 0, 2);
  table_set_int(t.get(), 0, 1, 42);
  table_set_int(t.get(), 1, 1, 43);
  return t;
}

TEST(HostileNames, SourcesParseAsTheTableSays) {
  for (const Hostile& h : kHostile) {
    Table t = Source(h);
    ASSERT_EQ(table_cols(t.get()), 2) << h.text;
    EXPECT_EQ(table_col_name(t.get(), 0), std::string("k")) << h.text;
    EXPECT_EQ(table_col_name(t.get(), 1), std::string(h.name)) << h.text;
    EXPECT_EQ(table_width(t.get()), 8) << h.text;
  }
}

TEST(HostileNames, SelectKeepsTheNameOrRefuses) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.text);
    if (std::string(h.name).find(',') != std::string::npos) continue;  // the list splits it
    Table src = Source(h);
    const std::string list = std::string(h.name) + ",k";
    Table t(table_select(src.get(), list.c_str(), 1, 5));
    if (!h.writable) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_TRUE(t);
    ExpectLayout(t.get(), {{h.name, 3, 4}, {"k", 3, 4}});
    ASSERT_EQ(table_rows(t.get()), 1);
    EXPECT_EQ(table_get_int(t.get(), 0, 0), 43);
    EXPECT_EQ(table_get_int(t.get(), 0, 1), 2);
  }
}

TEST(HostileNames, JoinAppendsTheNameOrRefuses) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.text);
    Table src = Source(h);
    Table left = Make("k:i;v:d", 2);
    table_set_int(left.get(), 0, 0, 2);
    table_set_int(left.get(), 1, 0, 7);
    // The hostile table on the left: its text stays in front, whatever it leaves open,
    // so every name there can be kept.
    Table right = Make("k:i;w:d", 1);
    table_set_int(right.get(), 0, 0, 1);
    table_set_double(right.get(), 0, 1, 2.5);
    Table back(table_join(src.get(), right.get(), "k"));
    ASSERT_TRUE(back);
    ExpectLayout(back.get(), {{"k", 3, 4}, {h.name, 3, 4}, {"w", 6, 8}});
    EXPECT_EQ(table_get_double(back.get(), 0, 2), 2.5);
    EXPECT_EQ(table_get_int(back.get(), 0, 1), 42);

    Table j(table_join(left.get(), src.get(), "k"));
    if (!h.writable) {
      EXPECT_EQ(j, nullptr);
      continue;
    }
    ASSERT_TRUE(j);
    ExpectLayout(j.get(), {{"k", 3, 4}, {"v", 6, 8}, {h.name, 3, 4}});
    EXPECT_EQ(table_get_int(j.get(), 0, 2), 43);
    EXPECT_EQ(table_get_int(j.get(), 1, 2), 0);
  }
}

TEST(HostileNames, GroupWritesEveryNameOrRefuses) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.text);
    Table src = Source(h);
    Table g(table_group(src.get(), "k"));
    Table by_hostile(table_group(src.get(), h.name));
    if (!h.writable) {
      EXPECT_EQ(g, nullptr);
      EXPECT_EQ(by_hostile, nullptr);
      continue;
    }
    ASSERT_TRUE(g);
    ExpectLayout(g.get(), {{"k", 3, 4}, {h.name, 6, 40}, {"_ROWS_", 8, 8}});
    const double* stats = static_cast<const double*>(table_get_buff(g.get(), 1, 1));
    EXPECT_EQ(std::vector<double>(stats, stats + 5), (std::vector<double>{1, 43, 43, 43, 43}));
    ASSERT_TRUE(by_hostile);
    ExpectLayout(by_hostile.get(), {{"k", 6, 40}, {h.name, 3, 4}, {"_ROWS_", 8, 8}});
    EXPECT_EQ(table_get_int(by_hostile.get(), 1, 1), 43);
  }
}

TEST(HostileNames, PlainNamesKeepTheTextsTheyHadAlways) {
  Table src = Make("p=<k:i;name:16c;zero:0c", 1);
  Table right = Make("k:i;memo:s;hist:4i;none:0c", 1);
  Table j(table_join(src.get(), right.get(), "k"));
  ASSERT_TRUE(j);
  EXPECT_STREQ(table_schema(j.get()), "p=<k:i;name:16c;zero:0c;memo:s;hist:4i;none:0c");
  EXPECT_EQ(table_pkcol(j.get()), 0);
  Table g(table_group(src.get(), "zero"));
  ASSERT_TRUE(g);
  EXPECT_STREQ(table_schema(g.get()), "k:5d;name:5d;zero:0c;_ROWS_:t");
  Table s(table_select(src.get(), "name,k", 0, 1));
  ASSERT_TRUE(s);
  EXPECT_STREQ(table_schema(s.get()), "name:16c;k:i");
}

TEST(QueryLimits, ResultRowsOfAbsurdSizeAreRefused) {
  // A right table of no rows costs its sender nothing, however wide its columns.
  Table wide = Make("k:i;x:20000000c", 0);
  Table left = Make("k:i", 4);
  EXPECT_EQ(table_join(left.get(), wide.get(), "k"), nullptr);
  Table select_twice = Make("w:10000000c", 0);
  EXPECT_EQ(table_select(select_twice.get(), "w,w", 0, 1), nullptr);
  Table one = Make("w:10000000c", 1);
  Table single(table_select(one.get(), "w", 0, 1));
  ASSERT_TRUE(single);
  EXPECT_EQ(table_width(single.get()), 10000000);

  // Rows of a width that may be, but more of them than a table can hold in all.
  Table right = Make("k:i;x:15000000c", 0);
  Table many = Make("k:i", 200);
  EXPECT_EQ(table_join(many.get(), right.get(), "k"), nullptr);
  Table few = Make("k:i", 2);
  Table ok(table_join(few.get(), right.get(), "k"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(table_width(ok.get()), 15000004);
}

}  // namespace
