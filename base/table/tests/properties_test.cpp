// Text and integer properties of a table and of its columns.
#include <gtest/gtest.h>

#include <string>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// The slots are counted per key, so a full block refuses a new key but still lets an old one be
// replaced. A refused key leaves no trace: its length reads 0.
TEST(Properties, EightTextSlotsThenFalse) {
  Table t = Make("a:i", 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(table_setkv_string(t.get(), ("k" + std::to_string(i)).c_str(), "v"));
  }
  EXPECT_FALSE(table_setkv_string(t.get(), "ninth", "v"));
  EXPECT_EQ(table_kv_string_len(t.get(), "ninth"), 0);
  // An existing key still takes a new value.
  EXPECT_TRUE(table_setkv_string(t.get(), "k3", "longer"));
  // The length includes the terminator: 6 characters of "longer" plus 1.
  EXPECT_EQ(table_kv_string_len(t.get(), "k3"), 7);
  // A null buffer of size 0 only asks whether the key exists; replacing k3 must not have pushed
  // out another key.
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(table_getkv_string(t.get(), ("k" + std::to_string(i)).c_str(), nullptr, 0));
  }
}

// The result tells whether the key was found, not whether anything was copied, so a caller has to
// compare the length to know that its buffer was filled.
TEST(Properties, GetCopiesOnlyWhenTheValueFits) {
  Table t = Make("a:i", 0);
  table_setkv_string(t.get(), "key", "value");
  // The filler makes an untouched buffer recognizable, since a partial copy would alter it.
  char buf[8] = "xxxxxxx";
  EXPECT_TRUE(table_getkv_string(t.get(), "key", nullptr, 0));
  EXPECT_TRUE(table_getkv_string(t.get(), "key", buf, 5));  // needs 6
  EXPECT_STREQ(buf, "xxxxxxx");
  EXPECT_TRUE(table_getkv_string(t.get(), "key", buf, 0));
  EXPECT_STREQ(buf, "xxxxxxx");
  EXPECT_TRUE(table_getkv_string(t.get(), "key", buf, 6));
  EXPECT_STREQ(buf, "value");
  // Keys are matched with their case.
  EXPECT_FALSE(table_getkv_string(t.get(), "Key", buf, 8));
  EXPECT_FALSE(table_getkv_string(t.get(), "missing", nullptr, 0));
}

// Integer keys follow the same limit of eight, and key 4 can be overwritten when the slots are
// full.
TEST(Properties, IntegerSlotsAndKeyZero) {
  Table t = Make("a:i", 0);
  int v = -1;
  EXPECT_FALSE(table_getkv_value(t.get(), 5, &v));
  for (int k = 1; k <= 8; ++k) EXPECT_TRUE(table_setkv_value(t.get(), k, k * 10));
  EXPECT_FALSE(table_setkv_value(t.get(), 9, 90));
  EXPECT_TRUE(table_setkv_value(t.get(), 4, -4));
  EXPECT_TRUE(table_getkv_value(t.get(), 4, &v));
  EXPECT_EQ(v, -4);
  EXPECT_FALSE(table_getkv_value(t.get(), 9, &v));
  // Key 0 was never stored, so it has to be reported as missing.
  EXPECT_FALSE(table_getkv_value(t.get(), 0, &v));
}

// Each column has a block apart from the table's and from the other column's, so a key set in one
// is not found in another.
TEST(Properties, ColumnBlocksAreSeparateAndCheckTheColumn) {
  Table t = Make("a:i;b:s", 0);
  EXPECT_TRUE(table_col_setkv_string(t.get(), 1, "unit", "yuan"));
  EXPECT_TRUE(table_col_setkv_value(t.get(), 0, 1, 2));
  EXPECT_FALSE(table_getkv_string(t.get(), "unit", nullptr, 0));
  EXPECT_FALSE(table_col_getkv_string(t.get(), 0, "unit", nullptr, 0));
  char buf[16];
  EXPECT_TRUE(table_col_getkv_string(t.get(), 1, "unit", buf, sizeof buf));
  EXPECT_STREQ(buf, "yuan");
  EXPECT_EQ(table_col_kv_string_len(t.get(), 1, "unit"), 5);
  int v = 0;
  EXPECT_TRUE(table_col_getkv_value(t.get(), 0, 1, &v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(table_col_getkv_value(t.get(), 1, 1, &v));
  // These are the nearest indexes outside the two columns, one on either side.
  for (int bad : {-1, 2}) {
    EXPECT_FALSE(table_col_setkv_string(t.get(), bad, "k", "v"));
    EXPECT_FALSE(table_col_getkv_string(t.get(), bad, "unit", buf, sizeof buf));
    EXPECT_EQ(table_col_kv_string_len(t.get(), bad, "unit"), 0);
    EXPECT_FALSE(table_col_setkv_value(t.get(), bad, 1, 1));
    EXPECT_FALSE(table_col_getkv_value(t.get(), bad, 1, &v));
  }
}

}  // namespace
