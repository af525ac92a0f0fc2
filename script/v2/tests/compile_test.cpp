// Source texts of the second script language with their compile result: a
// table over every construct, then every error with its report's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/v2/compile_internal.h"
#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

using qor_script_v2::CompileModule;
using qor_script_v2::Diagnostics;

TEST(V2Compile, EveryConstructCompiles) {
  // Several rows rest on '=' having two meanings: the first one in a statement assigns, and one
  // inside an expression or condition compares, as in "if (i = 5)".
  const char* const kSources[] = {
      "",
      "// a comment only",
      "x = 1; y = 2.5; s = 'text'; n = null;",
      "x = -1 + 2 * 3 / 4 - (5 - 6);",
      "a = 1; b = a = 1 and a <> 2 or not a < 3 and a > 0 and a <= 1 and a >= 1;",
      "m = Matrix(2, 3); m[0, 1] = 5; m[1, 'name'] = m[0, 1]; v = m[1, 2];",
      "Print('hello'); f(1, 'two'); this.Send(1, 2);",
      "x = this.FirstLoad(); y = f();",
      "function f(a, b) return a + b; end",
      "function g() return; end g();",
      "i = 0; while (i < 10) { i = i + 1; if (i = 5) { break; } }",
      "x = 1; if (x) { x = 2; } else if (x = 2) { x = 3; } else { x = 4; }",
      "x = 1;; ;",
      "s = 'it\\'s \\\\ \\d';",
      "名称 = '誠'; Print(名称);",  // GBK names; a string whose trail byte is 0x5C
      "x = Matrix(1, 1)[0, 0]; y = this.GetPushData()[0, 'data'];",
      "function f(n) if (n < 2) { return n; } return f(n - 1) + f(n - 2); end x = f(10);",
      "x = 9223372036854775807; y = 1.25;",
      "function endless() end",  // a name may hold "end"; only the keyword counts
  };
  for (const char* source : kSources) {
    Diagnostics d;
    // The first report is printed on failure; the check for an empty list keeps the message from
    // reading d[0] when there is none.
    EXPECT_NE(CompileModule(source, "t", &d), nullptr) << source << ": " << (d.empty() ? "" : d[0].text);
  }
}

// Lines and columns count from 1. In "x = 1" the missing ';' is reported at column 6, just past
// the five characters of the text.
struct ErrorCase {
  const char* source;
  const char* text;  // part of the first report
  int line;
  int column;
};

TEST(V2Compile, ErrorsAreReportedWhereTheyAre) {
  // The rows on use before assignment go by the order of the text, not of execution: in the while
  // row z is assigned later in the same body, so a second pass would find it set, yet its use at
  // column 28 is an error.
  const ErrorCase kCases[] = {
      {"x = 1", "应为';'", 1, 6},
      {"x = 1;\ny = ;", "应为表达式", 2, 5},
      {"s = 'open;", "字符串缺少结束的单引号", 1, 5},
      {"s = 'a\nb';", "字符串缺少结束的单引号", 1, 5},
      {"x = 1 # 2;", "无效的字符", 1, 7},
      {"x = \x81;", "无效的字符", 1, 5},  // a lead byte with no trail
      {"x = 9223372036854775808;", "整数超出范围", 1, 5},
      {"x = 12ab;", "数字后面不能紧跟名称", 1, 7},
      {"x = 1; end", "多余的'end'", 1, 8},
      {"function f()\n  x = 1;\n", "函数f缺少'end'", 3, 1},
      {"function f() function g() end end", "函数内不能定义函数", 1, 14},
      {"if (1) { x = 1; ", "缺少'}'", 1, 17},
      {"if (1) { x = 1; end", "'end'只结束函数", 1, 17},
      {"if 1 { }", "应为'('", 1, 4},
      {"while (1) x = 1;", "应为'{'", 1, 11},
      {"1 + 2;", "此处不能开始语句", 1, 1},
      {"x + 1;", "名称后应为", 1, 3},
      {"this.Send;", "应为'('", 1, 10},
      {"function f() end\nfunction f() end", "函数f重复定义", 2, 1},
      {"function Print(x) end", "与内置函数同名", 1, 1},
      {"function f(a, a) end", "参数a重复", 1, 1},
      {"x = Matrix(1);", "内置函数Matrix需要2个参数", 1, 5},
      {"function f(a) end\nf(1, 2);", "函数f需要1个参数", 2, 1},
      {"g(1); g(1, 2);", "函数g的调用参数个数不一致", 1, 7},
      {"break;", "break不在循环中", 1, 1},
      {"while (1) { } break;", "break不在循环中", 1, 15},
      {"x = y;", "变量y在赋值前使用", 1, 5},
      {"function f() return a; end a = 1;", "变量a在赋值前使用", 1, 21},
      {"m[0, 0] = 1;", "变量m在赋值前使用", 1, 1},
      {"i = 0; while (i < 3) { y = z; z = 1; i = i + 1; }", "变量z在赋值前使用", 1, 28},
  };
  for (const ErrorCase& c : kCases) {
    Diagnostics d;
    EXPECT_EQ(CompileModule(c.source, "t", &d), nullptr) << c.source;
    // Must stop the test here, since the checks below read d[0].
    ASSERT_FALSE(d.empty()) << c.source;
    EXPECT_NE(d[0].text.find(c.text), std::string::npos) << c.source << " gave " << d[0].text;
    EXPECT_EQ(d[0].line, c.line) << c.source;
    EXPECT_EQ(d[0].column, c.column) << c.source;
  }
}

