// GBK text whose trail bytes look like ASCII ("\", "]", "}", letters): a lead
// byte and its trail byte stay one character in names, texts, comments,
// macros and upper-casing. The characters below are written in the source
// as UTF-8 and compiled to GBK: 癨 is B0 5C ("\"), 癩 B0 5D ("]"), 皚 B0 7D
// ("}"), 皗 B0 7B ("{"), 癮 B0 61 ("a").
#include <gtest/gtest.h>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

TEST(GbkTextTest, TheCharactersHaveTheirTrailBytes) {
  EXPECT_EQ(std::string("癨癩皚皗癮"), "\xB0\x5C\xB0\x5D\xB0\x7D\xB0\x7B\xB0\x61");
}

class GbkScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(GbkScanTest, ScansTo) { ExpectScan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkScanTest,
    ::testing::Values(ScanCase{"癩[1]:=癨;", "tID(癩) [ number(1) ] := tID(癨) ;", ""},
                      // Upper-casing leaves trail bytes alone.
                      ScanCase{"癮x:=1;", "tID(癮X) := number(1) ;", ""},
                      ScanCase{"{皚 皗}X", "tID(X)", ""},
                      ScanCase{"'癨' \"癨\" '\\癨'", "tSTRING('癨') tQUOTE(癨) tSTRING('\\癨')", ""},
                      // The IF statement is read again in upper case, trail bytes kept.
                      ScanCase{"IF A THEN S:='癮x';", "if tID(A) then tID(S) := tSTRING('癮X') ;", ""},
                      // A trail byte T does not start THEN.
                      ScanCase{"X:=IF(A\xB0THEN,1);",
                               "tID(X) := tFUNCTION_ID<IF> ( tID(A\xB0THEN) , number(1) ) ;", ""},
                      ScanCase{"#DEFFUNC F(癩) 癩+1\nF(2);", "begin number(2) tPLUS number(1) end", ""},
                      ScanCase{"#DEFINE N 癨\nX:=N;", "tID(X) := tID(癨) ;", ""},
                      ScanCase{"#DEFINE 癩 7\nX:=癩;", "tID(X) := number(7) ;", ""},
                      // A lead byte without its trail byte still counts as a letter.
                      ScanCase{"\xB0 X '\xB0'", "tID(\xB0) tID(X) tSTRING('\xB0')", ""},
                      ScanCase{"\x80"
                               "A",
                               "tID(\x80"
                               "A)",
                               ""}));

}  // namespace
}  // namespace exprfront_test
