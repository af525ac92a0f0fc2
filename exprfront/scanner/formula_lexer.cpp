// The scanner's input stage, its hand-reading actions for IF and comments,
// and its token pool entries.
#include "exprfront/scanner/formula_lexer_internal.h"

#include <algorithm>
#include <iostream>

#include "exprfront/errors_internal.h"
#include "exprfront/scanner/word_recognisers_internal.h"
#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

// Thrown when flex's buffer machinery fails; the scan ends there.
struct ScannerFailure {};

}  // namespace

FormulaLexer::FormulaLexer(SourceCode* source, IErrorOutput* errors, IAPIQuery* apiQuery,
                           std::set<const APIInfo*>* usedApis, SymbolTable* symbols)
    : source(source),
      macros(new MacroTable),
      errors(errors),
      apiQuery(apiQuery),
      usedApis(usedApis),
      symbols(symbols) {
  std::string text;
  for (char c = source->NextChar(); static_cast<unsigned char>(c) != 0xFF; c = source->NextChar())
    text += c;
  for (size_t i = text.size(); i > 0; --i) pendingText.Push(text[i - 1]);
}

FormulaLexer::~FormulaLexer() = default;

int FormulaLexer::yylex(SemanticValue* value, Location* location, Driver&) {
  return NextToken(value, location);
}

int FormulaLexer::NextToken(SemanticValue* value, Location* location) {
  if (finished) return 0;
  int code = 0;
  try {
    code = ScanToken(value, location);
  } catch (const ScannerFailure&) {
    code = 0;
  }
  // Square brackets count towards the limit as parentheses do; a stray "]"
  // never makes room for more.
  if (code == token::kLeftParen) ++parenDepth;
  if (code == token::kLeftBracket) ++bracketDepth;
  if ((code == token::kLeftParen || code == token::kLeftBracket) &&
      std::max(parenDepth, 0) + bracketDepth > kMaxNesting) {
    ReportError(errors, location, ErrorId::StackOverflow);
    code = 0;  // the brackets left open fail the parse
  } else if (code == token::kRightParen) {
    --parenDepth;
  } else if (code == token::kRightBracket && bracketDepth > 0) {
    --bracketDepth;
  }
  if (code == 0) finished = true;
  return code;
}

void FormulaLexer::LexerError(const char* message) {
  std::cout << message << std::endl;
  throw ScannerFailure();
}

int FormulaLexer::TakeInput(char* buffer, int maxSize) {
  if (macros->HasExpansion()) {
    int c = macros->ReadExpansionChar();
    if (c >= 0 && c != 0xFF) {
      buffer[0] = static_cast<char>(c);
      return 1 + macros->ReadExpansionRun(buffer + 1, maxSize - 1);
    }
  }
  int count = 0;
  while (count < maxSize && !pendingText.Empty()) buffer[count++] = pendingText.Pop();
  return count;
}

int FormulaLexer::ReadChar() {
  char c;
  return TakeInput(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

void FormulaLexer::GiveBack(char c) {
  if (macros->HasExpansion())
    macros->UnreadExpansionChar(c);
  else
    pendingText.Push(c);
}

void FormulaLexer::Restore(const char* begin, const char* end) {
  std::string text(begin, end);
  std::replace(text.begin(), text.end(), kFlexNul, '\0');
  if (macros->HasExpansion()) {
    for (size_t i = text.size(); i > 0; --i) macros->RestoreExpansionChar(text[i - 1]);
  } else {
    for (size_t i = text.size(); i > 0; --i) pendingText.Push(text[i - 1]);
  }
}

void FormulaLexer::GiveBack(const std::string& text) {
  for (size_t i = text.size(); i > 0; --i) GiveBack(text[i - 1]);
}

int FormulaLexer::PushToken(const char* text, size_t length, uint16_t flags) {
  return symbols->tokenPool.Push(std::string(text, length), flags);
}

int FormulaLexer::PushNumberToken(long long value) {
  std::string text = std::to_string(value);
  return PushToken(text.data(), text.size(), kFlagNumeric);
}

int FormulaLexer::IfLookAhead(const char* matched, Location* location, SemanticValue* value) {
  // IF is the statement keyword when THEN follows before the next ";", else
  // the catalogue function IF.
  // Outside expansions the text up to the first ";" (or NUL byte, which is
  // consumed) is read in upper case afterwards; the pending text knows
  // whether THEN comes before it without reading it.
  bool then = false;
  if (!macros->HasExpansion()) {
    then = pendingText.ThenBeforeStatementEnd();
    pendingText.UpperToStatementEnd();
  } else {
    std::string upper = qor_platform::GbkToUpper(matched + macros->RestOfExpansion());
    then = qor_platform::GbkFind(upper, "THEN") != std::string::npos;
  }
  int code = 0;
  if (then) {
    code = token::kIf;
  } else {
    const APIInfo* record = apiQuery ? apiQuery->FindAPI("IF") : nullptr;
    code = record ? TokenOfKind(record->result_type) : 0;
    if (code)
      value->api = record;
    else
      ReportError(errors, location, ErrorId::Unknown, matched);
  }
  return code;
}

void FormulaLexer::SkipComment(Location* location) {
  int c = ReadChar();
  for (;;) {
    if (c <= 0) {
      ReportError(errors, location, ErrorId::CommentUnclosed, "{");
      return;
    }
    if (c == '}') {
      location->step();
      return;
    }
    if (c == '\n') location->lines(1);
    int next = ReadChar();
    // A trail byte belongs to its lead byte, even when it looks like "}".
    if (win::IsDBCSLeadByte(static_cast<unsigned char>(c)) && next >= 0 &&
        qor_platform::IsGbkTrailByte(static_cast<unsigned char>(next)))
      next = ReadChar();
    c = next;
  }
}

void FormulaLexer::DefineMacroKeyword(Location* location, bool wrapped) {
  // The character right after the keyword is scanned after the definition,
  // which is read from the character after it.
  ReleaseLookAhead();
  int held = ReadChar();
  DefineMacro(location, wrapped);
  if (held >= 0) GiveBack(static_cast<char>(held));
}

}  // namespace exprfront
