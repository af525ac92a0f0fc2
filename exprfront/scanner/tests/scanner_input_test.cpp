// The input stage: the IF look-ahead, comments, the end byte 0xFF and the
// location of text read by hand.
#include <gtest/gtest.h>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

// Each table below has its own prefix, so a failing row is named like
// Comments/ScannerInputTest.ScansTo/2, with rows counted from 0. The plain TESTs at the end run as
// a separate suite.
class ScannerInputTest : public ::testing::TestWithParam<ScanCase> {};

// No string symbols are declared here, so s scans as tID(S) even where it is given a text.
TEST_P(ScannerInputTest, ScansTo) { ExpectScan(GetParam()); }

// A THEN before the end of the statement decides what IF is. "IF A>B THEN X:=1;" has one and gives
// the keyword; "X:=IF(A>B,1,2);" has none and gives the catalogue function.
INSTANTIATE_TEST_SUITE_P(
    IfLookAhead, ScannerInputTest,
    ::testing::Values(
        ScanCase{"IF A>B THEN X:=1;", "if tID(A) tGT tID(B) then tID(X) := number(1) ;", ""},
        ScanCase{"if a then x:=1;", "if tID(A) then tID(X) := number(1) ;", ""},
        // The statement up to its ";" is read again in upper case, texts too.
        ScanCase{"If a Then s:='abc'; t:='abc';",
                 "if tID(A) then tID(S) := tSTRING('ABC') ; tID(T) := tSTRING('abc') ;", ""},
        ScanCase{"X:=IF(A>B,1,2);",
                 "tID(X) := tFUNCTION_ID<IF> ( tID(A) tGT tID(B) , number(1) , number(2) ) ;", ""},
        // The look-ahead stops at the first ";".
        ScanCase{"X:=IF(A,1,2); IF A THEN Y:=1;",
                 "tID(X) := tFUNCTION_ID<IF> ( tID(A) , number(1) , number(2) ) ; if tID(A) "
                 "then tID(Y) := number(1) ;",
                 ""},
        // At the end of the input without ";" the IF is the function.
        ScanCase{"X:=IF(A,1,2)", "tID(X) := tFUNCTION_ID<IF> ( tID(A) , number(1) , number(2) )", ""},
        ScanCase{"X:=IF", "tID(X) := tFUNCTION_ID<IF>", ""},
        // THEN is a plain substring test.
        ScanCase{"X:=IF(THENX,1,2);", "tID(X) := if ( tID(THENX) , number(1) , number(2) ) ;", ""},
        // Inside an expansion the rest of the expansion text decides.
        ScanCase{"#DEFINE M IF(A,1,2)\nX:=M;IF A THEN Y:=1;",
                 "tID(X) := tFUNCTION_ID<IF> ( tID(A) , number(1) , number(2) ) ; if tID(A) "
                 "then tID(Y) := number(1) ;",
                 ""}));

// An unclosed comment swallows the rest of the input, but its report ends just after the "{":
// "X{abc" and "X{" both give 1,1 - 1,3.
INSTANTIATE_TEST_SUITE_P(
    Comments, ScannerInputTest,
    ::testing::Values(ScanCase{"{abc}X", "tID(X)", ""}, ScanCase{"{均线 MA}X", "tID(X)", ""},
                      ScanCase{"X{abc", "tID(X)", "1,1 - 1,3 : 0102 :注释没有配对的'}'"},
                      ScanCase{"X{", "tID(X)", "1,1 - 1,3 : 0102 :注释没有配对的'}'"},
                      ScanCase{"X{c}", "tID(X)", ""}));

// Nothing after the end byte is scanned, so B, THEN and X leave no token. Literals are split where
// a B follows the byte, since B is a hex digit and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(
    EndByte, ScannerInputTest,
    ::testing::Values(ScanCase{"A:=1;\xff"
                               "B:=2;",
                               "tID(A) := number(1) ;", ""},
                      ScanCase{"A\xff"
                               "B",
                               "tID(A)", ""},
                      // The IF look-ahead stops at the end byte as well.
                      ScanCase{"X:=IF(A\xff THEN;", "tID(X) := tFUNCTION_ID<IF> ( tID(A)", ""},
                      ScanCase{"{abc\xff}X", "", "1,1 - 1,2 : 0102 :注释没有配对的'}'"}));

// A missing record and a missing catalogue must look the same: IF yields no token, one report is
// made, and scanning goes on at the "(".
TEST(ScannerInputTest, IfWithoutUsableCatalogueRecordIsDropped) {
  for (bool withCatalogue : {true, false}) {
    Scan scan("X:=IF(A,1,2);", withCatalogue);
    // Works because the scan has not started yet; Stream() below triggers it.
    if (withCatalogue) scan.catalogue.Remove("IF");
    EXPECT_EQ(scan.Stream(), "tID(X) := ( tID(A) , number(1) , number(2) ) ;");
    EXPECT_EQ(scan.Reports(), "1,1 - 1,6 : ffff :未知错误");
  }
}

// IF is registered without a dependency and A is not in the catalogue, so nothing is added to the
// set. The count shows that one IF costs one lookup.
TEST(ScannerInputTest, IfRecordIsNotAUsedApi) {
  Scan scan("X:=IF(A,1,2);");
  scan.Tokens();
  EXPECT_TRUE(scan.usedApis.empty());
  EXPECT_EQ(scan.catalogue.lookups["IF"], 1);
}

TEST(ScannerInputTest, LinesStayExactAcrossHandReadText) {
  Scan scan("IF A\nTHEN\n X:=1;\n{one\ntwo}\nY:=2;");
  EXPECT_EQ(scan.Located(),
            "if@1.1-1.3 tID(A)@1.4-1.5 then@2.1-2.5 tID(X)@3.2-3.3 :=@3.2-3.5 "
            "number(1)@3.2-3.6 ;@3.2-3.7 tID(Y)@6.1-6.2 :=@6.1-6.4 number(2)@6.1-6.5 "
            ";@6.1-6.6");
}

// Tokens() has already received the first 0. Two further calls must return 0 again and not go on
// to the B behind the end byte.
TEST(ScannerInputTest, EndOfInputIsReturnedAgain) {
  Scan scan(
      "A\xff"
      "B");
  scan.Tokens();
  exprfront::SemanticValue value;
  exprfront::Location location;
  EXPECT_EQ(scan.lexer.NextToken(&value, &location), 0);
  EXPECT_EQ(scan.lexer.NextToken(&value, &location), 0);
}

// Tracing and the capture are both set up before Tokens(), because building the Scan reads no
// token. The expected pieces follow flex's debug output: a rule line with the matched text, then
// the end of input in start condition 0, the initial one.
TEST(ScannerInputTest, TraceGoesToStandardError) {
  Scan scan("A;");
  scan.lexer.SetTrace(true);
  testing::internal::CaptureStderr();
  scan.Tokens();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("--accepting rule at line "), std::string::npos) << trace;
  EXPECT_NE(trace.find("(\"A\")\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("--EOF (start condition 0)\n"), std::string::npos) << trace;
}

TEST(ScannerInputTest, NoTraceByDefault) {
  Scan scan("A;");
  testing::internal::CaptureStderr();
  scan.Tokens();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace exprfront_test
