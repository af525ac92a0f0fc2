// Runs of the second script language: expressions by Value's rules, loops,
// recursion, returns, built-ins and run-time errors with their reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

// One row of the table below. Type and text are checked apart because the text alone can't tell
// the kinds from one another: "'1.5'" and "1.5" both print as 1.5, yet one is a kString and the
// other a kFloat.
struct Expect {
  const char* expression;
  qor_value::ValueType type;
  const char* text;  // the result's Str()
};

TEST_F(V2Test, ExpressionsFollowValuesRules) {
  // Two integers divide to an integer, cut toward zero (-7 / 2 is -3). A text operand makes + join
  // ('1' + 2 is '12') while - and / turn it into a number and give a float. Subtraction groups
  // from the left, so 2 - 1 - 1 is 0 and not 2, and 1 < 2 = 1 means (1 < 2) = 1. Len counts
  // characters: the two bytes D5 5C are one, which with abc makes 4. That literal is split before
  // abc because C++ would read those letters as more digits of \x5C.
  const Expect kCases[] = {
      {"2 + 3", qor_value::kInt, "5"},
      {"7 / 2", qor_value::kInt, "3"},
      {"-7 / 2", qor_value::kInt, "-3"},
      {"2 - 1 - 1", qor_value::kInt, "0"},
      {"1 + 2 * 3", qor_value::kInt, "7"},
      {"(1 + 2) * 3", qor_value::kInt, "9"},
      {"9223372036854775807 + 1", qor_value::kInt, "-9223372036854775808"},
      {"1 + 0.5", qor_value::kFloat, "1.5"},
      {"0.5 + 1", qor_value::kFloat, "1.5"},
      {"2 * 3.5", qor_value::kFloat, "7"},
      {"10 - '2.5'", qor_value::kFloat, "7.5"},
      {"'6' / '4'", qor_value::kFloat, "1.5"},
      {"'1' + 2", qor_value::kString, "12"},
      {"'ab' + null", qor_value::kString, "ab"},
      {"null + 'x'", qor_value::kString, "x"},
      {"'a' + 'b'", qor_value::kString, "ab"},
      {"-(3)", qor_value::kInt, "-3"},
      {"-'2.5'", qor_value::kFloat, "-2.5"},
      {"1 = 1.0", qor_value::kInt, "1"},
      {"3 <> 3", qor_value::kInt, "0"},
      {"2 < 10", qor_value::kInt, "1"},
      {"'2' < '10'", qor_value::kInt, "0"},  // texts byte by byte
      {"'10' < 9", qor_value::kInt, "0"},    // a text and a number as numbers
      {"2 < '10'", qor_value::kInt, "1"},
      {"'abc' = 'abc'", qor_value::kInt, "1"},
      {"'b' >= 'a'", qor_value::kInt, "1"},
      {"null = null", qor_value::kInt, "1"},
      {"null = 0", qor_value::kInt, "0"},
      {"'' <> null", qor_value::kInt, "1"},
      {"1 < 2 = 1", qor_value::kInt, "1"},
      {"not 0", qor_value::kInt, "1"},
      {"not 'x'", qor_value::kInt, "0"},
      {"not 1 = 0", qor_value::kInt, "1"},
      {"1 and 0", qor_value::kInt, "0"},
      {"2 and 'x'", qor_value::kInt, "1"},
      {"0 or 2", qor_value::kInt, "1"},
      {"0 or null", qor_value::kInt, "0"},
      {"0 and 1 / 0", qor_value::kInt, "0"},  // not evaluated
      {"1 or 1 / 0", qor_value::kInt, "1"},
      {"Price('10.25') + Price('0.75') = Price('11')", qor_value::kInt, "1"},
      {"Price('10.25') < '10.3'", qor_value::kInt, "1"},
      {"Time('20240102093000000000') < Time('20240102093001000000')", qor_value::kInt, "1"},
      {"Int('12') + Int(2.9)", qor_value::kInt, "14"},
      {"Float('1.5')", qor_value::kFloat, "1.5"},
      {"Str(12) + Str(0.5)", qor_value::kString, "120.5"},
      {"Len('\xD5\x5C"
       "abc')",
       qor_value::kInt, "4"},
      {"IsNull(null) + IsNull(0)", qor_value::kInt, "1"},
      {"Rows(Matrix(2, 3)) * 10 + Cols(Matrix(2, 3))", qor_value::kInt, "23"},
      {"null", qor_value::kNull, ""},
  };
  // Each expression is compiled as the body of its own f, so a failure points to one row.
  for (const Expect& c : kCases) {
    Value result;
    ASSERT_TRUE(Call(std::string("function f() return ") + c.expression + "; end", {}, &result))
        << c.expression << ": " << (client_.Reports().empty() ? "" : client_.Reports()[0]);
    EXPECT_EQ(result.Type(), c.type) << c.expression;
    EXPECT_EQ(std::string(result.Str()), c.text) << c.expression;
  }
  // Nothing clears the client between rows, so this covers every row, including one that gave the
  // right value but reported something on the way.
  EXPECT_TRUE(client_.Reports().empty());
}

