// Matrices over tables: cells read and written by column type, column
// names, table copies and sub-matrices that leave their table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value/matrix.h"
#include "core/value/tests/thrown.h"

namespace {

using qor_value::Matrix;
using qor_value::Value;
using Range = Matrix::Range;

// An open end lets a range run to the last row or column its parent has, so Range{0, 1, kEnd} over
// two rows selects rows 0 and 1.
constexpr uint32_t kEnd = Matrix::kOpenEnd;

using qor_value_test::Thrown;

// Frees what table_create returned. The matrices below that are built with false as their second
// argument leave their table alone, so the TablePtr stays the owner and is declared before the
// Matrix that reads it.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// Five columns, whose names nest ("b" inside "ab"), two rows.
TablePtr FiveColumns() {
  // Column indices follow the declaration: ab is 0, b is 1, code is 2, px is 3 and n is 4. The
  // tests below select by these numbers, so a new column belongs at the end.
  TablePtr t(table_create("ab:i;b:s;code:4c;px:p;n:q", 2, "quote"));
  for (int r = 0; r < 2; ++r) {
    table_set_int(t.get(), r, 0, 100 + r);
    table_set_str(t.get(), r, 1, r ? "second" : "first", 1);
    table_set_buff(t.get(), r, 2, r ? "6001" : "6000", 4, 0);
    table_set_pfloat(t.get(), r, 3, static_cast<int64_t>(PFloat("12.50").ToInt64()));
    // Five billion needs more than 32 bits, so a read that cuts the cell to an int cannot pass by
    // chance.
    table_set_int64(t.get(), r, 4, int64_t{5000000000} + r);
  }
  return t;
}

// One row holds a cell for each column type, and the values are picked so that a wrong width or
// sign shows. Read as signed 8 bits, 200 would be -56, and read as signed 16 bits, 65000 would be
// -536.
TEST(MatrixTable, CellsReadByColumnType) {
  TablePtr inner(table_create("x:i", 1, "in"));
  table_set_int(inner.get(), 0, 0, 3);
  TablePtr t(table_create("a:c;b:C;c:h;d:i;e:q;f:Q;g:H;h:I;i:f;j:d;k:s;l:t;m:T;n:p;o:v;p:6c;q:b", 1, ""));
  table_set_int(t.get(), 0, 0, -3);
  table_set_uint(t.get(), 0, 1, 200);
  table_set_int(t.get(), 0, 2, -300);
  table_set_int(t.get(), 0, 3, -70000);
  table_set_int64(t.get(), 0, 4, -5000000000LL);
  // The largest unsigned 64-bit value less one has the same bits as -2, which is what Int gives
  // for it below.
  table_set_uint64(t.get(), 0, 5, 0xFFFFFFFFFFFFFFFEull);
  table_set_uint(t.get(), 0, 6, 65000);
  table_set_uint(t.get(), 0, 7, 0xFFFFFFFFu);
  table_set_float(t.get(), 0, 8, 1.5f);
  table_set_double(t.get(), 0, 9, 2.25);
  table_set_str(t.get(), 0, 10, "text", 1);
  table_set_table(t.get(), 0, 11, inner.get(), 1);
  table_set_uint64(t.get(), 0, 12, qor_time_t(2020, 1, 2, 3, 4, 5, 0, 0, 0).To64());
  table_set_pfloat(t.get(), 0, 13, static_cast<int64_t>(PFloat("1.5").ToInt64()));
  table_set_vfloat(t.get(), 0, 14, static_cast<int64_t>(VFloat("7").ToInt64()));
  table_set_buff(t.get(), 0, 15, "AB", 2, 0);
  Matrix m(t.get(), false);
  EXPECT_EQ(m.GetAt(0, 0u).Int(), -3);
  EXPECT_EQ(m.GetAt(0, 1).Int(), 200) << "C reads unsigned";
  EXPECT_EQ(m.GetAt(0, 2).Int(), -300);
  EXPECT_EQ(m.GetAt(0, 3).Int(), -70000);
  EXPECT_EQ(m.GetAt(0, 4).Int(), -5000000000LL) << "a 64-bit cell gives all its bits";
  EXPECT_EQ(m.GetAt(0, 5).Int(), -2);
  EXPECT_EQ(m.GetAt(0, 6).Int(), 65000);
  EXPECT_EQ(m.GetAt(0, 7).Int(), -1) << "I keeps its bit pattern";
  EXPECT_FLOAT_EQ(m.GetAt(0, 8).Float(), 1.5f);
  EXPECT_FLOAT_EQ(m.GetAt(0, 9).Float(), 2.25f);
  EXPECT_STREQ(m.GetAt(0, 10).Str(), "text");
  // A cell of type t reads as a matrix Value, through which the 3 written to the inner table is
  // reached.
  Value nested = m.GetAt(0, 11);
  ASSERT_TRUE(nested.IsMatrix());
  EXPECT_EQ(nested.Matrix().GetAt(0, 0u).Int(), 3);
  EXPECT_TRUE(m.GetAt(0, 12).IsQorTimeT());
  EXPECT_STREQ(m.GetAt(0, 13).Str(), "1.5");
  EXPECT_STREQ(m.GetAt(0, 14).Str(), "7");
  EXPECT_STREQ(m.GetAt(0, 15).Str(), "AB");
  // Column 16 has type b, the one type in this table whose read is refused.
  EXPECT_EQ(Thrown([&] { m.GetAt(0, 16); }), "矩阵不支持的操作");
}

TEST(MatrixTable, ValuesWrittenByColumnType) {
  TablePtr t(table_create("i:i;q:q;d:d;f:f;c:4c;s:s;T:T;p:p;v:v;t:t", 1, ""));
  Matrix m(t.get(), false);
  // The cases run in order on the same row, so a refused write can be checked after a good one.
  // Column 0 takes 7, then -2.9 as -2, then refuses 1 << 40. The -2 read after the loop shows that
  // the refusal left the cell as it was. Columns 3 and 5 are tested the same way.
  struct Case {
    uint32_t column;
    Value value;
    const char* message;  // "" when it is written
  };
  // clang-format off
  Case cases[] = {
      {0, Value(7), ""},
      {0, Value(-2.9f), ""},
      {0, Value(int64_t{1} << 40), "矩阵不支持的操作"},  // an int beyond the cell is not cut
      {1, Value(7), "矩阵不支持的操作"},
      {2, Value(7), "矩阵不支持的操作"},
      {3, Value(0.5f), ""},
      {3, Value(1), "矩阵不支持的操作"},
      {4, Value("600519"), ""},
      {5, Value(PFloat("3.25")), ""},
      {6, Value("20240102030405000000"), ""},
      {7, Value("9.99"), ""},
      {8, Value(VFloat("12")), ""},
      {5, Value(), "矩阵不支持的操作"},
      {9, Value(3), "矩阵不支持的操作"},
  };
  // clang-format on
  for (Case& c : cases) EXPECT_EQ(Thrown([&] { m.SetAt(0, c.column, c.value); }), c.message) << c.column;
  EXPECT_EQ(table_get_int(t.get(), 0, 0), -2) << "a float is truncated into an i cell";
  EXPECT_FLOAT_EQ(table_get_float(t.get(), 0, 3), 0.5f);
  EXPECT_EQ(std::memcmp(table_get_buff(t.get(), 0, 4), "6005", 4), 0) << "cut to the 4 bytes of the cell";
  EXPECT_STREQ(table_get_str(t.get(), 0, 5), "3.25");
  // The text of 20 digits is read by position: 2024 01 02 03 04 05, then six digits for the part
  // below a second.
  EXPECT_EQ(table_get_uint64(t.get(), 0, 6), qor_time_t(2024, 1, 2, 3, 4, 5, 0, 0, 0).To64());
  EXPECT_EQ(static_cast<uint64_t>(table_get_pfloat(t.get(), 0, 7)), PFloat("9.99").ToInt64());
  EXPECT_EQ(static_cast<uint64_t>(table_get_vfloat(t.get(), 0, 8)), VFloat("12").ToInt64());
  // The cell still holds "6005" here. Comparing all four bytes shows that the shorter text leaves
  // neither the old third nor the old fourth byte behind.
  m.SetAt(0, 4, Value("ab"));
  EXPECT_EQ(std::memcmp(table_get_buff(t.get(), 0, 4), "ab\0\0", 4), 0) << "with its terminating zero";

  Value inner;
  // Passing true hands the new table to the matrix inside inner, so the test does not destroy it
  // itself.
  inner.ToMatrix(table_create("x:i", 1, "x"), true);
  inner.Matrix().SetAt(0, 0u, Value(5));
  m.SetAt(0, 9, inner);
  ASSERT_NE(table_get_table(t.get(), 0, 9), nullptr);
  EXPECT_EQ(table_get_int(table_get_table(t.get(), 0, 9), 0, 0), 5);
  // The cast picks the object constructor, since a bare nullptr would fit several pointer
  // constructors of Value. A throw here would fail the test because the call is not wrapped in
  // Thrown.
  m.SetAt(0, 9, Value(static_cast<IQorObject*>(nullptr)));  // an object writes nothing
}

// Names belong to the root table, while indices belong to the matrix that is asked. With the
// selection {"px", "b"}, "b" is index 1 in sub and also 1 in the root, but index 0 in sub is root
// column 3.
TEST(MatrixTable, ColumnNamesThroughSubMatrices) {
  TablePtr t = FiveColumns();
  Matrix m(t.get(), false);
  EXPECT_EQ(m.GetAt(1, std::string("ab")).Int(), 101);
  EXPECT_EQ(Thrown([&] { m.GetAt(0, std::string("zz")); }), "矩阵越界");
  std::unique_ptr<Matrix> sub(m.CreateSubMatrix(Range{0, 1, kEnd}, std::vector<std::string>{"px", "b"}));
  EXPECT_STREQ(sub->GetAt(1, std::string("b")).Str(), "second");
  EXPECT_EQ(sub->ColumnNameToIndex("b"), 1u);
  EXPECT_EQ(sub->ColumnLocalToRoot(0), 3u);
  // The two lookups differ for a name the table has but sub did not select: GetAt by name reports
  // a cell out of range, while ColumnNameToIndex reports an unknown column. A name missing from
  // the table is reported as unknown by GetAt as well.
  EXPECT_EQ(Thrown([&] { sub->GetAt(0, std::string("nope")); }), "矩阵中查无此列:nope");
  EXPECT_EQ(Thrown([&] { sub->GetAt(0, std::string("ab")); }), "矩阵越界") << "not selected";
  EXPECT_EQ(Thrown([&] { sub->ColumnNameToIndex("ab"); }), "矩阵中查无此列:ab");
  EXPECT_EQ(Thrown([&] {
              // "x" occurs inside "px", so this also checks that a column is matched by its whole
              // name. The delete frees the result if the call does not throw.
              delete m.CreateSubMatrix(Range{0, 1, kEnd}, std::vector<std::string>{"x"});
            }),
            "矩阵中查无此列:x");
  // Row 1 and column 1 of sub are root row 1 and root column 1, the cell holding "second". When
  // sub then writes "mine" over it, deeper keeps the value it showed before.
  std::unique_ptr<Matrix> deeper(sub->CreateSubMatrix(Range{1, 1, 1}, std::vector<uint32_t>{1}));
  EXPECT_EQ(deeper->ColumnLocalToRoot(0), 1u);
  sub->SetAt(1, std::string("b"), Value("mine"));
  EXPECT_STREQ(deeper->GetAt(0, std::string("b")).Str(), "second");

  // A dense root has no column names to look up, so access by name is refused even through a
  // sub-matrix.
  Matrix dense(1, 1);
  std::unique_ptr<Matrix> over_dense(dense.CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  EXPECT_EQ(Thrown([&] { over_dense->GetAt(0, std::string("a")); }), "矩阵不支持的操作");
}

TEST(MatrixTable, CloneTableKeepsWholeDeclarationsAndOwnCells) {
  TablePtr t = FiveColumns();
  Matrix m(t.get(), false);
  // The range from 1 down to 0 reverses the rows: row 0 here is root row 1. In the copied table
  // "second" therefore comes first and the "6000" of root row 0 last.
  std::unique_ptr<Matrix> sub(m.CreateSubMatrix(Range{1, -1, 0}, std::vector<uint32_t>{1, 2}));
  sub->SetAt(0, 1, Value("9999"));
  TablePtr copy(sub->CloneTable());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(table_schema(copy.get()), "b:s;code:4c;") << "\"b\" is not taken from inside \"ab\"";
  EXPECT_STREQ(table_name(copy.get()), "quote");
  EXPECT_EQ(table_rows(copy.get()), 2);
  EXPECT_STREQ(table_get_str(copy.get(), 0, 0), "second");
  EXPECT_EQ(std::memcmp(table_get_buff(copy.get(), 0, 1), "9999", 4), 0) << "an own cell";
  EXPECT_EQ(std::memcmp(table_get_buff(copy.get(), 1, 1), "6000", 4), 0);

  std::unique_ptr<Matrix> full(m.CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  TablePtr whole(full->CloneTable());
  EXPECT_STREQ(table_schema(whole.get()), table_schema(t.get()));
  std::unique_ptr<Matrix> clone(sub->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetKind(), Matrix::MT_Table);
  EXPECT_STREQ(clone->GetAt(0, 1).Str(), "9999");
}

TEST(MatrixTable, ASubMatrixOutlivesItsTable) {
  // The release passes the table to the matrix, which owns it because of the true. Resetting owner
  // below thus takes away the storage that both sub-matrices read.
  auto owner = std::make_unique<Matrix>(FiveColumns().release(), true);
  std::unique_ptr<Matrix> sub(
      owner->CreateSubMatrix(std::vector<uint32_t>{1}, std::vector<uint32_t>{0, 4}));
  sub->SetAt(0, 0, Value(-5));
  std::unique_ptr<Matrix> full(owner->CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  owner.reset();
  EXPECT_EQ(full->GetKind(), Matrix::MT_Table) << "the full reference keeps a copy of the table";
  EXPECT_EQ(full->GetAt(1, 4).Int(), 5000000001LL);
  EXPECT_EQ(sub->GetAt(0, 0).Int(), -5);
  EXPECT_EQ(sub->GetAt(0, 1).Int(), 5000000001LL);
  // With owner and full both gone, sub has no other matrix of this test left to read from and must
  // still give root row 1, column 4: 5000000000 + 1.
  full.reset();
  EXPECT_EQ(sub->GetAt(0, 1).Int(), 5000000001LL);
}

TEST(MatrixTable, RemoveFromParentMakesATableWithTheOwnCells) {
  TablePtr t = FiveColumns();
  Matrix m(t.get(), false);
  std::unique_ptr<Matrix> sub(m.CreateSubMatrix(std::vector<uint32_t>{1}, std::vector<uint32_t>{0, 1}));
  // This selects column 1 of sub, which is root column 1, so below depends on sub when sub leaves
  // its parent. It has to read on correctly through the detached matrix.
  std::unique_ptr<Matrix> below(sub->CreateSubMatrix(Range{0, 1, kEnd}, Range{1, 1, 1}));
  sub->SetAt(0, 0, Value(42));
  m.SetAt(1, 1, Value("changed"));  // sub and below keep "second"
  sub->RemoveFromParent();
  EXPECT_EQ(sub->GetKind(), Matrix::MT_Table);
  // The new table holds just the selected columns ab and b, and its one row merges sub's own 42
  // with the "second" kept from before the parent's write.
  ASSERT_NE(sub->GetTable(), nullptr);
  EXPECT_STREQ(table_schema(sub->GetTable()), "ab:i;b:s;");
  EXPECT_EQ(sub->GetAt(0, 0).Int(), 42);
  EXPECT_STREQ(sub->GetAt(0, 1).Str(), "second");
  EXPECT_STREQ(below->GetAt(0, 0).Str(), "second");
  m.SetAt(1, 0, Value(7));
  EXPECT_EQ(sub->GetAt(0, 0).Int(), 42) << "detached";

  // Without a table as root, RemoveFromParent returns without an error and changes nothing about
  // the kind.
  Matrix dense(1, 1);
  std::unique_ptr<Matrix> over_dense(dense.CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  over_dense->RemoveFromParent();
  EXPECT_EQ(over_dense->GetKind(), Matrix::MT_Ref) << "only sub-matrices of tables leave";
}

}  // namespace
