/*
 * Cuts the source into tokens with a small state machine that looks at one unit per step. Next
 * points text_ at the caller's token and runs Step until a state finishes; Step collects units
 * with Advance or drops them with Skip. The unit in c_ has been read but not yet used and carries
 * over between calls, so a token can end without giving anything back to the source. A raw text
 * request bypasses the state machine for one token.
 */
#include "script/v1/syntax/lexer_internal.h"

namespace qor_script_v1 {

namespace {

constexpr uint16_t kEnd = SourceCode::kEnd;

bool IsBlank(uint16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }
bool IsDigit(uint16_t c) { return c >= u'0' && c <= u'9'; }
bool IsOperatorUnit(uint16_t c) { return c != kEnd && IsOperatorChar(static_cast<char16_t>(c)); }
bool IsEscapable(uint16_t c) { return c == u'\\' || c == u'\'' || c == u';' || c == u'{' || c == u'}'; }

// Whether the one-character operator first followed by c is an entry.
bool ExtendsOperator(char16_t first, uint16_t c) {
  switch (first) {
    case u':': return c == u'=' || c == u':';
    case u'>': return c == u'=';
    case u'<': return c == u'=' || c == u'>';
    default: return false;
  }
}

}  // namespace

Lexer::Lexer(SourceCode& source) : source_(source), c_(source.GetChar()) {}

void Lexer::Next(Token& token) {
  token.text.clear();
  text_ = &token.text;
  kind_ = TokenKind::Invalid;
  if (raw_text_) {
    ReadRawText();
    token.kind = kind_;
    return;
  }
  token_line_ = line_;
  state_ = LexState::Start;
  while (state_ != LexState::Done) Step();
  token.line = token_line_;
  token.kind = kind_;
  if (kind_ == TokenKind::Identifier && KeywordIndex(token.text) >= 0) token.kind = TokenKind::Keyword;
}

void Lexer::Step() {
  const uint16_t c = c_;
  switch (state_) {
    case LexState::Start:
      // End consumes nothing, so c_ keeps kEnd and the next call arrives here again.
      if (c == kEnd) {
        Finish(TokenKind::End);
      } else if (c == u'{') {
        Advance();
        state_ = LexState::InComment;
      } else if (IsBlank(c)) {
        Skip();
        state_ = LexState::Blank;
      } else if (c == u'\'') {
        Skip();
        state_ = LexState::InString;
      } else if (IsOperatorUnit(c)) {
        Advance();
        state_ = LexState::InOperator;
      } else if (IsDigit(c)) {
        Advance();
        state_ = LexState::InNumber;
      } else {
        Advance();
        state_ = LexState::InWord;
      }
      return;
    case LexState::Blank:
      if (IsBlank(c)) {
        Skip();
      } else {
        state_ = LexState::Start;
        // The line is taken again after the blanks; otherwise a token below an empty line would
        // carry the line where the blanks began.
        token_line_ = line_;
      }
      return;
    case LexState::InComment:
      if (c == u'}') {
        Advance();
        Finish(TokenKind::Comment);
      } else if (c == kEnd) {
        Finish(TokenKind::Invalid);
      } else {
        Advance();
      }
      return;
    case LexState::InOperator:
      // The size test stops an operator at two units: "<>=" gives "<>" and then "=".
      if (text_->size() == 1 && ExtendsOperator((*text_)[0], c)) {
        Advance();
      } else {
        Finish(TokenKind::Operator);
      }
      return;
    case LexState::InWord:
      if (IsBlank(c) || IsOperatorUnit(c) || c == kEnd) {
        Finish(TokenKind::Identifier);
      } else {
        Advance();
      }
      return;
    case LexState::InNumber:
      if (IsBlank(c)) {
        Skip();
        Finish(TokenKind::Number);
      } else if (IsOperatorUnit(c) || c == kEnd) {
        Finish(TokenKind::Number);
      } else if (IsDigit(c)) {
        Advance();
      } else {
        // The digits already collected stay in the text, so "12ab" is one word.
        Advance();
        state_ = LexState::InWord;
      }
      return;
    case LexState::InString:
      if (c == u'\'') {
        Skip();
        Finish(TokenKind::String);
      } else if (c == u'\\') {
        Skip();
        state_ = LexState::InEscape;
      } else if (c == u'\n' || c == u'\r' || c == kEnd) {
        // The unit that broke the string stays in c_ and is where the next token starts, so a line
        // break is still counted when it is skipped as a blank.
        Finish(TokenKind::Invalid);
      } else {
        Advance();
      }
      return;
    case LexState::InEscape:
      if (IsEscapable(c)) {
        Advance();
        state_ = LexState::InString;
      } else {
        Finish(TokenKind::Invalid);
      }
      return;
    case LexState::Done: return;
  }
}

void Lexer::ReadRawText() {
  constexpr int kNestedRun = 20;
  while (c_ != u']') {
    if (c_ == kEnd) {
      text_->clear();
      raw_text_ = false;
      Finish(TokenKind::Invalid);
      return;
    }
    // In "a[1]b]" the loop takes "[1" and the Advance below takes the "]" after it, so the text is
    // "a[1]b" and the last "]" ends it.
    if (c_ == u'[') {
      for (int i = 0; i < kNestedRun && c_ != u']'; ++i) Advance();
    }
    Advance();
  }
  raw_text_ = false;
  Finish(TokenKind::RawText);
}

}  // namespace qor_script_v1