// Operators on locals run through fused steps; they give what the same
// operators on literals give, failures included.
TEST_F(V2Test, OperandsInLocalsFollowTheSameRules) {
  // 8 operands on either side and 10 operators make 640 combinations. The operands include a zero
  // for division, a text that reads as a number, one that doesn't, and null.
  const char* const kOperands[] = {"1", "2", "0", "-4", "1.5", "'3'", "'a'", "null"};
  const char* const kOperators[] = {"+", "-", "*", "/", "=", "<>", "<", ">", "<=", ">="};
  std::string module;
  std::vector<std::string> names;
  for (const char* x : kOperands) {
    for (const char* y : kOperands) {
      for (const char* op : kOperators) {
        // The number is the index that this combination is about to get in names, so the name must
        // be pushed only after the four functions are written. The second loop rebuilds the
        // function names from that index.
        const std::string n = "g" + std::to_string(names.size());
        const std::string e = std::string(op);
        // Form a has literals on both sides and is the reference for the other three.
        module += "function " + n + "a() return " + x + " " + e + " " + y + "; end\n";
        // Form b reads both operands from locals.
        module += "function " + n + "b() a = " + x + "; b = " + y + "; return a " + e + " b; end\n";
        // Form c mixes a local with a literal and stores the result in a second local before
        // returning it.
        module += "function " + n + "c() a = " + x + "; c = a " + e + " " + y + "; return c; end\n";
        // Form d uses the expression as a condition, so it can only give 1, 0 or a failure.
        module += "function " + n + "d() a = " + x + "; b = " + y + "; if (a " + e +
                  " b) { return 1; } return 0; end\n";
        names.push_back(n + ":" + x + " " + op + " " + y);
      }
    }
  }
  // All 2560 functions go into one module file, so the runs below share it and differ only in the
  // entry name.
  const std::string file = WriteModule(module);
  qor_script_v2::Engine engine(&cache_, sources_);
  int failures = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string n = "g" + std::to_string(i);
    std::string seen[4];
    const char* suffix[] = {"a", "b", "c", "d"};
    for (int k = 0; k < 4; ++k) {
      Value r;
      const bool ok = engine.RunFunction(file, n + suffix[k], {}, &r, Context());
      // The outcome is kept as type number and text, such as "1:5". "failed" can't be mistaken for
      // one, since those start with a digit.
      seen[k] = ok ? std::to_string(r.Type()) + ":" + r.Str() : "failed";
    }
    failures += seen[0] == "failed";
    // Forms b and c must match the reference in type, in text and in whether they fail at all.
    EXPECT_EQ(seen[1], seen[0]) << names[i];
    EXPECT_EQ(seen[2], seen[0]) << names[i];
    // A condition that can't be computed must fail the run too, and not count as false.
    if (seen[0] == "failed") {
      EXPECT_EQ(seen[3], "failed") << names[i];
    } else if (seen[0].rfind("1:", 0) == 0 && names[i].find('=') != std::string::npos) {
      // Form d answers 1 or 0, so it equals the reference only where the operator itself gives 1
      // or 0. An integer sum such as 2 + 1 is "1:3" in form a but "1:1" in form d, and the '=' in
      // the name keeps such rows out of this check.
      EXPECT_EQ(seen[3], "1:" + seen[0].substr(2)) << names[i];
    }
  }
  // Both kinds of outcome were compared.
  EXPECT_GT(failures, 50);
  // With 640 names the bound is 320. If nearly everything failed, the four forms would agree
  // without any value having been compared.
  EXPECT_LT(failures, static_cast<int>(names.size()) / 2);
}

