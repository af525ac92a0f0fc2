// The answer-table reader over real tables of every column kind it reads.
#include "plugin_view/chart/table_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/time/fixed_point.h"

namespace {

using qor_chart::TableReader;

struct TableDeleter {
  // unique_ptr calls this for a non-null table only, so a test that ends early on a failed
  // assertion still frees its table once.
  void operator()(table_t* t) const { table_destory(t); }
};
using Table = std::unique_ptr<table_t, TableDeleter>;

Table OneRow() {
  // The order of the schema fixes the column numbers the setters below use, 0 for code up to 7 for
  // one. Column 7 is not written here; the last binding of the first test reads it as it stands.
  Table t(table_create("code:16c;name:s;price:p;vol:v;avg:f;close:d;count:i;one:c", 1, "answer"));
  const char code[16] = "600000";  // zero bytes after the six characters
  table_set_buff(t.get(), 0, 0, code, sizeof code, 0);
  table_set_str(t.get(), 0, 1, "浦发银行 \t ", 1);
  // Price and volume cells take the packed integer of PFloat or VFloat, not the number itself, so
  // the reader must decode each by its column type.
  table_set_pfloat(t.get(), 0, 2, static_cast<int64_t>(PFloat("10.25").ToInt64()));
  table_set_int64(t.get(), 0, 3, static_cast<int64_t>(VFloat("12345.5").ToInt64()));
  table_set_float(t.get(), 0, 4, 2.5f);
  table_set_double(t.get(), 0, 5, 1.0 / 3);
  table_set_int(t.get(), 0, 6, 7);
  return t;
}

TEST(TableReader, BindsByNameAndReadsEachColumnKindByItsType) {
  Table t = OneRow();
  TableReader reader(t.get());
  EXPECT_EQ(reader.GetRows(), 1);
  // The getters take a position in this list, not a column number: "missing" holds position 6,
  // which puts count, column 6, at position 7.
  const char* names[] = {"code", "name", "price", "vol", "avg", "close", "missing", "count"};
  EXPECT_FALSE(reader.BindColumns(names, 8)) << "one name is missing";
  EXPECT_EQ(reader.GetColumn(6), -1);
  EXPECT_EQ(reader.GetColumn(7), 6) << "the names after the missing one are bound all the same";

  EXPECT_EQ(reader.GetString(0, 0), "600000");
  EXPECT_EQ(reader.GetString(1, 0), "浦发银行") << "trailing blanks removed";
  EXPECT_EQ(reader.GetString(2, 0), "") << "no text column";

  EXPECT_FLOAT_EQ(reader.GetFloat(2, 0), 10.25f);
  EXPECT_DOUBLE_EQ(reader.GetDouble(2, 0), 10.25);
  EXPECT_DOUBLE_EQ(reader.GetDouble(3, 0), 12345.5);
  EXPECT_FLOAT_EQ(reader.GetFloat(3, 0), 12345.5f);
  EXPECT_DOUBLE_EQ(reader.GetDouble(4, 0), 2.5) << "a float widened";
  EXPECT_FLOAT_EQ(reader.GetFloat(5, 0), 1.0f / 3) << "a double narrowed";
  EXPECT_DOUBLE_EQ(reader.GetDouble(5, 0), 1.0 / 3);
  // Table column 6 holds count's 7, so the 0 shows that an unbound position is not taken for a
  // column number.
  EXPECT_EQ(reader.GetFloat(6, 0), 0.0f) << "unbound";
  EXPECT_EQ(reader.GetFloat(99, 0), 0.0f);
  EXPECT_EQ(reader.GetDouble(-1, 0), 0.0);
  EXPECT_EQ(reader.GetFloat(0, 5), 0.0f) << "a row out of range";

  const char* again[] = {"count", "one"};
  EXPECT_TRUE(reader.BindColumns(again, 2)) << "a new binding forgets the old";
  EXPECT_EQ(reader.GetColumn(0), 6);
  EXPECT_EQ(reader.GetColumn(2), -1);
  EXPECT_EQ(reader.GetString(1, 0), "") << "a one-byte text cell holding 0";
  // With no names to bind, none can be missing.
  EXPECT_TRUE(reader.BindColumns(names, 0));
}

TEST(TableReader, WithoutATableReadsNothing) {
  TableReader reader(nullptr);
  EXPECT_EQ(reader.GetRows(), 0);
  EXPECT_EQ(reader.GetSchema(), "");
  const char* names[] = {"code"};
  EXPECT_FALSE(reader.BindColumns(names, 1));
  EXPECT_EQ(reader.GetString(0, 0), "");
  EXPECT_EQ(reader.GetFloat(0, 0), 0.0f);
}

}  // namespace
