// Formula text to token streams: keywords, modifiers, operators, numbers,
// texts, locations and stray characters.
#include <gtest/gtest.h>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

class TokenStreamTest : public ::testing::TestWithParam<ScanCase> {};

// Each of these scans without a report.
TEST_P(TokenStreamTest, ScansTo) { ExpectScan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Keywords, TokenStreamTest,
    ::testing::Values(ScanCase{"FOR TO DOWNTO WHILE DO BEGIN END BREAK THEN ELSE",
                               "for to downto while do begin end break then else", ""},
                      ScanCase{"input variable or and plot refline data2",
                               "input varible tOR tAND plot refline data2", ""},
                      ScanCase{"For wHiLe", "for while", ""},
                      // Keywords are whole words only.
                      ScanCase{"FORMULA DOW DOWNTO TOO", "tID(FORMULA) tID(DOW) downto tID(TOO)", ""},
                      ScanCase{"IFX if_", "tID(IFX) tID(IF_)", ""}));

INSTANTIATE_TEST_SUITE_P(
    Modifiers, TokenStreamTest,
    ::testing::Values(
        ScanCase{"LINETHICK3 LINETHICK8 LAYER7", "linethick(3) tID(LINETHICK8) layer(7)", ""},
        ScanCase{"HIDEVAL", "hideval(32768)", ""},
        ScanCase{"PRECIS0 PRECIS2 PRECIS5", "precis(1) precis(3) precis(0)", ""},
        ScanCase{"ALIGN2 ALIGN3 VALIGN2 VALIGN0", "align(2) tID(ALIGN3) align(8) align(0)", ""},
        ScanCase{"MOVE12 move0", "move(12) move(0)", ""},
        ScanCase{"COLORRED COLORFF0000 COLOR0000FF colorBrown",
                 "color(255) color(16711680) color(255) color(128)", ""},
        ScanCase{"COLOR COLORSTICK COLOR3D COLORFF00",
                 "tID(COLOR) linetype(3) linetype(10) "
                 "tID(COLORFF00)",
                 ""},
        ScanCase{"STICK VOLSTICK DOTLINE DASHLINE", "linetype(2) linetype(4) linetype(11) linetype(12)",
                 ""},
        ScanCase{"THISOPEN NEXTCLOSE THISMID THISDAY", "enterpos(1) enterpos(9) enterpos(0) tID(THISDAY)",
                 ""}));

INSTANTIATE_TEST_SUITE_P(
    Operators, TokenStreamTest,
    ::testing::Values(ScanCase{":= : , ; = >= > <= < <> + - / * [ ] ( ) % .",
                               ":= : , ; tEQU tGTE tGT tLTE tLT tNE tPLUS tMINUS tDIV tMUL [ ] ( ) "
                               "tPERCENT .",
                               ""},
                      ScanCase{"A:=B>=C;", "tID(A) := tID(B) tGTE tID(C) ;", ""},
                      ScanCase{"A<>-1%", "tID(A) tNE tMINUS number(1) tPERCENT", ""}));

INSTANTIATE_TEST_SUITE_P(Numbers, TokenStreamTest,
                         ::testing::Values(ScanCase{"12 1. .5 3.25",
                                                    "number(12) number(1.) number(.5) number(3.25)", ""},
                                           ScanCase{"1.2.3", "number(1.2) number(.3)", ""},
                                           ScanCase{"1e5", "number(1) tID(E5)", ""}));

INSTANTIATE_TEST_SUITE_P(
    Texts, TokenStreamTest,
    ::testing::Values(ScanCase{"'abc'", "tSTRING('abc')", ""}, ScanCase{"\"abc\"", "tQUOTE(abc)", ""},
                      ScanCase{"'it\\'s' 'a\\tb'", "tSTRING('it\\'s') tSTRING('a\\tb')", ""},
                      // Escaped quotes at both ends are removed from a double-quoted text.
                      ScanCase{"\"\\\"x\\\"\"", "tQUOTE(x)", ""},
                      ScanCase{"'' \"\"", "tSTRING('') tQUOTE()", ""}));

// The first position of a token is where the last blank, line break or
// comment ended.
TEST(TokenLocationTest, TokensWithoutBlanksShareTheirFirstPosition) {
  Scan scan("A:=1;\n  B := 22;");
  EXPECT_EQ(scan.Located(),
            "tID(A)@1.1-1.2 :=@1.1-1.4 number(1)@1.1-1.5 ;@1.1-1.6 "
            "tID(B)@2.3-2.4 :=@2.5-2.7 number(22)@2.8-2.10 ;@2.8-2.11");
}

TEST(TokenLocationTest, CommentStepsTheLocation) {
  Scan scan("A{x}B");
  EXPECT_EQ(scan.Located(), "tID(A)@1.1-1.2 tID(B)@1.3-1.4");
}

class ScannerReportTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerReportTest, ReportsAndGoesOn) { ExpectScan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerReportTest,
    ::testing::Values(ScanCase{"A$B", "tID(A) tID(B)", "1,1 - 1,3 : 0103 :非法字符$"},
                      ScanCase{"}", "", "1,1 - 1,2 : 0103 :非法字符}"},
                      // A vertical TAB is no white space.
                      ScanCase{"A\vB", "tID(A) tID(B)", "1,1 - 1,3 : 0103 :非法字符\v"},
                      ScanCase{"A?", "tID(A)", "1,1 - 1,3 : 0103 :非法字符?"},
                      // A lone quote at the end falls to the stray-character rule.
                      ScanCase{"A:='", "tID(A) :=", "1,1 - 1,5 : 0103 :非法字符'"},
                      ScanCase{"'abc\nB", "tID(B)", "1,1 - 1,6 : 0107 :字符串引号'不匹配"},
                      ScanCase{"\"abc\nB", "tID(B)", "1,1 - 1,6 : 0107 :字符串引号'不匹配"},
                      // #DEF without INE or FUNC backs up to the "#".
                      ScanCase{"#DEF X", "tID(DEF) tID(X)", "1,1 - 1,2 : 0103 :非法字符#"}));

// A zero byte from the source is reported with an empty character.
TEST(ScannerReportTest, ZeroByteIsAStrayCharacter) {
  Scan scan(std::string("1 \0 2", 5));
  EXPECT_EQ(scan.Stream(), "number(1) number(2)");
  EXPECT_EQ(scan.Reports(), "1,3 - 1,4 : 0103 :非法字符");
}

// NUL bytes keep their place in texts; in a comment they end it.
TEST(ScannerReportTest, ZeroBytesInTextsAndComments) {
  const char kText[] = "A 'a\0b' \"c\0\" B";
  Scan text(std::string(kText, sizeof kText - 1));
  const auto& tokens = text.Tokens();
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(text.symbols.tokenPool.At(tokens[1].value.index)->text, std::string("'a\0b'", 5));
  EXPECT_EQ(text.symbols.tokenPool.At(tokens[2].value.index)->text, std::string("c\0", 2));
  EXPECT_EQ(text.Reports(), "");
  const char kComment[] = "A{x\0}B";
  Scan comment(std::string(kComment, sizeof kComment - 1));
  EXPECT_EQ(comment.Stream(), "tID(A) tID(B)");
  EXPECT_EQ(comment.Reports(), "1,1 - 1,3 : 0102 :注释没有配对的'}'\n1,1 - 1,4 : 0103 :非法字符}");
}

}  // namespace
}  // namespace exprfront_test
