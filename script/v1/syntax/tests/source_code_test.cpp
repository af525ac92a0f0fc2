// Character sources: the buffer, and script files decoded by their mark.
#include <gtest/gtest.h>

#include "platform/testing/scratch_folder.h"
#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

// Character sources are read unit by unit until kEnd and compared with the expected text, for
// buffers and for files on disk; decoding by mark is checked on byte strings without a file. Drain
// consumes its source, so each one can be drained for its text only once.
std::u16string Drain(SourceCode& source) {
  std::u16string text;
  for (uint16_t c = source.GetChar(); c != SourceCode::kEnd; c = source.GetChar()) text.push_back(c);
  EXPECT_EQ(source.GetChar(), SourceCode::kEnd) << "the end repeats";
  return text;
}

TEST(SourceCode, BufferGivesItsUnitsThenTheEnd) {
  const char16_t text[] = u"a\n均";
  BufferScript buffer(text, 3);
  EXPECT_EQ(Drain(buffer), u"a\n均");
  // A null pointer gives an empty text, whatever length comes with it.
  BufferScript empty(nullptr, 5);
  EXPECT_EQ(Drain(empty), u"");
  // A 0xFFFF unit reads as the end: the lexer stops at it.
  std::u16string cut = u"ab";
  // Appended as a single character because in one literal the hex escape would swallow the "cd"
  // after it as more digits.
  cut += u'\xFFFF';
  cut += u"cd";
  const std::vector<Token> tokens = Lex(cut);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text, u"ab");
  EXPECT_EQ(tokens[1].kind, TokenKind::End);
}

TEST(SourceCode, FileTextByItsMark) {
  struct Case {
    const char* name;
    // Bytes with zeros need an explicit length, or the string would end at the first zero: a
    // two-byte mark and four two-byte units make 10.
    std::string bytes;
    std::u16string text;
  };
  // clang-format off
  const Case kCases[] = {
      {"utf16le", std::string("\xFF\xFE" "a\0\r\0\n\0\x47\x57", 10), u"a\n均"},
      {"utf16be", std::string("\xFE\xFF\0a\0\r\0\n\x57\x47", 10), u"a\n均"},
      {"utf16 odd byte", std::string("\xFF\xFE" "a\0b", 5), u"a\xFFFD"},
      {"utf8", "\xEF\xBB\xBF" "x\r\n\xE5\x9D\x87", u"x\n均"},
      {"gbk", "x := '均线';\r\ny", u"x := '均线';\ny"},
      {"lone cr stays", "a\rb\r\r\n", u"a\rb\r\n"},
      {"empty", "", u""},
      {"mark only", "\xEF\xBB\xBF", u""},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // A CR is dropped only directly before an LF, so "\r\r\n" keeps its first CR.
    EXPECT_EQ(DecodeScriptFile(c.bytes), c.text) << c.name;
  }
}

TEST(SourceCode, FileByItsSystemName) {
  qor_test::ScratchFolder folder;
  folder.Write(u8"脚本/测试.txt", "a := 1;\r\n");
  // A GBK name with the other separator.
  FileScript file(folder.path() + "\\脚本\\测试.txt");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(Drain(file), u"a := 1;\n");

  FileScript missing;
  EXPECT_FALSE(missing.Open(folder.path() + "/none.txt"));
  EXPECT_FALSE(missing.IsOpen());
  // A source that failed to open can still be read and ends at once.
  EXPECT_EQ(Drain(missing), u"");
}

}  // namespace
}  // namespace qor_script_v1_test
