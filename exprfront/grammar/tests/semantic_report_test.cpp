// Formulas the semantic actions refuse, each with its one report, and the
// near cases they accept.
#include <gtest/gtest.h>

#include "translate_support.h"

namespace exprfront_test {
namespace {

// Joins the integers from 1 to `count`, with no separator before the first: Numbers(3, ", ") gives
// "1, 2, 3".
std::string Numbers(int count, const char* separator) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? separator : "") + std::to_string(i);
  return text;
}

// Compares the whole report text, so a second report, a shifted column or a changed word fails the
// case. Columns count from 1 and the end is the column just after the text: in "A := 1 B := 2;"
// the B stands at column 8, hence "1,8 - 1,9". In many cases the range also takes in the character
// that follows, as in "X: Y;", where 1,4 - 1,6 covers the Y and the semicolon.
TEST(SemanticReport, ExactReports) {
  struct Case {
    const char* formula;
    const char* report;
  } cases[] = {
      {"A := 1 B := 2;", "1,8 - 1,9 : 0302 :语句B前缺少分号';'"},
      {"A := 1", "1,6 - 1,7 : 0302 :语句前缺少分号';'"},
      {"X: (C + 1;", "1,9 - 1,11 : 0301 :语句;前缺少右括号')'"},
      {"INPUT P(1); X: C;", "1,7 - 1,8 : 0303 :\"PARAM\"后需要书写冒号\":\""},
      {"VARIABLE A=1; X: C;", "1,10 - 1,11 : 0303 :\"variable\"后需要书写冒号\":\""},
      {"REFLINE: 10, 20, 20; X: C;", "1,18 - 1,21 : 0214 :坐标位置需要按照由小到大设定"},
      {"REFLINE: 1,2,3,4,5,6,7,8; X: C;", "1,10 - 1,25 : 0213 :坐标位置做多只能设定7个"},
      {"A := 1;", "1,6 - 1,8 : 040a :至少应当有一个输出语句"},
      {"BEGIN X: C;", "1,10 - 1,12 : 0307 :没有END与BEGIN配对"},
      {"X := DRAWFLAG;", "1,6 - 1,14 : 020e :函数DRAWFLAG不返回一个数值，不能用于赋值"},
      {"PLOT(C, '0123456789abcdef');", "1,9 - 1,28 : 0101 :变量名长度不能超过15字节"},
      {"INPUT: P(5, 0, 100, 0); X: P;", "1,21 - 1,23 : 0204 :参数：P最大最小值设置错误"},
      {"INPUT: P(1, 0, 2, -0.5); X: P;", "1,19 - 1,24 : 0204 :参数：P最大最小值设置错误"},
      {"X: MA(CLOSE);", "1,4 - 1,13 : 0210 :函数 MA 调用参数数量不正确"},
      {"X: MA(CLOSE, 5, 1);", "1,17 - 1,19 : 0210 :函数 MA 调用参数数量不正确"},
      {"X: MAX(C);", "1,4 - 1,10 : 0210 :函数 MAX 调用参数数量不正确"},
      {"X: DRAWTEXT(C > O, L, 'T' + C);", "1,29 - 1,31 : 020c :变量类型不匹配"},
      {"INPUT: P(5); P: P;", "1,17 - 1,19 : 020c :变量类型不匹配"},
      {"X: MA(C, 'T');", "1,10 - 1,14 : 0211 :参数类型错误: MA"},
      {"X: DRAWTEXT(C, C, 5);", "1,19 - 1,21 : 0211 :参数类型错误: DRAWTEXT"},
      {"X: MIXED(1, C, 2, 't');", "1,19 - 1,23 : 0211 :参数类型错误: MIXED"},
      {"DRAWFLAG; X: C;", "1,1 - 1,10 : 0210 :函数 DRAWFLAG 调用参数数量不正确"},
      {"VARIABLE: A=1, A=2; X: A;", "1,16 - 1,19 : 0305 :重复定义变量 A"},
      {"INPUT: P(5); VARIABLE: P=1; X: P;", "1,24 - 1,27 : 0305 :重复定义变量 P"},
      {"X: Y;", "1,4 - 1,6 : 0306 :未定义的变量 Y"},
      {"MA: C;", "1,1 - 1,4 : 0105 :MA是保留字，不能作为变量名"},
      {"X: C, COLORRED, COLORBLUE;", "1,17 - 1,26 : 0401 :颜色修饰符过多"},
  };
  for (const Case& c : cases) {
    Translation t = Translate(c.formula);
    EXPECT_FALSE(t.ok) << c.formula;
    EXPECT_EQ(t.Reports(), c.report) << c.formula;
    // A refused formula must leave no partial script behind.
    EXPECT_EQ(t.script, "") << c.formula;
  }
}