// The sum of two prices must still be a price, so it is read through PFloat. A time is compared as
// the 64-bit number that StringToTime gives for the same digits.
TEST_F(V2Test, PriceAndTimeAreTheirOwnKinds) {
  Value result;
  ASSERT_TRUE(Call("function f() return Price('10.25') + Price('0.75'); end", {}, &result));
  ASSERT_TRUE(result.IsPFloat());
  EXPECT_DOUBLE_EQ(PFloat(result.Pfloat()).GetValue(), 11.0);
  ASSERT_TRUE(Call("function f() return Time('20240102093000000000'); end", {}, &result));
  ASSERT_TRUE(result.IsQorTimeT());
  EXPECT_EQ(result.QorTimeT(), qor_time_t::StringToTime("20240102093000000000", 0).To64());
}

TEST_F(V2Test, LoopsBreakRecursionAndReturns) {
  struct Case {
    const char* source;
    int64_t result;
  };
  // In the nested loops the inner break comes at j = 5, after n has grown by 4, and the outer loop
  // goes on: 3 * 4 = 12. If break left both loops, n would be 4. The calls to g give 12 + 34 = 46.
  // In the last two rows h is defined after its caller, and both a bare return and running into
  // end give null.
  const Case kCases[] = {
      {"function f() s = 0; i = 1; while (i <= 100) { s = s + i; i = i + 1; } return s; end", 5050},
      {"function f() i = 0; while (1) { i = i + 1; if (i = 7) { break; } } return i; end", 7},
      {"function f() n = 0; i = 0; while (i < 3) { j = 0; while (1) { j = j + 1; if (j > 4) { break; } n "
       "= n + 1; }"
       " i = i + 1; } return n; end",
       12},
      {"function fib(n) if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); end\n"
       "function f() return fib(20); end",
       6765},
      {"function f() x = 3; if (x = 1) { return 10; } else if (x = 3) { return 30; } else { return 40; } "
       "end",
       30},
      {"function g(a, b) return a * 10 + b; end function f() return g(1, 2) + g(3, 4); end", 46},
      {"function f() r = h(); return IsNull(r); end function h() x = 1; return; end", 1},
      {"function f() r = h(); return IsNull(r); end function h() end", 1},
  };
  for (const Case& c : kCases) {
    Value result;
    ASSERT_TRUE(Call(c.source, {}, &result))
        << c.source << ": " << (client_.Reports().empty() ? "" : client_.Reports()[0]);
    EXPECT_EQ(result.Int(), c.result) << c.source;
  }
}

// Three ways into a run: a function with arguments, a text of top-level statements, and a call
// with the wrong number of arguments.
TEST_F(V2Test, ArgumentsTopLevelAndPrint) {
  Value result;
  ASSERT_TRUE(Call("function f(a, b) Print(a); return a + b; end", {Value(2), Value(0.5f)}, &result));
  EXPECT_FLOAT_EQ(result.Float(), 2.5f);
  EXPECT_EQ(client_.Prints(), std::vector<std::string>{"2"});

  // The notices are checked by position further down, so those of the first call have to go first.
  client_.Clear();
  ASSERT_TRUE(RunText("x = 1; while (x < 4) { Print('x=' + x); x = x + 1; }"));
  EXPECT_EQ(client_.Prints(), (std::vector<std::string>{"x=1", "x=2", "x=3"}));
  // One compile, then the run.
  EXPECT_EQ(client_.Notices().front(), "CompileBegin:test");
  EXPECT_EQ(client_.Notices()[1], "CompileEnd:1");
  EXPECT_EQ(client_.Notices()[2], "RunBegin");

  client_.Clear();
  // One argument too many refuses the run. The result still holds 2.5 from the first call, so
  // finding null shows that a failed run resets it.
  EXPECT_FALSE(Call("function f(a) return a; end", {Value(1), Value(2)}, &result));
  EXPECT_TRUE(result.IsNull());
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("函数f需要1个参数"), std::string::npos) << client_.Reports()[0];
}

