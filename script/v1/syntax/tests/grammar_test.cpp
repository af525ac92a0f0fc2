// The grammar, seen through the trees that valid scripts give and the
// scripts it refuses.
#include <gtest/gtest.h>

#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

TEST(Grammar, SixtyFiveAlternativesOfTwentySevenNonterminals) {
  const Grammar& g = BuildGrammar();
  size_t count = 0;
  for (const auto& list : g.alternatives) {
    ASSERT_FALSE(list.empty());
    for (const Alternative& a : list) {
      EXPECT_GE(a.size(), 1u);
      EXPECT_LE(a.size(), 6u);
    }
    count += list.size();
  }
  EXPECT_EQ(count, 65u);
  EXPECT_EQ(&g, &BuildGrammar()) << "one grammar per process";
}

TEST(Grammar, SymbolOrder) {
  const SymbolLess less;
  GrammarSymbol semicolon{TokenKind::Operator, u";", 0, -1};
  GrammarSymbol plus{TokenKind::Operator, u"+", 0, -1};
  GrammarSymbol ident{TokenKind::Identifier, u"", 0, -1};
  GrammarSymbol other_ident{TokenKind::Identifier, u"x", 0, -1};
  GrammarSymbol keyword{TokenKind::Keyword, u"if", 0, -1};
  GrammarSymbol n0{kNonterminalKind, u"", 0, 0};
  GrammarSymbol n5{kNonterminalKind, u"", 0, 5};
  EXPECT_TRUE(less(plus, semicolon));   // "+" < ";" by code unit
  EXPECT_TRUE(less(semicolon, ident));  // by kind
  EXPECT_FALSE(less(ident, other_ident));
  EXPECT_FALSE(less(other_ident, ident));  // identifiers are one symbol
  EXPECT_TRUE(less(keyword, n0));          // every terminal before a nonterminal
  EXPECT_TRUE(less(n0, n5));
  EXPECT_FALSE(less(n5, keyword));
}

TEST(Grammar, TreesOfValidScripts) {
  struct Case {
    const char16_t* text;
    const char* tree;
  };
  const Case kCases[] = {
      {u"a := 1; b := 2;", "{a := 1; b := 2}"},
      // Precedence, loosest to tightest, and left association.
      {u"x := 1 + 2 * 3;", "{x := (+ 1 (* 2 3))}"},
      {u"x := (1 + 2) * 3;", "{x := (* (+ 1 2) 3)}"},
      {u"x := a - b - c;", "{x := (- (- a b) c)}"},
      {u"x := a / b * c;", "{x := (* (/ a b) c)}"},
      {u"x := a < b < c;", "{x := (< (< a b) c)}"},
      {u"x := a or b and c = d + 1;", "{x := (or a (and b (= c (+ d 1))))}"},
      {u"x := a <> b and c >= d or e <= f;", "{x := (or (and (<> a b) (>= c d)) (<= e f))}"},
      // Negative literals and decimals.
      {u"x := -3;", "{x := -3}"},
      {u"x := 3 - -3;", "{x := (- 3 -3)}"},
      {u"x := 3 - y;", "{x := (- 3 y)}"},
      {u"x := 2.5;", "{x := 2.5f}"},
      {u"x := 2 . 5;", "{x := 2.5f}"},
      {u"x := -2.5;", "{x := -2.5f}"},
      {u"x := null;", "{x := null}"},
      {u"x := 'txt';", "{x := 'txt'}"},
      {u"x := m[i + 1];", "{x := m[(+ i 1)]}"},
      // Calls: statements with and without parentheses, values, outputs,
      // domains, named arguments (a repeated name keeps the first).
      {u"print;", "{call print()}"},
      {u"7;", "{call 7()}"},
      {u"print 1, a;", "{call print(1 a)}"},
      {u"print();", "{call print()}"},
      {u"print(1, 2);", "{call print(1 2)}"},
      {u"print y = 1, x = 2, y = 3;", "{call print(x=2 y=1)}"},
      {u"sys::print(a);", "{call sys::print(a)}"},
      {u"x := f(a, b) + g();", "{x := (+ f(a b) g())}"},
      {u"x := ma.out(c, 5);", "{x := ma.out(c 5)}"},
      {u"x := d::ma.out(c);", "{x := d::ma.out(c)}"},
      {u"f a = b;", "{call f(a=b)}"},
      // Branches are statement lists; else binds to the nearest if.
      {u"if a then b := 1;", "{if a then {b := 1}}"},
      {u"if a then begin b := 1; c; end else d;", "{if a then {b := 1; call c()} else {call d()}}"},
      {u"if a then if b then c; else d;", "{if a then {if b then {call c()} else {call d()}}}"},
      {u"for i = 1 to n do s := s + i;", "{for i = 1 to n step 1 do {s := (+ s i)}}"},
      {u"for i = 10 to 1 step = -1 do begin p(i); end", "{for i = 10 to 1 step -1 do {call p(i)}}"},
      {u"indi ma5 [MA(CLOSE,5)] x := ma5;", "{indi ma5 [MA(CLOSE,5)]; x := ma5}"},
      {u"{comment} a := {inside} 1; {after}", "{a := 1}"},
  };
  for (const Case& c : kCases) {
    const ParseResult r = ParseText(c.text);
    EXPECT_EQ(r.errors, 0u) << Narrow(c.text);
    EXPECT_TRUE(r.messages.empty()) << Narrow(c.text) << ": "
                                    << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(Print(r.tree.get()), c.tree) << Narrow(c.text);
  }
}

TEST(Grammar, ScriptsItRefuses) {
  const char16_t* const kRefused[] = {
      u"x := a = b = c;",  // equality does not chain
      u"x := -y;",         // "-" only before digits
      u"x := -(1);",
      u"x := 1 + null;",  // null only as a whole expression
      u"",                // at least one statement
      u"{only a comment}",
      u"a := 1",            // the final ";"
      u"begin a; end",      // begin ... end is no statement
      u"if a then b; ;",    // no empty statement
      u"indi x [f];",       // no ";" after an indicator
      u"print(b = 1, a);",  // named and positional do not mix
      u"x := f 1;",         // a call value needs its parentheses
      u"while a do b;",     // reserved words have no rule
      u"for i = 1 do a;",   // a range needs "to"
  };
  for (const char16_t* text : kRefused) {
    const ParseResult r = ParseText(text);
    EXPECT_GT(r.errors, 0u) << Narrow(text);
    EXPECT_FALSE(r.messages.empty()) << Narrow(text);
  }
}

}  // namespace
}  // namespace qor_script_v1_test
