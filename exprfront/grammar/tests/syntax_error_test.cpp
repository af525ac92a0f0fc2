// Syntax errors: bison's verbose messages built from the terminals' names.
#include <gtest/gtest.h>

#include "exprfront/grammar/syntax_errors_internal.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

// Names that are quoted in the grammar print bare, like then, while the comma keeps its quotes and
// names such as tID print as they are. An "expecting" part is left out when more than four
// terminals could follow.
TEST(SyntaxError, MessagesOfTheAutomaton) {
  struct Case {
    const char* formula;
    const char* message;
  } cases[] = {
      {"", "syntax error, unexpected end of file"},
      {"A := 1; THEN", "syntax error, unexpected then"},
      {"PLOT X;", "syntax error, unexpected tID, expecting ("},
      {"X := 1; IF X DO THEN", "syntax error, unexpected do, expecting then"},
      {"FOR I := 1", "syntax error, unexpected :=, expecting tEQU"},
      {"A := 1, 2;", "syntax error, unexpected \",\""},
      {"A := 1 + * 2;", "syntax error, unexpected tMUL"},
      {"ELSE", "syntax error, unexpected else"},
      {"X: C; END", "syntax error, unexpected end"},
  };
  for (const Case& c : cases) {
    Translation t = Translate(c.formula);
    EXPECT_FALSE(t.ok) << c.formula;
    ASSERT_EQ(t.errors.reports.size(), 1u) << c.formula << "\n" << t.Reports();
    const Report& report = t.errors.reports[0];
    EXPECT_EQ(report.code, 0x1001);
    // The marker " : 1001 :" is nine characters long, so the text starts right after it and the
    // location is not compared.
    std::string text = report.text.substr(report.text.find(" : 1001 :") + 9);
    EXPECT_EQ(text, c.message) << c.formula;
  }
}

// The line break restarts the columns at 1. After two spaces, "A := 1;" fills columns 3 to 9, so
// THEN covers 11 to 14 and the end is 15.
TEST(SyntaxError, ReportCarriesTheLookaheadLocation) {
  Translation t = Translate("X: C;\n  A := 1; THEN");
  ASSERT_EQ(t.errors.reports.size(), 1u);
  EXPECT_EQ(t.errors.reports[0].text, "2,11 - 2,15 : 1001 :syntax error, unexpected then");
  EXPECT_EQ(t.errors.reports[0].line, 2);
  EXPECT_EQ(t.errors.reports[0].column, 11);
}

// The integers are the grammar's terminal numbers, so adding or reordering terminals can shift
// them.
TEST(SyntaxError, TextsFromTheNameTable) {
  using exprfront::SyntaxErrorText;
  using exprfront::TokenName;
  EXPECT_EQ(SyntaxErrorText(-1, {}), "syntax error");
  EXPECT_EQ(SyntaxErrorText(2, {}), "syntax error, unexpected $undefined");
  EXPECT_EQ(SyntaxErrorText(19, {44}), "syntax error, unexpected tID, expecting (");
  EXPECT_EQ(SyntaxErrorText(19, {12, 13, 43, 45}),
            "syntax error, unexpected tID, expecting then or else or ; or )");
  // One more than the limit of four, so no expected terminal is named.
  EXPECT_EQ(SyntaxErrorText(19, {3, 4, 5, 6, 7}), "syntax error, unexpected tID");
  EXPECT_EQ(TokenName("\"for\""), "for");
  EXPECT_EQ(TokenName("\"end of file\""), "end of file");
  EXPECT_EQ(TokenName("\",\""), "\",\"");
  EXPECT_EQ(TokenName("\"\\n\""), "\"\\n\"");
  // Without the C++ escapes the name holds two backslashes between a and b, and one is left.
  EXPECT_EQ(TokenName("\"a\\\\b\""), "a\\b");
  EXPECT_EQ(TokenName("tPLUS"), "tPLUS");
}

TEST(SyntaxError, TraceOnlyWhenAsked) {
  for (bool trace : {false, true}) {
    std::set<const exprfront::APIInfo*> used;
    std::vector<OutputInfo> outputs;
    std::map<int, _DrawInfo> draws;
    exprfront::Driver driver(Catalogue(), used, outputs, draws, nullptr, false, trace);
    exprfront::Code code;
    std::vector<std::string> params;
    // Capturing starts anew in each round and is ended before the checks, so neither round sees
    // the other's output.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(driver.ParseText("X: C;", code, params));
    std::string traced = testing::internal::GetCapturedStderr();
    if (trace) {
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      EXPECT_EQ(traced.rfind("Starting parse\n", 0), 0u) << traced;
      EXPECT_NE(traced.find("Reducing stack by rule "), std::string::npos);
    } else {
      EXPECT_EQ(traced, "");
    }
  }
}

}  // namespace
}  // namespace exprfront_test
