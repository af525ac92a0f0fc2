// Names, text literals and stray characters: the scanner actions that give
// them their token and value.
#include <algorithm>
#include <string>

#include "exprfront/errors_internal.h"
#include "exprfront/scanner/formula_lexer_internal.h"
#include "exprfront/scanner/word_recognisers_internal.h"
#include "exprfront/text_escapes_internal.h"
#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

// Turns a name, a text literal or a stray character that the scanner has met into a token code and
// a semantic value. A name is tried as a macro call, then as a fixed word, a catalogue entry and
// last as a plain symbol. A literal is read by hand to its closing quote and then handed to the
// action for its kind of quote. A refusal reports an error and returns 0; a macro call returns 0
// too, as it yields no token of its own.
constexpr size_t kMaxNameBytes = 15;

// The matched text with the NUL bytes it holds restored.
std::string MatchedText(const char* text, size_t length) {
  std::string out(text, length);
  std::replace(out.begin(), out.end(), kFlexNul, '\0');
  return out;
}

}  // namespace

// The order of the tests decides what a name means: a macro hides a fixed word or catalogue entry
// of the same name, and a symbol is what no earlier test claimed.
int FormulaLexer::ClassifyIdentifier(const char* text, size_t length, Location* location,
                                     SemanticValue* value) {
  std::string upper = qor_platform::GbkToUpper(std::string_view(text, length));
  if (const MacroRecord* macro = macros->FindMacro(upper)) {
    ExpandMacro(location, *macro);
    return 0;
  }
  int number = 0;
  if (ParseColorWord(upper, number)) {
    value->index = PushNumberToken(number);
    return token::kColor;
  }
  if (ParseEnterPosWord(upper, number)) {
    value->index = PushNumberToken(number);
    return token::kEnterPos;
  }
  if (ParseLineTypeWord(upper, number)) {
    value->index = PushNumberToken(number);
    return token::kLineType;
  }
  const APIInfo* record = nullptr;
  int code = 0;
  if (LookupCatalogueWord(apiQuery, upper, record, code)) {
    if (usedApis && !record->dependencies.empty()) usedApis->insert(record);
    value->api = record;
    return code;
  }
  // Only plain symbols reach this limit, so longer macro and catalogue names still work. It counts
  // bytes: seven double-byte characters make 14 and pass, eight make 16 and are refused.
  if (length > kMaxNameBytes) {
    ReportError(errors, location, ErrorId::NameTooLong, text);
    return 0;
  }
  if (symbols->IsStringSymbol(upper)) {
    value->index = PushToken(upper.data(), upper.size(), kFlagString);
    return token::kStrId;
  }
  value->index = PushToken(upper.data(), upper.size(), kFlagNumeric);
  return token::kId;
}

int FormulaLexer::ScanString(const char* text, size_t length, Location* location, SemanticValue* value) {
  std::string matched = MatchedText(text, length);
  std::string inner = UnescapeText(std::string_view(matched).substr(1));
  char last = inner.empty() ? '\0' : inner.back();
  // The token below keeps its quotes and escapes, unlike that of ScanQuote, so the unescaped copy
  // serves only for this check.
  if (last != '\'' && last != '"') {
    ReportError(errors, location, ErrorId::QuoteUnmatched, matched.c_str());
    return 0;
  }
  value->index = PushToken(matched.data(), matched.size(), kFlagString);
  return token::kString;
}

int FormulaLexer::ScanQuote(const char* text, size_t length, Location* location, SemanticValue* value) {
  std::string matched = MatchedText(text, length);
  std::string inner = UnescapeText(std::string_view(matched).substr(1));
  if (inner.empty() || inner.back() != '"') {
    ReportError(errors, location, ErrorId::QuoteUnmatched, matched.c_str());
    return 0;
  }
  while (!inner.empty() && (inner.back() == '"' || inner.back() == '\n')) inner.pop_back();
  // For "ab" the opening quote went with substr(1) and the closing one in the loop, leaving ab.
  // For "" nothing is left, and an empty token is pushed.
  size_t start = inner.find_first_not_of('"');
  inner.erase(0, start == std::string::npos ? inner.size() : start);
  value->index = PushToken(inner.data(), inner.size(), kFlagString);
  return token::kQuote;
}

int FormulaLexer::ScanLiteral(char quote, Location* location, SemanticValue* value) {
  // The items of a literal (see PendingText::OpenFrom), read until the
  // closing quote or line feed. A NUL byte is taken as the rules take 0xFF.
  auto isLead = [](int c) { return c > 0 && win::IsDBCSLeadByte(static_cast<unsigned char>(c)); };
  auto isTrail = [](int c) {
    return c > 0 && qor_platform::IsGbkTrailByte(static_cast<unsigned char>(c));
  };
  std::string text(1, quote);
  bool closed = false;
  auto take = [&]() {
    int c = ReadChar();
    if (c >= 0) text += static_cast<char>(c);
    return c;
  };
  for (;;) {
    // Where the rest comes from the pending text, its facts answer at once.
    macros->DropExhausted();
    // Each turn starts at an item boundary, the only place where LiteralUnclosed answers
    // correctly; inside an item it would take a trail byte for a character of its own.
    if (!macros->HasExpansion() && pendingText.LiteralUnclosed(quote)) break;
    int c = take();
    if (c < 0) break;
    if (c == quote || c == '\n') {
      closed = true;
      break;
    }
    if (c == '\\') {
      int d = take();
      if (d < 0 || d == '\n') break;
      if (isLead(d) && !isTrail(take())) break;
    } else if (isLead(c)) {
      int d = take();
      if (d < 0) break;
      // This test must precede the range below, since both quotes and the line feed lie within
      // 0x01 to 0x3F.
      if (d == quote || d == '\n') {
        closed = true;
        break;
      }
      bool low = (d >= 0x01 && d <= 0x3F) || d == 0x7F;
      if (!isTrail(d) && !low) break;
    }
  }
  if (!closed) {
    // The quote alone is an illegal character; what follows is scanned again.
    Restore(text.data() + 1, text.data() + text.size());
    ReportIllegalChar(&quote, location);
    return 0;
  }
  location->columns(static_cast<int>(text.size()) - 1);
  if (quote == '\'') return ScanString(text.data(), text.size(), location, value);
  return ScanQuote(text.data(), text.size(), location, value);
}

void FormulaLexer::ReportIllegalChar(const char* text, Location* location) {
  // Copies exactly one byte, so ScanLiteral may pass the address of a single char with no NUL
  // after it.
  ReportError(errors, location, ErrorId::IllegalChar, MatchedText(text, 1).c_str());
}

}  // namespace exprfront
