// The grammar of the first script language as data: 27 nonterminals, each
// with its ordered list of alternatives (65 in all), over the terminals of
// token_internal.h. The numbers of the nonterminals and the order of the
// alternatives are fixed: the parse tables, the tree actions
// (tree_builder_internal.h) and the parser's repair rely on them. An
// alternative is named (nonterminal, index in its list), "2.0" below.
//
// Built once per process on first use (BuildGrammar, under std::call_once),
// read-only afterwards by every thread; it lives until the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/v1/syntax/token_internal.h"

namespace qor_script_v1 {

enum Nonterminal : int32_t {
  kScript = 0,                // StatementList end
  kStatementList = 1,         // one or more statements
  kStatement = 2,             // assignment, call, if, for, indicator definition
  kNumberLiteral = 3,         // integer, or integer "." digits
  kIntegerLiteral = 4,        // digits, optionally after "-"
  kExpression = 5,            // "null" or a disjunction
  kPrimary = 6,               // name, number, call, ( ), string, column of a matrix
  kTerm = 7,                  // * /
  kSum = 8,                   // + -
  kComparison = 9,            // < > <= >=
  kEquality = 10,             // = <> (two comparisons, no chain)
  kConjunction = 11,          // and
  kDisjunction = 12,          // or
  kParenArguments = 13,       // ( ) or ( ArgumentList )
  kArgumentList = 14,         // positional or named
  kPositionalArguments = 15,  // Expression , Expression ...
  kNamedArguments = 16,       // name = Expression , ...
  kDomainPrefix = 17,         // name ::
  kCallStatement = 18,        // the call of a call statement
  kCallValue = 19,            // a call used as a value, with an output name
  kIfStatement = 20,
  kForLoop = 21,
  kForRange = 22,
  kForStep = 23,
  kBlock = 24,                // a statement, or begin StatementList end
  kIndicatorDefinition = 25,  // IndicatorHeader [ raw text ]
  kIndicatorHeader = 26,      // indi name
};

constexpr int32_t kNonterminalCount = 27;
// The kind every nonterminal symbol carries (no terminal has it).
constexpr TokenKind kNonterminalKind = TokenKind::Invalid;
// The nonterminal field of a terminal, and the "no reduction" nonterminal.
constexpr int32_t kNoNonterminal = -1;
constexpr int32_t kNoReduction = 27;

// One element of an alternative. For an Operator, Keyword or End terminal
// the text is exact; Identifier, String, Number and RawText terminals have an
// empty text and match any token of their kind.
struct GrammarSymbol {
  TokenKind kind = kNonterminalKind;
  std::u16string text;
  int32_t line = 0;
  int32_t nonterminal = kNoNonterminal;

  bool IsNonterminal() const { return kind == kNonterminalKind; }
};

using Alternative = std::vector<GrammarSymbol>;

struct Grammar {
  std::vector<Alternative> alternatives[kNonterminalCount];
};

// The process's grammar, built on first use.
const Grammar& BuildGrammar();

// The order of symbols: nonterminals by number after every terminal;
// terminals by kind, then, for Operator, End, Keyword, Comment and Invalid,
// by text in code-unit order. Identifier, String, Number and RawText
// terminals of one kind are equal. The nonterminal field of a terminal is
// not compared (transitions carry their target state there).
struct SymbolLess {
  bool operator()(const GrammarSymbol& a, const GrammarSymbol& b) const;
};

// Whether a token is matched by a terminal: same kind, and the same text
// where SymbolLess compares it.
bool TerminalMatches(const GrammarSymbol& terminal, TokenKind kind, std::u16string_view text);

// Every terminal as a dense number, for the parse tables' lookups: the
// operators 0..25, End 26, Identifier 27, String 28, Number 29, the keywords
// 30..51, RawText 52; -1 for a token no terminal matches (Comment, Invalid,
// an operator or keyword outside its table).
constexpr int kTerminalCount = 53;
int TerminalIndex(TokenKind kind, std::u16string_view text);

}  // namespace qor_script_v1
