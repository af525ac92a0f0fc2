// Built-in macros, #DEFINE and #DEFFUNC definitions, calls with arguments,
// nesting and the errors of each.
#include <gtest/gtest.h>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

class MacroTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MacroTest, ExpandsTo) { ExpectScan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    BuiltIns, MacroTest,
    ::testing::Values(ScanCase{"THISCLOSE MARKET LIMIT STOP ABS_HHV;",
                               "number(0) number(1) number(2) number(3) number(0) ;", ""},
                      ScanCase{"X:=HOLDERNUM;", "tID(X) := tID(EXTRADATA) ( tSTRING('散户线') ) ;", ""},
                      ScanCase{"RGB(255,0,0)", "number(255)", ""},
                      ScanCase{"RGB(0,0,255)", "number(16711680)", ""},
                      ScanCase{"rgb( 1 ,\t2 , 3 )", "number(197121)", ""},
                      // A part that is not a number counts as 0.
                      ScanCase{"RGB(x,-1,+2)", "number(130816)", ""},
                      ScanCase{"KVSAR(10,2,20)",
                               "tFUNCTION_ID<SAR> ( number(10) , number(2) , number(20) )", ""},
                      ScanCase{"STRIP(A, B ,C)", "tSTRING('$A$B$C')", ""},
                      // A parenthesised list with commas stays one argument.
                      ScanCase{"KVSAR(MA(CLOSE,5),2,3)",
                               "tFUNCTION_ID<SAR> ( tFUNCTION_ID<MA> ( tFUNCTION_ID<CLOSE> , number(5) ) "
                               ", number(2) , number(3) )",
                               ""},
                      // These names never reach the catalogue or the symbol table.
                      ScanCase{"thisClose;", "number(0) ;", ""}));

INSTANTIATE_TEST_SUITE_P(
    CallErrors, MacroTest,
    ::testing::Values(
        // Without arguments the references stay in the expansion.
        ScanCase{"RGB;", "number(2) number(1) number(0) ;",
                 "1,1 - 1,4 : 0505 :宏参数数量错误\n1,1 - 1,5 : 0103 :非法字符#\n"
                 "1,1 - 1,6 : 0103 :非法字符#\n1,8 - 1,9 : 0103 :非法字符#\n"
                 "1,8 - 1,10 : 0103 :非法字符#\n1,12 - 1,13 : 0103 :非法字符#\n"
                 "1,12 - 1,14 : 0103 :非法字符#"},
        ScanCase{"THISCLOSE(1)", "number(0)",
                 "1,1 - 1,10 : 0505 :宏参数数量错误\n1,1 - 1,10 : 0505 :宏参数数量错误"},
        // An extra argument after a "," abandons the call; the expansion is
        // followed directly by the rest of the text.
        ScanCase{"MARKET(1,2)", "number(12) )",
                 "1,1 - 1,7 : 0505 :宏参数数量错误\n1,1 - 1,7 : 0506 :宏展开错误"},
        // What was substituted before the end of input is expanded.
        ScanCase{"RGB(1,2", "number(2) number(1) number(1)",
                 "1,1 - 1,4 : 0506 :宏展开错误\n1,1 - 1,5 : 0103 :非法字符#\n"
                 "1,1 - 1,6 : 0103 :非法字符#\n1,8 - 1,9 : 0103 :非法字符#\n"
                 "1,8 - 1,10 : 0103 :非法字符#"},
        ScanCase{"X:=THISCLOSE", "tID(X) := number(0)", "1,1 - 1,13 : 0506 :宏展开错误"}));

INSTANTIATE_TEST_SUITE_P(
    Definitions, MacroTest,
    ::testing::Values(
        ScanCase{"#DEFINE N 12\nX:=N;", "tID(X) := number(12) ;", ""},
        ScanCase{"#define pair A,B\nF(pair)", "tID(F) ( tID(A) , tID(B) )", ""},
        // The body may start on a later line; Chinese bytes are letters.
        ScanCase{"#DEFINE 周期\n\n 20\nX:=周期;", "tID(X) := number(20) ;", ""},
        ScanCase{"#DEFINE X(A) A\nY;", ") tID(A) tID(Y) ;",
                 "1,1 - 1,8 : 0504 :宏定义错误\n1,1 - 1,8 : 0503 :宏定义参数语法错误"},
        // The character right after the keyword is scanned after the definition,
        // which starts one character later.
        ScanCase{"#DEFINEX 5\nY;", "tID(X) tID(Y) ;", "1,1 - 1,8 : 0503 :宏定义参数语法错误"},
        ScanCase{"#DEFINE 5 X\nY;", "tID(X) tID(Y) ;", "1,1 - 1,8 : 0503 :宏定义参数语法错误"},
        ScanCase{"#DEFINE N 1", "", "1,1 - 1,8 : 0503 :宏定义参数语法错误"},
        ScanCase{"#DEFINE RGB 1\n#DEFINE n 2\n#DEFINE N 3\nN;", "number(2) ;",
                 "1,1 - 2,1 : 0801 :重复定义宏RGB\n3,2 - 4,1 : 0801 :重复定义宏N"},
        // A body continues over lines that end with a backslash and n, r or t.
        ScanCase{"#DEFINE TWO A:=1;\\n\nB:=2;\nTWO;", "tID(A) := number(1) ; tID(B) := number(2) ; ;",
                 ""},
        ScanCase{"#DEFINE BAD A\\\nX;", "tID(X) ;",
                 "1,1 - 2,1 : 0103 :非法字符\\\n1,1 - 2,1 : 0503 :宏定义参数语法错误"}));