// Pins the number of reports and the code but not the text or the location, so these cases survive
// a change of wording. The formulas that need many parameters, outputs or arguments are built by
// loops.
TEST(SemanticReport, OneReportWithItsCode) {
  std::string params = "INPUT: ";
  // Gives "INPUT: P1(1), P2(1)" and so on up to P17(1); the table adds the closing semicolon and
  // an output, so that the parameter count is what gets refused.
  for (int i = 1; i <= 17; ++i) params += (i > 1 ? ", P" : "P") + std::to_string(i) + "(1)";
  std::string outputs;
  // Counting from 0 up to and including 128 makes 129 outputs, one more than NearCasesAreAccepted
  // lets through.
  for (int i = 0; i <= 128; ++i) outputs += "O" + std::to_string(i) + ": C;";
  struct Case {
    std::string formula;
    int code;
  } cases[] = {
      {"X: C, STICK, DOTLINE;", 0x0404},
      {"X: C, LINETHICK1, LINETHICK2;", 0x0402},
      {"X: C, LAYER1, LAYER2;", 0x0403},
      {"X: C, PRECIS1, PRECIS2;", 0x0405},
      {"X: C, MOVE1, MOVE2;", 0x0602},
      {"X: C, THISOPEN, NEXTHIGH;", 0x0406},
      {"PLOT(C, 'A', 'B');", 0x0407},
      {"X: C; X: O;", 0x0501},
      {"BREAK; X: C;", 0x040d},
      {"WHILE C > 1 DO X := 1; BREAK; Y: C;", 0x040d},
      // A string variable is no operand: the grammar refuses it already.
      {"VARIABLE: S='a'; X: C + S;", 0x1001},
      {"VARIABLE: S='a'; S := 1; X: C;", 0x020c},
      {"X := 1; S := 'a'; S := C; Y: C;", 0x020c},
      {"X := 1; X[0] := 1; Y: X;", 0x0208},
      {"X := 1; Y: X[0];", 0x0208},
      {"VARIABLE: A[2]=1; X: A;", 0x0209},
      {"Y[0] := 1; X: C;", 0x0306},
      {"VARIABLE: S[2]='a'; S[0] := 1; X: C;", 0x020c},
      {"5: C;", 0x0106},
      {"VARIABLE: A; X: C;", 0x0304},
      {"VARIABLE: A[3]; X: C;", 0x0304},
      {"INPUT: MA(1); X: C;", 0x0105},
      {params + "; X: C;", 0x0203},
      {"INPUT: P(1, 0, 9, 1, 2); X: C;", 0x0201},
      {"X: MAXN(" + Numbers(33, ", ") + ");", 0x020f},
      {outputs, 0x020d},
      // A quoted reference has no Lua form.
      {"X: \"SH600000.CLOSE\"(1) + C;", 0x1002},
      {"X: \"SH600000.CLOSE\";", 0x1002},
  };
  for (const Case& c : cases) {
    Translation t = Translate(c.formula);
    EXPECT_FALSE(t.ok) << c.formula;
    // ASSERT rather than EXPECT, because the next line reads reports[0]. A failure here ends the
    // whole test, so the cases after it do not run.
    ASSERT_EQ(t.errors.reports.size(), 1u) << c.formula << "\n" << t.Reports();
    EXPECT_EQ(t.errors.reports[0].code, c.code) << c.formula << "\n" << t.Reports();
  }
}

// Holds the accepted side of limits that the two tests above cross, so that a check made too
// strict is noticed as well. A text of 15 bytes passes where 16 is refused, 128 outputs where 129
// are, and 32 arguments of MAXN where 33 are. Repeated ALIGN and HIDEVAL modifiers pass, although
// a second colour, layer or line thickness is an error.
TEST(SemanticReport, NearCasesAreAccepted) {
  std::string outputs;
  for (int i = 0; i < 128; ++i) outputs += "O" + std::to_string(i) + ": C;";
  const std::string accepted[] = {
      "INPUT: P(5); X: P;",
      "INPUT: P(150, 0, 100); X: P;",   // the maximum follows the default
      "INPUT: P(2.5, 0, 2); X: P;",     // so does a fractional one
      "INPUT: P(1, 0, 2, 0.5); X: P;",  // numbers compare as numbers
      "INPUT:倍数(1.5,0.5,3,0.5); X: 倍数;",
      "X: MA(C, 5) + MAX(C, O);",
      "INPUT: P(-5, -10, 10); X: P;",
      "PLOT(C, '0123456789abcde');",
      "REFLINE: 10, 20, 80; X: C;",
      "X: C, ALIGN1, ALIGN2, HIDEVAL, HIDEVAL;",
      "WHILE C > 1 DO BEGIN IF C > 2 THEN BREAK; X := 1; END; Y: C;",
      "X: MAXN(" + Numbers(32, ", ") + ");",
      "X: C; Y: X;",
      "DRAWFLAG(C > O);",  // a drawing procedure is output enough
      outputs,
  };
  for (const std::string& formula : accepted) {
    Translation t = Translate(formula);
    EXPECT_TRUE(t.ok) << formula << "\n" << t.Reports();
    // An accepted formula must also be silent: success with a report left over counts as a
    // failure.
    EXPECT_EQ(t.Reports(), "") << formula;
  }
}