TEST(V2Compile, EachSemanticErrorHasItsReport) {
  Diagnostics d;
  EXPECT_EQ(CompileModule("x = a;\nbreak;\ny = Rows(1, 2);", "t", &d), nullptr);
  // All three errors arrive from one compile, in the order of the text: the check goes on after
  // the first one.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].line, 1);
  EXPECT_EQ(d[1].line, 2);
  EXPECT_EQ(d[2].line, 3);
}

TEST(V2Compile, NestingBeyondTheBoundIsAnErrorNotACrash) {
  const std::vector<std::string> deep = {
      std::string(100000, '(') + "1" + std::string(100000, ')'),
      "x = " + std::string(100000, '-') + "1;",
      "x = " + std::string(100000, '(') + ";",
  };
  for (const std::string& e : deep) {
    Diagnostics d;
    // The second and third texts already begin with "x = ", so there the inner '=' is a
    // comparison. The third never closes its parentheses, but the depth must be reported before
    // their absence is noticed.
    EXPECT_EQ(CompileModule("x = " + e + ";", "t", &d), nullptr);
    ASSERT_FALSE(d.empty());
    EXPECT_NE(d[0].text.find("嵌套太深"), std::string::npos) << d[0].text;
  }
  std::string chain = "x = 1;\ny = x";
  // No parentheses here, but every '+' takes the whole sum before it as its left operand, so
  // 100000 of them make an expression just as deep.
  for (int i = 0; i < 100000; ++i) chain += " + x";
  Diagnostics d;
  EXPECT_EQ(CompileModule(chain + ";", "t", &d), nullptr);
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d[0].text.find("表达式嵌套太深"), std::string::npos);

  std::string blocks;
  // None of the blocks is closed; the bound must be hit long before the end of the text, where a
  // missing '}' would be reported.
  for (int i = 0; i < 50000; ++i) blocks += "if (1) { ";
  // The list is used again, so the old report is cleared; otherwise d[0] could still be the one
  // from the chain above.
  d.clear();
  EXPECT_EQ(CompileModule(blocks, "t", &d), nullptr);
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d[0].text.find("嵌套太深"), std::string::npos);

  // Just inside the bound still compiles; long flat texts are no nesting.
  d.clear();
  EXPECT_NE(CompileModule("x = " + std::string(150, '(') + "1" + std::string(150, ')') + ";", "t", &d),
            nullptr);
  std::string flat;
  // Each line opens and closes its own blocks, so the depth returns to where it was and 20000
  // lines add length only.
  for (int i = 0; i < 20000; ++i) flat += "x = 1; if (x) { x = 2; } else if (x) { } else if (x) { }\n";
  EXPECT_NE(CompileModule(flat, "t", &d), nullptr);
}

TEST(V2Compile, AStringReadsADoubleByteCharacterWhole) {
  // "誠" is D5 5C: its trail byte is a backslash, which must not escape the quote.
  const std::string source = "s = '\xD5\x5C'; t = '\\\\\\'';";
  Diagnostics d;
  auto module = CompileModule(source, "t", &d);
  ASSERT_NE(module, nullptr) << (d.empty() ? "" : d[0].text);
  // One constant for each literal, in the order of the text, which is what the two indexes below
  // rely on.
  ASSERT_EQ(module->constants.size(), 2u);
  EXPECT_EQ(std::string(Value(module->constants[0]).Str()), "\xD5\x5C");
  // Past the C++ escapes the script holds two escapes of its own, a doubled backslash and a
  // backslash with a quote, which leave two characters: one backslash and one quote.
  EXPECT_EQ(std::string(Value(module->constants[1]).Str()), "\\'");
}

}  // namespace
}  // namespace qor_script_v2_test
