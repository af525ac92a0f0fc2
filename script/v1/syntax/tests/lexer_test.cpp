// The lexer: tokens, kinds, texts and lines of short texts, and the raw text
// of indicator formulas.
#include <gtest/gtest.h>

#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

// Tokens as "<kind letter>:<text>@<line>", End included: O operator, E end,
// I identifier, S string, N number, K keyword, C comment, R raw text,
// X invalid.
std::string Show(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += " ";
    out += std::string(1, "OEISNKCRX"[static_cast<int>(t.kind)]) + ":" + Narrow(t.text) + "@" +
           std::to_string(t.line);
  }
  return out;
}

TEST(Lexer, TokensOfShortTexts) {
  struct Case {
    const char16_t* text;
    const char* tokens;
  };
  const Case kCases[] = {
      {u"a:=b", "I:a@1 O::=@1 I:b@1 E:@1"},
      {u"a::b", "I:a@1 O:::@1 I:b@1 E:@1"},
      {u"a:b", "I:a@1 O::@1 I:b@1 E:@1"},
      {u"a<>b", "I:a@1 O:<>@1 I:b@1 E:@1"},
      {u"a< >b", "I:a@1 O:<@1 O:>@1 I:b@1 E:@1"},
      {u"<=>=", "O:<=@1 O:>=@1 E:@1"},
      {u"1.5", "N:1@1 O:.@1 N:5@1 E:@1"},
      {u"-3", "O:-@1 N:3@1 E:@1"},
      {u"12ab ab12", "I:12ab@1 I:ab12@1 E:@1"},
      {u"if IF If and or Then", "K:if@1 I:IF@1 I:If@1 K:and@1 K:or@1 I:Then@1 E:@1"},
      {u"while break variable", "K:while@1 K:break@1 K:variable@1 E:@1"},
      {u"均线$1 a\"b_#!", "I:均线$1@1 I:a\"b_#!@1 E:@1"},
      {u"a?b&c", "I:a@1 O:?@1 I:b@1 O:&@1 I:c@1 E:@1"},
      // Escapes: the escaped character itself.
      {u"'it\\'s' '\\\\' '\\;\\{\\}'", "S:it's@1 S:\\@1 S:;{}@1 E:@1"},
      {u"''", "S:@1 E:@1"},
      // A bad escape stops at the offending character.
      {u"'a\\qb'", "X:a@1 I:qb@1 X:@1 E:@1"},
      // An unterminated string stops at the line end, which is then a blank.
      {u"'abc\nx", "X:abc@1 I:x@2 E:@2"},
      {u"{note}x", "C:{note}@1 I:x@1 E:@1"},
      {u"{never closed", "X:{never closed@1 E:@1"},
      {u"  \n \t\r\n", "E:@3"},
      {u"", "E:@1"},
      {u"\n\nx", "I:x@3 E:@3"},
      {u"{a\nb}\nx", "C:{a\nb}@1 I:x@3 E:@3"},
      // The blank that ends a number is taken with it.
      {u"1\nx 2;", "N:1@1 I:x@2 N:2@2 O:;@2 E:@2"},
      {u"x}y\\", "I:x@1 O:}@1 I:y@1 O:\\@1 E:@1"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Show(Lex(c.text)), c.tokens) << Narrow(c.text);
  }
}

TEST(Lexer, EndRepeats) {
  BufferScript source(u"x");
  Lexer lexer(source);
  Token token;
  lexer.Next(token);
  for (int i = 0; i < 3; ++i) {
    lexer.Next(token);
    EXPECT_EQ(token.kind, TokenKind::End);
    EXPECT_TRUE(token.text.empty());
  }
}

TEST(Lexer, RawTextOfIndicatorFormulas) {
  struct Case {
    const char16_t* text;
    const char* tokens;
  };
  // Raw text starts after the third token, the "[".
  const Case kCases[] = {
      {u"indi x [close[1]+2] y", "K:indi@1 I:x@1 O:[@1 R:close[1]+2@1 O:]@1 I:y@1 E:@1"},
      // A nested run of exactly 20 characters, "[" included, stays whole.
      {u"indi x [a[1234567890123456789]b]",
       "K:indi@1 I:x@1 O:[@1 R:a[1234567890123456789]b@1 O:]@1 E:@1"},
      // One longer ends the raw text at the first "]" after the run.
      {u"indi x [a[12345678901234567890]b]",
       "K:indi@1 I:x@1 O:[@1 R:a[12345678901234567890@1 O:]@1 I:b@1 O:]@1 E:@1"},
      // The raw text keeps the line of the "["; lines inside it count.
      {u"indi x [\nma(c,5)\n]z", "K:indi@1 I:x@1 O:[@1 R:\nma(c,5)\n@1 O:]@3 I:z@3 E:@3"},
      {u"indi x []", "K:indi@1 I:x@1 O:[@1 R:@1 O:]@1 E:@1"},
      // Reaching the end: an empty Invalid token, then End.
      {u"indi x [abc", "K:indi@1 I:x@1 O:[@1 X:@1 E:@1"},
      {u"indi x [a[bc", "K:indi@1 I:x@1 O:[@1 X:@1 E:@1"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Show(Lex(c.text, 3)), c.tokens) << Narrow(c.text);
  }
}

}  // namespace
}  // namespace qor_script_v1_test