// The second argument of Translate names parameters that the caller supplies, which a formula may
// use without declaring them.
TEST(SemanticReport, ParametersOfTheCaller) {
  // Declared again in INPUT: a local with the default from then on.
  Translation redeclared = Translate("INPUT: N(5); X: N;", {"N"});
  ASSERT_TRUE(redeclared.ok) << redeclared.Reports();
  // The compared prefix is two lines of ten characters each. N gets a local of its own, ahead of
  // the one for the output X.
  EXPECT_EQ(redeclared.Body().substr(0, 20), "local V_N\nlocal V_X\n");
  // Given twice it is one parameter; in lower case the formula cannot see it.
  Translation twice = Translate("X: N;", {"N", "N"});
  EXPECT_TRUE(twice.ok) << twice.Reports();
  Translation lower = Translate("X: N;", {"n"});
  EXPECT_FALSE(lower.ok);
  // The same code as for a name declared nowhere, such as Y in "X: Y;". Using at(0) makes a
  // missing report throw instead of reading past the end of the vector.
  EXPECT_EQ(lower.errors.reports.at(0).code, 0x0306);
}

// Each case leaves one entry out of the catalogue and translates a formula whose generated code
// needs it. The build step that misses the entry must fail the translation with a single report
// that names the step. The rows also show what an operator rests on: negation needs MUL and the
// percent sign needs DIV.
TEST(SemanticReport, AFailedCallBuildFailsTheTranslation) {
  struct Case {
    const char* hidden;
    const char* formula;
    const char* method;
  } cases[] = {
      {"AllocMemWithInit", "X: MA(C, 5);", "BuildCall"},
      {"AllocMem", "X: MA(C, 5);", "BuildCall"},
      {"GT", "X: C > O;", "BuildLogicExp"},
      {"FillMem", "X := 1; Y: X;", "BuildAssign"},
      {"MUL", "X: -C;", "BuildUminus"},
      {"DIV", "X: C%;", "BuildPecent"},
  };
  for (const Case& c : cases) {
    HidingCatalogue catalogue({c.hidden});
    Translation t = Translate(c.formula, {}, &catalogue);
    EXPECT_FALSE(t.ok) << c.formula;
    ASSERT_EQ(t.errors.reports.size(), 1u) << c.formula;
    EXPECT_EQ(t.errors.reports[0].code, 0x1002) << c.formula;
    // The method name is matched letter for letter, so the spellings in the table have to follow
    // those in the report. Searching for the text leaves the rest of the report open.
    std::string text = std::string("调用类TextBuilder的") + c.method + "方法返回错误";
    EXPECT_NE(t.errors.reports[0].text.find(text), std::string::npos) << t.Reports();
  }
}

// The first IF has no ELSE of its own, so the formula could be read in two ways. In the expected
// script the else comes before any end, which puts it inside the test of H against L; bound to the
// outer IF, it would come after the inner block had been closed. The fragment is compared with its
// blank lines, so a change in the generator's line breaks fails here too.
TEST(SemanticReport, ElseBelongsToTheNearestIf) {
  Translation t = Translate("IF C > O THEN IF H > L THEN A := 1; ELSE A := 2; X: A;");
  ASSERT_TRUE(t.ok) << t.Reports();
  EXPECT_NE(t.Body().find("if(V_tmp_C.data[current]>V_tmp_O.data[current])then \n"
                          "if(current>=QOR_V3 and current>=QOR_V4 and current>=QOR_CALC)then\n"
                          "if(V_tmp_H.data[current]>V_tmp_L.data[current])then \n"
                          "V_A.data[current]=1\n\n\nelse\nV_A.data[current]=2\n\n\nend\nend\n\nend\nend\n"
                          "\nend\n"),
            std::string::npos)
      << t.Body();
}

}  // namespace
}  // namespace exprfront_test
