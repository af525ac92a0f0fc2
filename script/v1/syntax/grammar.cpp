/*
 * Holds the script language's grammar as data and relates tokens to its terminals. BuildGrammar
 * has Fill load one shared table on the first call, storing the alternatives of a nonterminal in
 * the order they are added. SymbolLess and TerminalMatches both ask ComparesText whether a token's
 * text counts, so ordering and matching agree, while TerminalIndex turns a token into a small
 * number. The expression nonterminals form layers from kDisjunction down to kPrimary, and a deeper
 * layer binds tighter.
 */
#include "script/v1/syntax/grammar_internal.h"

#include <initializer_list>
#include <mutex>

namespace qor_script_v1 {

namespace {

GrammarSymbol N(int32_t nonterminal) {
  GrammarSymbol s;
  s.nonterminal = nonterminal;
  return s;
}
GrammarSymbol T(TokenKind kind, const char16_t* text = u"") {
  GrammarSymbol s;
  s.kind = kind;
  s.text = text;
  return s;
}
GrammarSymbol Op(const char16_t* text) { return T(TokenKind::Operator, text); }
GrammarSymbol Kw(const char16_t* text) { return T(TokenKind::Keyword, text); }
// These two carry no text because identifiers and numbers match by kind alone. They are set up
// during static initialization, so BuildGrammar's first call has to come after that.
const GrammarSymbol kIdent = T(TokenKind::Identifier);
const GrammarSymbol kNumber = T(TokenKind::Number);

// The pair at the end of each rule is the nonterminal's number and the alternative's position:
// 21.1 is the second alternative of kForLoop. Inserting an alternative ahead of others renumbers
// those behind it.
void Fill(Grammar& g) {
  auto add = [&g](int32_t n, std::initializer_list<GrammarSymbol> rhs) {
    g.alternatives[n].emplace_back(rhs);
  };
  // clang-format off
  add(kScript, {N(kStatementList), T(TokenKind::End)});                                  // 0.0
  // A list holds at least one statement, so neither an empty script nor "begin end" can be
  // derived.
  add(kStatementList, {N(kStatement)});                                                  // 1.0
  add(kStatementList, {N(kStatementList), N(kStatement)});                               // 1.1
  add(kStatement, {kIdent, Op(u":="), N(kExpression), Op(u";")});                        // 2.0
  add(kStatement, {N(kCallStatement), Op(u";")});                                        // 2.1
  add(kStatement, {N(kDomainPrefix), N(kCallStatement), Op(u";")});                      // 2.2
  add(kStatement, {N(kIfStatement)});                                                    // 2.3
  add(kStatement, {N(kForLoop)});                                                        // 2.4
  add(kStatement, {N(kIndicatorDefinition)});                                            // 2.5
  add(kNumberLiteral, {N(kIntegerLiteral)});                                             // 3.0
  // A decimal arrives as three tokens: 3.14 is the integer literal 3, the operator "." and the
  // number 14. In -3.14 the sign belongs to the integer part.
  add(kNumberLiteral, {N(kIntegerLiteral), Op(u"."), kNumber});                          // 3.1
  add(kIntegerLiteral, {kNumber});                                                       // 4.0
  // The sign is part of a literal and no rule negates an expression: -1 can be derived, -x cannot
  // and has to be written 0-x.
  add(kIntegerLiteral, {Op(u"-"), kNumber});                                             // 4.1
  // null is a whole expression, never an operand: x:=null; can be derived, while null+1 and (null)
  // cannot.
  add(kExpression, {Kw(u"null")});                                                       // 5.0
  add(kExpression, {N(kDisjunction)});                                                   // 5.1
  add(kPrimary, {kIdent});                                                               // 6.0
  add(kPrimary, {N(kNumberLiteral)});                                                    // 6.1
  add(kPrimary, {N(kCallValue)});                                                        // 6.2
  add(kPrimary, {N(kDomainPrefix), N(kCallValue)});                                      // 6.3
  add(kPrimary, {Op(u"("), N(kDisjunction), Op(u")")});                                  // 6.4
  add(kPrimary, {T(TokenKind::String)});                                                 // 6.5
  // The subscript is a kSum, so a comparison inside it needs its own parentheses, as in a[(x<y)].
  add(kPrimary, {kIdent, Op(u"["), N(kSum), Op(u"]")});                                  // 6.6
  add(kTerm, {N(kPrimary)});                                                             // 7.0
  // Recursion on the left groups from the left: 8/4/2 is (8/4)/2, which gives 1 rather than 4. The
  // rules for sums work alike, so 10-3-2 is (10-3)-2, or 5.
  add(kTerm, {N(kTerm), Op(u"*"), N(kPrimary)});                                         // 7.1
  add(kTerm, {N(kTerm), Op(u"/"), N(kPrimary)});                                         // 7.2
  add(kSum, {N(kTerm)});                                                                 // 8.0
  add(kSum, {N(kSum), Op(u"+"), N(kTerm)});                                              // 8.1
  add(kSum, {N(kSum), Op(u"-"), N(kTerm)});                                              // 8.2
  add(kComparison, {N(kSum)});                                                           // 9.0
  add(kComparison, {N(kComparison), Op(u"<"), N(kSum)});                                 // 9.1
  add(kComparison, {N(kComparison), Op(u">"), N(kSum)});                                 // 9.2
  add(kComparison, {N(kComparison), Op(u"<="), N(kSum)});                                // 9.3
  add(kComparison, {N(kComparison), Op(u">="), N(kSum)});                                // 9.4
  add(kEquality, {N(kComparison)});                                                      // 10.0
  // Unlike the comparisons above, equality does not recurse: a<b<c is (a<b)<c, but a=b=c has no
  // derivation without parentheses.
  add(kEquality, {N(kComparison), Op(u"="), N(kComparison)});                            // 10.1
  add(kEquality, {N(kComparison), Op(u"<>"), N(kComparison)});                           // 10.2
  add(kConjunction, {N(kEquality)});                                                     // 11.0
  add(kConjunction, {N(kConjunction), Kw(u"and"), N(kEquality)});                        // 11.1
  add(kDisjunction, {N(kConjunction)});                                                  // 12.0
  // The operands of "or" are conjunctions, so a or b and c means a or (b and c).
  add(kDisjunction, {N(kDisjunction), Kw(u"or"), N(kConjunction)});                      // 12.1
  add(kParenArguments, {Op(u"("), Op(u")")});                                            // 13.0
  add(kParenArguments, {Op(u"("), N(kArgumentList), Op(u")")});                          // 13.1
  add(kArgumentList, {N(kPositionalArguments)});                                         // 14.0
  add(kArgumentList, {N(kNamedArguments)});                                              // 14.1
  add(kPositionalArguments, {N(kExpression)});                                           // 15.0
  add(kPositionalArguments, {N(kPositionalArguments), Op(u","), N(kExpression)});        // 15.1
  add(kNamedArguments, {kIdent, Op(u"="), N(kExpression)});                              // 16.0
  add(kNamedArguments, {N(kNamedArguments), Op(u","), kIdent, Op(u"="), N(kExpression)});  // 16.1
  add(kDomainPrefix, {kIdent, Op(u"::")});                                               // 17.0
  add(kCallStatement, {kIdent});                                                         // 18.0
  add(kCallStatement, {kNumber});                                                        // 18.1
  // A call statement may drop its parentheses, as in F 1,2; whereas a call used as a value must
  // keep them, since a bare identifier there is rule 6.0.
  add(kCallStatement, {kIdent, N(kArgumentList)});                                       // 18.2
  add(kCallStatement, {kIdent, N(kParenArguments)});                                     // 18.3
  add(kCallValue, {kIdent, N(kParenArguments)});                                         // 19.0
  add(kCallValue, {kIdent, Op(u"."), kIdent, N(kParenArguments)});                       // 19.1
  add(kIfStatement, {Kw(u"if"), N(kExpression), Kw(u"then"), N(kBlock)});                // 20.0
  add(kIfStatement,
      {Kw(u"if"), N(kExpression), Kw(u"then"), N(kBlock), Kw(u"else"), N(kBlock)});      // 20.1
  add(kForLoop, {Kw(u"for"), N(kForRange), Kw(u"do"), N(kBlock)});                       // 21.0
  add(kForLoop, {Kw(u"for"), N(kForRange), N(kForStep), Kw(u"do"), N(kBlock)});          // 21.1
  add(kForRange, {kIdent, Op(u"="), N(kSum), Kw(u"to"), N(kSum)});                       // 22.0
  // The step is written with an equals sign, as in for i=10 to 1 step=-1 do, where the minus comes
  // from rule 4.1.
  add(kForStep, {Kw(u"step"), Op(u"="), N(kSum)});                                       // 23.0
  // The semicolon belongs to the statement, so it stands before else: if a then F; else G; is
  // right. None follows end, because no rule allows an empty statement.
  add(kBlock, {N(kStatement)});                                                          // 24.0
  add(kBlock, {Kw(u"begin"), N(kStatementList), Kw(u"end")});                            // 24.1
  // What stands between the brackets is a single RawText token, and no rule looks inside it.
  add(kIndicatorDefinition, {N(kIndicatorHeader), Op(u"["), T(TokenKind::RawText), Op(u"]")});  // 25.0
  add(kIndicatorHeader, {Kw(u"indi"), kIdent});                                          // 26.0
  // clang-format on
}

// The remaining kinds, such as identifiers, strings, numbers and raw text, are told apart by kind
// only.
bool ComparesText(TokenKind kind) {
  return kind == TokenKind::Operator || kind == TokenKind::End || kind == TokenKind::Keyword ||
         kind == TokenKind::Comment || kind == TokenKind::Invalid;
}

}  // namespace

// call_once makes threads that arrive during the first call wait until the table is full;
// afterwards it is only read through the const reference.
const Grammar& BuildGrammar() {
  static Grammar grammar;
  static std::once_flag once;
  std::call_once(once, [] { Fill(grammar); });
  return grammar;
}

// Terminals sort before nonterminals, then by kind, and by text only where ComparesText says so.
// Two identifiers with different names are therefore equivalent and share one key in an ordered
// container.
bool SymbolLess::operator()(const GrammarSymbol& a, const GrammarSymbol& b) const {
  const bool a_nonterminal = a.IsNonterminal();
  const bool b_nonterminal = b.IsNonterminal();
  if (a_nonterminal || b_nonterminal) {
    if (a_nonterminal && b_nonterminal) return a.nonterminal < b.nonterminal;
    return b_nonterminal;
  }
  if (a.kind != b.kind) return a.kind < b.kind;
  return ComparesText(a.kind) && a.text < b.text;
}

// kIdent accepts a name whatever its text, while Kw(u"if") accepts only the keyword "if".
bool TerminalMatches(const GrammarSymbol& terminal, TokenKind kind, std::u16string_view text) {
  if (terminal.IsNonterminal() || terminal.kind != kind) return false;
  return !ComparesText(kind) || terminal.text == text;
}

// Numbers the terminals without overlap as long as OperatorIndex stays below 26 and KeywordIndex
// below 22: keyword 21 gives 51, and a keyword 22 would collide with RawText at 52. A token that
// is no terminal, such as a comment or an unknown operator, gives -1, so test for that before
// using the result as an index.
int TerminalIndex(TokenKind kind, std::u16string_view text) {
  switch (kind) {
    case TokenKind::Operator: return OperatorIndex(text);
    case TokenKind::End: return text.empty() ? 26 : -1;
    case TokenKind::Identifier: return 27;
    case TokenKind::String: return 28;
    case TokenKind::Number: return 29;
    case TokenKind::Keyword: {
      const int k = KeywordIndex(text);
      return k < 0 ? -1 : 30 + k;
    }
    case TokenKind::RawText: return 52;
    default: return -1;
  }
}

}  // namespace qor_script_v1