// Each failing run gives one report at the failing step, and false.
TEST_F(V2Test, RunTimeErrorsReportTheirPlace) {
  // A row gives a part of the report's text and the place it must name, with line and column
  // counted from 1.
  struct Case {
    const char* source;
    const char* text;
    int line;
    int column;
  };
  const Case kCases[] = {
      {"function f()\n  x = 1;\n  y = x / 0;\nend", "除数为零", 3, 9},
      {"function f()\n  return Int('abc');\nend", "无法转换为int类型", 2, 10},
      {"function f() return -'x'; end", "无法转换为float类型", 1, 21},
      {"function f() return Rows(1); end", "Rows的参数应为矩阵", 1, 21},
      {"function f() return Matrix(-1, 2); end", "Matrix的行数和列数不能为负", 1, 21},
      {"function f() return Matrix(100000, 100000); end", "Matrix的单元太多", 1, 21},
      {"function f() return Price('abc'); end", "Price的参数不是数值", 1, 21},
      {"function f() return Time('yesterday'); end", "无法转换为qor_time_t类型", 1, 21},
      {"function f() m = Matrix(1, 1); return m[1, 0]; end", "矩阵越界", 1, 39},
      {"function f() m = Matrix(1, 1); return m[-1, 0]; end", "矩阵越界", 1, 39},
      {"function f() m = 1; m[0, 0] = 2; end", "无法转换矩阵类型", 1, 21},
      {"function f() return Price('1') + 1; end", "不支持的左右操作数类型", 1, 32},
      {"function f() return Matrix(1, 1) < 1; end", "不支持的左右操作数类型", 1, 34},
      {"function f() if (Matrix(1, 1)) { } end", "无法转换为bool类型", 1, 18},
      {"function f() return this.Send(1); end", "没有可调用的对象：this.Send", 1, 21},
      {"function f() return g(0); end\nfunction g(n)\n  return 10 / n;\nend", "函数g：除数为零", 3, 13},
  };
  for (const Case& c : kCases) {
    client_.Clear();
    // It starts as 5 so that the null check below can't pass on an untouched value.
    Value result(5);
    EXPECT_FALSE(Call(c.source, {}, &result)) << c.source;
    EXPECT_TRUE(result.IsNull()) << c.source;
    const std::vector<std::string> reports = client_.Reports();
    ASSERT_EQ(reports.size(), 1u) << c.source;
    EXPECT_NE(reports[0].find(c.text), std::string::npos) << c.source << " gave " << reports[0];
    EXPECT_NE(reports[0].find("@" + std::to_string(c.line) + "," + std::to_string(c.column)),
              std::string::npos)
        << c.source << " gave " << reports[0];
  }
}

// A script reaches its host's object through "this": results go back into the script, matrices go
// out as copies, and a refusal ends the run.
TEST_F(V2Test, ObjectCallsGoThroughTheSeam) {
  RecordingObject object;
  // A non-zero answer sends the script into the branch that calls SaveBuffer.
  object.results["FirstLoad"] = Value(1);
  object_ = &object;
  Value result;
  ASSERT_TRUE(
      Call("function f(m) if (this.FirstLoad()) { this.SaveBuffer(m, 'k'); } m[0, 0] = 9;"
           " return this.Send(m); end",
           {[] {
             Value m;
             m.ToMatrix(1, 1)->SetAt(0, 0, Value(1));
             return m;
           }()},
           &result));
  // object.arguments has one entry for each call in this order, so index 1 below is SaveBuffer and
  // index 2 is Send.
  EXPECT_EQ(object.calls,
            (std::vector<std::string>{"FirstLoad()", "SaveBuffer(<matrix>,k)", "Send(<matrix>)"}));
  // The object got cells of its own: the later write did not reach what it kept.
  EXPECT_EQ(object.arguments[1][0].Matrix().GetAt(0, 0).Int(), 1);
  // Send is called after m[0, 0] = 9, so its copy has the new value while SaveBuffer's still has
  // 1.
  EXPECT_EQ(object.arguments[2][0].Matrix().GetAt(0, 0).Int(), 9);
  EXPECT_TRUE(result.IsNull());  // Send gave nothing

  // From here on the object refuses Send. The call stands on the second line after one space,
  // hence the place 2,2 in the report.
  object.refuse = "Send";
  client_.Clear();
  EXPECT_FALSE(Call("function f() x = 1;\n this.Send(x); end", {}, &result));
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("调用this.Send失败：拒绝@2,2"), std::string::npos)
      << client_.Reports()[0];
}

}  // namespace
}  // namespace qor_script_v2_test
