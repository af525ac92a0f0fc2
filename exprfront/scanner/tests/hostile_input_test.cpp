// Inputs whose scanning once cost the square of their size: their reports at
// small sizes, which the linear scanning keeps as they were.
#include <gtest/gtest.h>

#include <map>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

// Report codes of a scan, counted.
std::map<int, int> CodeCounts(Scan& scan) {
  scan.Tokens();
  std::map<int, int> counts;
  for (const Report& report : scan.sink.reports) ++counts[report.code];
  return counts;
}

TEST(HostileInput, QuotesThatNeverCloseAreIllegalCharacters) {
  Scan run("A:'\\'\\'\\'");
  EXPECT_EQ(run.Reports(),
            "1,1 - 1,4 : 0103 :非法字符'\n1,1 - 1,5 : 0103 :非法字符\\\n"
            "1,1 - 1,6 : 0103 :非法字符'\n1,1 - 1,7 : 0103 :非法字符\\\n"
            "1,1 - 1,8 : 0103 :非法字符'\n1,1 - 1,9 : 0103 :非法字符\\\n"
            "1,1 - 1,10 : 0103 :非法字符'");
  Scan names("A:'\\'A\\'A;");
  EXPECT_EQ(names.Stream(), "tID(A) : tID(A) tID(A) ;");
  EXPECT_EQ(names.Reports(),
            "1,1 - 1,4 : 0103 :非法字符'\n1,1 - 1,5 : 0103 :非法字符\\\n"
            "1,1 - 1,6 : 0103 :非法字符'\n1,1 - 1,8 : 0103 :非法字符\\\n"
            "1,1 - 1,9 : 0103 :非法字符'");
  // A quote that closes on its line is a text, also after ones that do not.
  Scan closing("A:\"\\\"'x'");
  EXPECT_EQ(closing.Stream(), "tID(A) : tSTRING('x')");
  EXPECT_EQ(closing.Reports(),
            "1,1 - 1,4 : 0103 :非法字符\"\n1,1 - 1,5 : 0103 :非法字符\\\n"
            "1,1 - 1,6 : 0103 :非法字符\"");
}

TEST(HostileInput, IfFunctionsInOneStatementEachFindNoThen) {
  EXPECT_EQ(Scan("A:IF(C,1,0)+if(c,1,0);").Stream(),
            "tID(A) : tFUNCTION_ID<IF> ( tID(C) , number(1) , number(0) ) tPLUS "
            "tFUNCTION_ID<IF> ( tID(C) , number(1) , number(0) ) ;");
  // A THEN later in the statement makes every IF before it the keyword; the
  // statement is read in upper case once.
  EXPECT_EQ(Scan("IF IF(c,1,0) then x:=1;").Stream(),
            "if if ( tID(C) , number(1) , number(0) ) then tID(X) := number(1) ;");
  // A NUL byte ends the look-ahead and is consumed by it, so the text around
  // it is one name.
  EXPECT_EQ(Scan(std::string("X:=IF(a", 7) + '\0' + "then;").Stream(),
            "tID(X) := tFUNCTION_ID<IF> ( tID(ATHEN) ;");
}

TEST(HostileInput, SelfCallingMacrosEndAtTheExpansionLimit) {
  Scan quotes("#DEFINE A ' A A A\nA");
  std::map<int, int> counts = CodeCounts(quotes);
  EXPECT_EQ(counts, (std::map<int, int>{{0x103, 3276}, {0x506, 2}, {0x507, 1}}));
  ASSERT_FALSE(quotes.sink.reports.empty());
  EXPECT_EQ(quotes.sink.reports.front().text, "2,2 - 2,3 : 0506 :宏展开错误");
  EXPECT_EQ(quotes.sink.reports.back().text, "2,26209 - 2,26210 : 0506 :宏展开错误");
  Scan names("#DEFINE A A A A A\nA");
  EXPECT_EQ(CodeCounts(names), (std::map<int, int>{{0x506, 2}, {0x507, 2724}}));
}

TEST(HostileInput, BracketsCountTowardsTheNestingLimit) {
  std::string deep = "A:";
  for (int i = 0; i < 41; ++i) deep += i % 2 ? "C[" : "(";
  Scan scan(deep);
  scan.Tokens();
  ASSERT_EQ(scan.sink.reports.size(), 1u);
  EXPECT_EQ(scan.sink.reports[0].text, "1,1 - 1,64 : 0003 :内部堆栈溢出");
  // A stray "]" makes no room for more.
  Scan stray("]]]" + deep);
  stray.Tokens();
  ASSERT_EQ(stray.sink.reports.size(), 1u);
  EXPECT_EQ(stray.sink.reports[0].code, 0x0003);
}

}  // namespace
}  // namespace exprfront_test
