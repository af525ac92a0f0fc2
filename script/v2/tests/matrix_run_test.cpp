// Matrices in runs of the second script language: a table with a text
// column "obj" and a nested-table column "data" read cell by cell down into
// the nested tables, the empty tables a script object hands out, a result
// matrix as a chart's unit reads it back, and copies that never change
// their source.
#include <gtest/gtest.h>

#include <string>

#include "unit_answer.h"
#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

Value MatrixOver(table_t* table) {
  Value v;
  v.ToMatrix(table, true);
  return v;
}

TEST_F(V2Test, ATableIsReadDownIntoItsNestedTables) {
  const char* source =
      "function f(m)\n"
      "  r = 0; n = 0; s = Price('0');\n"
      "  while (r < Rows(m)) {\n"
      "    d = m[r, 'data'];\n"
      "    Print(m[r, 'obj'] + ':' + Rows(d) + 'x' + Cols(d));\n"
      "    i = 0;\n"
      "    while (i < Rows(d)) { s = s + d[i, 'close']; n = n + 1; i = i + 1; }\n"
      "    r = r + 1;\n"
      "  }\n"
      "  Print(m[1, 1][2, 1]);\n"  // by column number, one cell of a nested table
      "  return s;\n"
      "end";
  Value result;
  ASSERT_TRUE(Call(source, {MatrixOver(MakeAnswer())}, &result))
      << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  EXPECT_EQ(client_.Prints(), (std::vector<std::string>{"SH600000:2x2", "SZ000001:3x2", "12.5"}));
  ASSERT_TRUE(result.IsPFloat());
  EXPECT_DOUBLE_EQ(PFloat(result.Pfloat()).GetValue(), 10.5 + 11.5 + 10.5 + 11.5 + 12.5);
}

TEST_F(V2Test, ANestedMatrixOutlivesTheMatrixItCameFrom) {
  // d keeps its nested table after m, the table's only holder, lets go of it.
  std::vector<Value> args(1);
  args[0].ToMatrix(MakeAnswer(), true);
  Value result;
  ASSERT_TRUE(
      Call("function f(m) d = m[1, 'data']; m = 0; return d[2, 'close']; end", std::move(args), &result))
      << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  EXPECT_DOUBLE_EQ(PFloat(result.Pfloat()).GetValue(), 12.5);
}

TEST_F(V2Test, EmptyTablesOfAScriptObject) {
  const char* source =
      "function f(a, b)\n"
      "  Print(Rows(a) + ',' + Cols(a) + ';' + Rows(b) + ',' + Cols(b));\n"
      "  return a[0, 0];\n"
      "end";
  Value result;
  EXPECT_FALSE(Call(source,
                    {MatrixOver(table_create("", 0, "data")), MatrixOver(table_create("a:c", 0, "data"))},
                    &result));
  EXPECT_EQ(client_.Prints(), std::vector<std::string>{"0,0;0,1"});
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("矩阵越界@3,10"), std::string::npos) << client_.Reports()[0];
}

TEST_F(V2Test, AResultMatrixReadsBackAsTimesAndPrices) {
  const char* source =
      "function f()\n"
      "  m = Matrix(2, 5); r = 0;\n"
      "  while (r < 2) {\n"
      "    m[r, 0] = Time('2024010' + (r + 2) + '093000000000');\n"
      "    c = 1; while (c < 5) { m[r, c] = Price(Str(r * 10 + c) + '.25'); c = c + 1; }\n"
      "    r = r + 1;\n"
      "  }\n"
      "  return m;\n"
      "end";
  Value result;
  ASSERT_TRUE(Call(source, {}, &result)) << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  ASSERT_TRUE(result.IsMatrix());
  const qor_value::Matrix& m = result.Matrix();
  ASSERT_EQ(m.RowNum(), 2u);
  ASSERT_GE(m.ColumnNum(), 5u);
  for (uint32_t r = 0; r < 2; ++r) {
    // As the unit's line filling reads them: column 0 a time, 1 to 4 prices.
    EXPECT_EQ(m.GetAt(r, 0).QorTimeT(), qor_time_t(2024, 1, 2 + r, 9, 30, 0, 0, 0, 0).To64());
    for (uint32_t c = 1; c < 5; ++c)
      EXPECT_DOUBLE_EQ(PFloat(m.GetAt(r, c).Pfloat()).GetValue(), r * 10 + c + 0.25) << r << "," << c;
  }
}

TEST_F(V2Test, CopiesNeverChangeTheirSource) {
  Value caller;
  caller.ToMatrix(MakeAnswer(), true);
  Value result;
  // The script writes its argument and a copy of it; the caller's table and
  // the script's first matrix keep what they held.
  ASSERT_TRUE(
      Call("function f(m) x = m; x[0, 'obj'] = 'X'; m[1, 'obj'] = 'Y'; return x[0, 'obj'] + x[1, 'obj']"
           " + m[0, 'obj']; end",
           {caller}, &result))
      << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  EXPECT_EQ(std::string(result.Str()), "XSZ000001SH600000");
  EXPECT_EQ(std::string(caller.Matrix().GetAt(0, 0).Str()), "SH600000");
  EXPECT_EQ(std::string(caller.Matrix().GetAt(1, 0).Str()), "SZ000001");
}

}  // namespace
}  // namespace qor_script_v2_test
