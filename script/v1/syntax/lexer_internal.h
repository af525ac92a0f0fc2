// The lexer of the first script language: a table-driven state machine that
// cuts the UTF-16 units of a SourceCode into Tokens, with one unit of
// look-ahead and no backtracking.
//
// Classes: blanks are tab, space, LF and CR; operator characters are the
// single-character operator entries (token_internal.h); "{" opens a comment
// that the first "}" closes; an apostrophe opens a string that cannot span
// lines, with the escapes \\ \' \; \{ \}; a run of digits is a Number (the
// blank that ends it is consumed), and becomes a word when a letter follows;
// any other run of characters up to a blank or an operator character is an
// Identifier, or a Keyword when it is a keyword table entry exactly.
// Operators match longest first (":=", "::", ">=", "<=", "<>").
//
// After BeginRawText the next token is an indicator's raw formula text, up
// to (not including) the next "]"; a "[" inside it starts a nested run of at
// most 20 characters, counting the "[", taken whole with the "]" after it.
// A raw text token keeps the line of the token before it.
//
// The lexer never fails: malformed input (an unterminated string or comment,
// a bad escape, raw text reaching the end) gives one Invalid token and the
// lexer goes on after it. After End, every call gives End again.
//
// One lexer serves one parse on one thread; the source is not owned and
// must outlive it.
#pragma once

#include <cstdint>

#include "script/v1/syntax/source_code.h"
#include "script/v1/syntax/token_internal.h"

namespace qor_script_v1 {

enum class LexState : int32_t {
  Start = 0,
  Blank = 1,
  InComment = 2,
  InOperator = 3,
  InWord = 4,
  InNumber = 5,
  InString = 6,
  InEscape = 7,
  Done = 8,
};

class Lexer {
 public:
  explicit Lexer(SourceCode& source);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Reads the next token into token (its text is replaced). A raw text token
  // leaves token.line as it was.
  void Next(Token& token);
  // The next token is raw formula text.
  void BeginRawText() { raw_text_ = true; }

 private:
  void Advance() {
    text_->push_back(static_cast<char16_t>(c_));
    Skip();
  }
  void Skip() {
    if (c_ == u'\n') ++line_;
    c_ = source_.GetChar();
  }
  void Finish(TokenKind kind) {
    kind_ = kind;
    state_ = LexState::Done;
  }
  void Step();
  void ReadRawText();

  LexState state_ = LexState::Start;
  SourceCode& source_;
  std::u16string* text_ = nullptr;
  TokenKind kind_ = TokenKind::Invalid;
  uint16_t c_;
  int32_t line_ = 1;
  int32_t token_line_ = 1;
  bool raw_text_ = false;
};

}  // namespace qor_script_v1
