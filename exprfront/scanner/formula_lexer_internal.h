// The formula scanner: a flex scanner class whose input stage serves macro
// expansions first, then text given back by its actions, then the source.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef yyFlexLexerOnce
#undef yyFlexLexer
#define yyFlexLexer FormulaFlexLexer
#include <FlexLexer.h>
#endif

#include "exprfront/api_query.h"
#include "exprfront/error_output.h"
#include "exprfront/location_internal.h"
#include "exprfront/scanner/macro_table_internal.h"
#include "exprfront/scanner/pending_text_internal.h"
#include "exprfront/scanner/token_internal.h"
#include "exprfront/source_code.h"
#include "exprfront/symbol_table_internal.h"

namespace exprfront {

class Driver;

// A NUL byte travels through flex's buffer as 0xFF, a byte that never comes
// from the input stage: flex would rescan the token for every real NUL.
constexpr char kFlexNul = '\xFF';

class FormulaLexer : public FormulaFlexLexer {
 public:
  // Nothing is owned but the macro table; every pointer may be null except
  // `source` and `symbols`.
  FormulaLexer(SourceCode* source, IErrorOutput* errors, IAPIQuery* apiQuery,
               std::set<const APIInfo*>* usedApis, SymbolTable* symbols);
  ~FormulaLexer() override;

  // The parser's entry: the next token's code, with its value and location.
  // 0 at the end of input and on every call after it.
  virtual int yylex(SemanticValue* value, Location* location, Driver& driver);
  using FormulaFlexLexer::yylex;
  int NextToken(SemanticValue* value, Location* location);

  // One character of the input stage, 0 to 255, or -1 at the end of input.
  virtual int ReadChar();

  void SetTrace(bool on) { set_debug(on ? 1 : 0); }

  // Token pool entries; the token's value is the returned index.
  int PushToken(const char* text, size_t length, uint16_t flags);
  int PushNumberToken(long long value);

  // Read by hand after #DEFINE (wrapped false) and #DEFFUNC (wrapped true).
  void DefineMacro(Location* location, bool wrapped);
  // Reads the arguments of a call of `record` and pushes its expansion.
  void ExpandMacro(Location* location, const MacroRecord& record);

 protected:
  // Refills flex's buffer with runs of text that grow with the token being
  // matched: flex rescans a token at every refill.
  int LexerInput(char* buffer, int maxSize) override;
  void LexerError(const char* message) override;

 private:
  // The token routine that flex builds from the rules.
  int ScanToken(SemanticValue* value, Location* location);
  // Up to `maxSize` characters from one input layer, the first layer that
  // has any: expansions, given-back text, the source. 0 at the end of input.
  int TakeInput(char* buffer, int maxSize);

  // A character given back by an action (a space inside an expansion is dropped).
  void GiveBack(char c);
  void GiveBack(const std::string& text);  // read again in the same order
  // Text flex read ahead: put back exactly.
  void Restore(const char* begin, const char* end);
  // Hand-reading actions first give flex's look-ahead back to the input stage,
  // so that they read on right after the matched text. The held character is
  // given back as characters are (a space inside an expansion is dropped), or
  // with `exact` put back like the rest, as when flex keeps its look-ahead.
  void ReleaseLookAhead(bool exact = false);

  int IfLookAhead(const char* text, Location* location, SemanticValue* value);
  void SkipComment(Location* location);
  int ClassifyIdentifier(const char* text, size_t length, Location* location, SemanticValue* value);
  int ScanString(const char* text, size_t length, Location* location, SemanticValue* value);
  int ScanQuote(const char* text, size_t length, Location* location, SemanticValue* value);
  // The literal opened by `quote`, read by hand: its token, or 0 when it is
  // never closed, when the quote alone is an illegal character.
  int ScanLiteral(char quote, Location* location, SemanticValue* value);
  void ReportIllegalChar(const char* text, Location* location);
  void DefineMacroKeyword(Location* location, bool wrapped);

  // Given-back text and the rest of the source, which is read whole when the
  // scanner is made (up to its end byte): the facts that answer look-aheads
  // are worked out from the end of the text.
  PendingText pendingText;
  SourceCode* source;
  std::unique_ptr<MacroTable> macros;
  IErrorOutput* errors;
  IAPIQuery* apiQuery;
  std::set<const APIInfo*>* usedApis;
  SymbolTable* symbols;
  bool finished = false;     // the end of input was returned
  size_t expandedBytes = 0;  // text of all macro expansions so far
  int parenDepth = 0;        // "(" returned and not yet closed
  int bracketDepth = 0;      // "[" returned and not yet closed
};

}  // namespace exprfront