INSTANTIATE_TEST_SUITE_P(
    FunctionMacros, MacroTest,
    ::testing::Values(
        ScanCase{"#DEFFUNC SQ(V) V*V\nX:=SQ(3);", "tID(X) := begin number(3) tMUL number(3) end", ""},
        // Without a ";" after the call nothing is consumed.
        ScanCase{"#DEFFUNC SQ(V) V*V\nSQ(3) +", "begin number(3) tMUL number(3) end tPLUS", ""},
        // Only whole words are parameters; a leading minus is no part of one.
        ScanCase{"#DEFFUNC F(LEN) -LEN+LENGTH\nF(2);", "begin tMINUS number(2) tPLUS tID(LENGTH) end",
                 ""},
        ScanCase{"#DEFFUNC F(_A_,B) A+B\nF(1,2);", "begin number(1) tPLUS number(2) end", ""},
        ScanCase{"#DEFFUNC F X\nY;", "tID(Y) ;",
                 "1,1 - 1,9 : 0505 :宏参数数量错误\n1,1 - 1,9 : 0503 :宏定义参数语法错误"},
        ScanCase{"#DEFFUNC F() X\nY;", "tID(X) tID(Y) ;",
                 "1,1 - 1,9 : 0505 :宏参数数量错误\n1,1 - 1,9 : 0503 :宏定义参数语法错误"},
        ScanCase{"#DEFFUNC F(参数) 参数+1\nF(7);", "begin number(7) tPLUS number(1) end", ""}));

TEST(MacroTest, TenthNestedExpansionIsRefused) {
  Scan scan("#DEFINE M M+1\nX:=M;");
  EXPECT_EQ(scan.Stream(),
            "tID(X) := tPLUS number(1) tPLUS number(1) tPLUS number(1) tPLUS number(1) "
            "tPLUS number(1) tPLUS number(1) tPLUS number(1) tPLUS number(1) tPLUS number(1) "
            "tPLUS number(1) ;");
  // The blank after the keyword is scanned after the definition, on line 2.
  EXPECT_EQ(scan.Reports(), "2,2 - 2,16 : 0507 :宏嵌套不能超过10层");
}

// A macro that names itself several times would expand without end below the
// nesting limit; the expansions of one formula are limited in size.
TEST(MacroTest, SelfMultiplyingMacroEnds) {
  Scan scan("#DEFINE M M M M M M M M M M M\nX:=M;");
  size_t tokens = scan.Tokens().size();
  EXPECT_GT(tokens, 2u);
  EXPECT_EQ(scan.Tokens().back().text, ";");
  ASSERT_FALSE(scan.sink.reports.empty());
  for (const Report& report : scan.sink.reports) EXPECT_EQ(report.code, 0x0507);
  EXPECT_LT(scan.sink.reports.size(), 100000u);
}

// A macro that ends in its own name and a blank hands a longer run of blanks
// back with every call; the runs count towards the same limit.
TEST(MacroTest, RecursiveMacroGivingBackBlanksEnds) {
  Scan scan("#DEFINE M  M \nX:=M;");
  EXPECT_EQ(scan.Stream(), "tID(X) := ;");
  ASSERT_FALSE(scan.sink.reports.empty());
  for (const Report& report : scan.sink.reports) EXPECT_EQ(report.code, 0x0507);
  EXPECT_LT(scan.sink.reports.size(), 1000u);
}

// With ten or more parameters, "##1" stays apart from "##10".
TEST(MacroTest, ParameterOneIsNotTheStartOfParameterTen) {
  Scan scan("#DEFFUNC F(A0,A1,A2,A3,A4,A5,A6,A7,A8,A9,A10) A1+A10\nF(0,1,2,3,4,5,6,7,8,9,10);");
  EXPECT_EQ(scan.Stream(), "begin number(1) tPLUS number(10) end");
  EXPECT_EQ(scan.Reports(), "");
}

// An argument that reads like a reference is not substituted again.
TEST(MacroTest, ArgumentTextIsNotSubstitutedAgain) {
  Scan scan("#DEFFUNC F(A,B) A B\nF(##1, X);");
  EXPECT_EQ(scan.Stream(), "begin number(1) tID(X) end");
}

TEST(MacroTest, DefinitionsAreKeptAcrossLines) {
  Scan scan("#DEFINE A 1\n#DEFINE B A+A\nX:=B;\nY:=A;");
  EXPECT_EQ(scan.Stream(), "tID(X) := number(1) tPLUS number(1) ; tID(Y) := number(1) ;");
  EXPECT_EQ(scan.Located().substr(0, 12), "tID(X)@3.2-3");
}

}  // namespace
}  // namespace exprfront_test
