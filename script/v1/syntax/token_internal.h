// The tokens of the first script language and its two static tables: the
// 26 operators and the 22 keywords, in the order the parser's repair tries
// them and the grammar numbers its terminals.
//
// A Token is the lexer's output (lexer_internal.h): its kind, its text (the
// characters as the lexer kept them; empty for End) and the line on which it
// starts (1-based). TokenKind numbers are also the kinds of the grammar's
// terminals (grammar_internal.h); kind 8 marks a nonterminal there.
//
// Plain data and constant tables: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor_script_v1 {

enum class TokenKind : int32_t {
  Operator = 0,    // one of the operator table's entries
  End = 1,         // the character source is exhausted; empty text
  Identifier = 2,  // a word
  String = 3,      // between apostrophes, escapes resolved
  Number = 4,      // a run of decimal digits
  Keyword = 5,     // a word that is a keyword table entry
  Comment = 6,     // "{" to "}", both included
  RawText = 7,     // an indicator's formula text, up to its "]"
  Invalid = 8,     // what was read before the lexer gave up
};

struct Token {
  TokenKind kind = TokenKind::Invalid;
  std::u16string text;
  int32_t line = 0;
};

constexpr size_t kOperatorCount = 26;
constexpr size_t kKeywordCount = 22;

// ";", ":=", "+", "-", "*", "/", "=", "<", ">", ">=", "<=", "<>", "(", ")",
// "{", "}", "[", "]", ",", ".", "::", "'", "\", ":", "?", "&".
extern const char16_t* const kOperatorTable[kOperatorCount];
// "if", "then", "begin", "end", "else", "while", "for", "step", "break",
// "continue", "func", "indi", "call", "import", "as", "use", "variable",
// "null", "to", "do", "and", "or"; compared case-sensitively.
extern const char16_t* const kKeywordTable[kKeywordCount];

// The index of text in its table, or -1.
int OperatorIndex(std::u16string_view text);
int KeywordIndex(std::u16string_view text);

// Whether c is by itself an operator table entry (it ends a word).
inline bool IsOperatorChar(char16_t c) {
  // clang-format off
  switch (c) {
    case u';': case u'+': case u'-': case u'*': case u'/': case u'=': case u'<': case u'>':
    case u'(': case u')': case u'{': case u'}': case u'[': case u']': case u',': case u'.':
    case u'\'': case u'\\': case u':': case u'?': case u'&':
      return true;
    default:
      return false;
  }
  // clang-format on
}

}  // namespace qor_script_v1
