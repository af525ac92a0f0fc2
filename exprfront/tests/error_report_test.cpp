// Error reports: the position prefix, the GBK texts and their arguments.
#include <gtest/gtest.h>

#include <string>

#include "exprfront/errors_internal.h"
#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

using exprfront::ErrorId;
using exprfront::Location;
using exprfront::ReportError;

Location Span(int line, int column, int endLine, int endColumn) {
  Location location;
  location.begin.line = line;
  location.begin.column = column;
  location.end.line = endLine;
  location.end.column = endColumn;
  return location;
}

// The prefix holds begin and end as line,column pairs, then the code as four hexadecimal digits:
// 0x306 prints as 0306. The sink also receives code, line and column as separate numbers, taken
// from the begin of the location.
TEST(ErrorReportTest, UndefinedVariable) {
  ReportSink sink;
  Location location = Span(3, 5, 3, 7);
  ReportError(&sink, &location, ErrorId::UndefinedVariable, "X1");
  ASSERT_EQ(sink.reports.size(), 1u);
  // This comparison depends on the character set the compiler gives to literals, the one below on
  // the bytes alone; both hold only if the literals are compiled as GBK.
  EXPECT_EQ(sink.reports[0].text, "3,5 - 3,7 : 0306 :未定义的变量 X1");
  // The same in GBK bytes.
  EXPECT_EQ(sink.reports[0].text,
            "3,5 - 3,7 : 0306 :\xCE\xB4\xB6\xA8\xD2\xE5\xB5\xC4\xB1\xE4\xC1\xBF X1");
  EXPECT_EQ(sink.reports[0].code, 0x306);
  EXPECT_EQ(sink.reports[0].line, 3);
  EXPECT_EQ(sink.reports[0].column, 5);
}

// A null location prints -1 for all four numbers and reports -1 as line and column.
TEST(ErrorReportTest, WithoutLocation) {
  ReportSink sink;
  ReportError(&sink, nullptr, ErrorId::Unknown);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].text, "-1,-1 - -1,-1 : ffff :未知错误");
  EXPECT_EQ(sink.reports[0].line, -1);
  EXPECT_EQ(sink.reports[0].column, -1);
}

TEST(ErrorReportTest, WithoutOutputNothingHappens) {
  // Nothing is written anywhere in place of the missing output.
  Location location = Span(3, 5, 3, 7);
  // Both streams are captured before the calls, so a fallback print to either would show up as a
  // non-empty text.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ReportError(nullptr, &location, ErrorId::UndefinedVariable, "X1");
  ReportError(nullptr, nullptr, ErrorId::Unknown);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct CodeCase {
  ErrorId id;
  const char* argument;
  const char* text;
};

class ErrorCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ErrorCodeTest, PrefixAndText) {
  ReportSink sink;
  Location location = Span(1, 2, 1, 4);
  // Each case passes two arguments, whether or not its text has a place for them. In the table
  // only BuilderFailed prints the second, "BuildIf"; OperandIsString and MacroNesting print
  // neither.
  ReportError(&sink, &location, GetParam().id, GetParam().argument, "BuildIf");
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].text, GetParam().text);
}

// The rows cover an empty argument, arguments at the start and in the middle of a text, and quotes
// around one. CommentUnclosed is given "{" and its text names the closing '}'.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorCodeTest,
    ::testing::Values(
        CodeCase{ErrorId::Message, "syntax error", "1,2 - 1,4 : 1001 :syntax error"},
        CodeCase{ErrorId::Message, "", "1,2 - 1,4 : 1001 :"},
        CodeCase{ErrorId::OperandIsString, "", "1,2 - 1,4 : 020a :操作数不能为字符串"},
        CodeCase{ErrorId::MissingColon, "PARAM", "1,2 - 1,4 : 0303 :\"PARAM\"后需要书写冒号\":\""},
        CodeCase{ErrorId::BuilderFailed, "TextBuilder",
                 "1,2 - 1,4 : 1002 :调用类TextBuilder的BuildIf方法返回错误"},
        CodeCase{ErrorId::ReservedName, "MA", "1,2 - 1,4 : 0105 :MA是保留字，不能作为变量名"},
        CodeCase{ErrorId::CommentUnclosed, "{", "1,2 - 1,4 : 0102 :注释没有配对的'}'"},
        CodeCase{ErrorId::MacroNesting, "", "1,2 - 1,4 : 0507 :宏嵌套不能超过10层"}));

// Rising codes alone would not notice an id that has slipped against its row, so the count and
// four ids, the first row's code among them, are pinned as well.
TEST(ErrorReportTest, TableCodesAreInOrder) {
  int count = static_cast<int>(ErrorId::Count);
  EXPECT_EQ(count, 67);
  // Starts at 1 because each row is compared with the one before it; the strict comparison also
  // rules out duplicate codes.
  for (int i = 1; i < count; ++i)
    EXPECT_LT(exprfront::kErrorTable[i - 1].code, exprfront::kErrorTable[i].code) << i;
  EXPECT_EQ(exprfront::ErrorRow(ErrorId::SyntaxToken).code, 0x0001);
  EXPECT_EQ(exprfront::ErrorRow(ErrorId::UndefinedVariable).code, 0x0306);
  EXPECT_EQ(exprfront::ErrorRow(ErrorId::DuplicateMacro).code, 0x0801);
  EXPECT_EQ(exprfront::ErrorRow(ErrorId::Unknown).code, 0xffff);
}

// 100000 characters would show any cut made by a fixed-size buffer on the way to the sink.
TEST(ErrorReportTest, LongArgumentReachesTheReportInFull) {
  ReportSink sink;
  std::string name(100000, 'N');
  ReportError(&sink, nullptr, ErrorId::Message, name.c_str());
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].text, "-1,-1 - -1,-1 : 1001 :" + name);
}

}  // namespace
}  // namespace exprfront_test
