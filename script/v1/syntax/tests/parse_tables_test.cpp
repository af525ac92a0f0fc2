// The LR(0) state table: its size and overlaps against an independent
// construction, state 0, the states that the parser's rules lean on, and a
// second build.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

// The LR(0) table is checked from several sides: its counts against the line a Python script
// prints, single states reached by shifts and gotos from state 0, two builds field by field, and
// the closures and reduction choice beneath it. The helpers turn a state's transitions into sets,
// so expectations need not follow symbol order. Most tests read the one table BuildParseTables
// shares, while lr0::BuildTable gives a fresh one.
std::string TerminalName(const GrammarSymbol& s) {
  switch (s.kind) {
    case TokenKind::Identifier: return "id";
    case TokenKind::Number: return "num";
    case TokenKind::String: return "str";
    case TokenKind::RawText: return "raw";
    case TokenKind::End: return "$end";
    default: return Narrow(s.text);
  }
}

std::set<std::string> Shifts(const ParseState& state) {
  std::set<std::string> names;
  for (const GrammarSymbol& t : state.terminal_transitions) names.insert(TerminalName(t));
  return names;
}

// Drops the target states, so an expectation does not depend on how states are numbered.
std::set<int32_t> Gotos(const ParseState& state) {
  std::set<int32_t> names;
  for (const auto& [n, target] : state.nonterminal_gotos) names.insert(n);
  return names;
}

// The state reached from state 0 by shifting the terminals given.
int32_t After(const ParseTable& table,
              std::initializer_list<std::pair<TokenKind, const char16_t*>> path) {
  int32_t s = 0;
  // Shift gives -1 where a state has no such transition, and callers index states with the result,
  // so the path must be one the grammar allows.
  for (const auto& [kind, text] : path) s = table.Shift(s, kind, text);
  return s;
}

TEST(ParseTables, AgreeWithAnIndependentConstruction) {
  const std::string command = "/usr/bin/python3 " QOR_SOURCE_DIR "/script/v1/syntax/tests/lr0_oracle.py";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  // pclose waits for the script and returns its status; 0 means it ended normally with exit code
  // 0.
  ASSERT_EQ(pclose(pipe), 0);

  std::vector<ItemSet> items;
  // Built directly because the test also needs the item sets, where items[s] belongs to state s.
  const ParseTable table = lr0::BuildTable(BuildGrammar(), &items);
  int both = 0;
  int two_complete = 0;
  for (size_t s = 0; s < table.states.size(); ++s) {
    int complete = 0;
    for (const LRItem& item : items[s]) {
      // An item is complete when its dot stands behind the last symbol, that is, when dot equals
      // the length of its alternative.
      complete += item.dot == static_cast<int32_t>(
                                  BuildGrammar().alternatives[item.nonterminal][item.alternative].size());
    }
    // Adds one per state, not per item: a state with three complete items still counts once.
    two_complete += complete > 1;
    // Counts states that can both reduce and shift, such as the one after a name that begins a
    // statement.
    both += table.states[s].reduction_alternative >= 0 && !table.states[s].terminal_transitions.empty();
  }
  char ours[128];
  // Must match the script's line character for character, including the newline that fgets keeps.
  snprintf(ours, sizeof ours, "states=%zu shift_reduce=%d reduce_reduce=%d\n", table.states.size(), both,
           two_complete);
  EXPECT_EQ(std::string(line), ours);
  // The fixed numbers catch a grammar change that alters both constructions alike and so passes
  // the comparison above.
  EXPECT_EQ(table.states.size(), 126u);
  EXPECT_EQ(both, 25);
  EXPECT_EQ(two_complete, 0);
}

TEST(ParseTables, StateZeroStartsAStatement) {
  const ParseTable& table = BuildParseTables();
  const ParseState& s0 = table.states[0];
  EXPECT_EQ(Shifts(s0), (std::set<std::string>{"id", "num", "if", "for", "indi"}));
  EXPECT_EQ(Gotos(s0),
            (std::set<int32_t>{kStatementList, kStatement, kDomainPrefix, kCallStatement, kIfStatement,
                               kForLoop, kIndicatorDefinition, kIndicatorHeader}));
  // With no reduction in state 0, a parse has to shift a token before anything can be reduced.
  EXPECT_EQ(s0.reduction_nonterminal, kNoReduction);
  EXPECT_EQ(s0.reduction_alternative, -1);
  // Transitions are kept in symbol order.
  for (size_t i = 1; i < s0.terminal_transitions.size(); ++i) {
    // The order is strict, so two equal neighbours fail too: no terminal may appear twice.
    EXPECT_TRUE(SymbolLess()(s0.terminal_transitions[i - 1], s0.terminal_transitions[i]));
  }
}

TEST(ParseTables, StatesTheParserLeansOn) {
  const ParseTable& table = BuildParseTables();
  // After a name that begins a statement: reduce to a bare call, or shift
  // on to an assignment, a domain, parentheses or an argument list.
  const ParseState& name = table.states[After(table, {{TokenKind::Identifier, u""}})];
  EXPECT_EQ(name.reduction_nonterminal, kCallStatement);
  EXPECT_EQ(name.reduction_alternative, 0);
  EXPECT_EQ(Shifts(name), (std::set<std::string>{":=", "::", "(", "id", "num", "str", "-", "null"}));
  // A ";" cannot be shifted here, so "print;" first needs the reduction to a bare call.
  EXPECT_EQ(table.Shift(After(table, {{TokenKind::Identifier, u""}}), TokenKind::Operator, u";"), -1);

  // After "if" Expression "then" Block: reduce 20.0 unless "else" comes.
  const int32_t if_state = After(table, {{TokenKind::Keyword, u"if"}});
  // Goto stands in for a whole parsed expression: it leads to the state after its reduction,
  // without replaying its tokens.
  const int32_t then_state = table.Shift(table.Goto(if_state, kExpression), TokenKind::Keyword, u"then");
  const ParseState& block = table.states[table.Goto(then_state, kBlock)];
  EXPECT_EQ(block.reduction_nonterminal, kIfStatement);
  EXPECT_EQ(block.reduction_alternative, 0);
  // Shifting "else" here instead of reducing is what binds it to the nearest if.
  EXPECT_EQ(Shifts(block), (std::set<std::string>{"else"}));

  // After "indi" and a name: only the reduction 26.0.
  const ParseState& header =
      table.states[After(table, {{TokenKind::Keyword, u"indi"}, {TokenKind::Identifier, u""}})];
  EXPECT_EQ(header.reduction_nonterminal, kIndicatorHeader);
  EXPECT_TRUE(header.terminal_transitions.empty());
  EXPECT_TRUE(header.nonterminal_gotos.empty());
}

TEST(ParseTables, ASecondBuildChangesNothing) {
  const ParseTable& first = BuildParseTables();
  EXPECT_EQ(&first, &BuildParseTables());
  const ParseTable again = lr0::BuildTable(BuildGrammar());
  // Stops the test on a mismatch, since the loop indexes both tables by the first one's size.
  ASSERT_EQ(again.states.size(), first.states.size());
  for (size_t s = 0; s < first.states.size(); ++s) {
    const ParseState& a = first.states[s];
    const ParseState& b = again.states[s];
    ASSERT_EQ(a.terminal_transitions.size(), b.terminal_transitions.size()) << s;
    for (size_t i = 0; i < a.terminal_transitions.size(); ++i) {
      EXPECT_EQ(TerminalName(a.terminal_transitions[i]), TerminalName(b.terminal_transitions[i]));
      EXPECT_EQ(a.terminal_transitions[i].nonterminal, b.terminal_transitions[i].nonterminal);
    }
    EXPECT_EQ(a.nonterminal_gotos, b.nonterminal_gotos) << s;
    EXPECT_EQ(a.reduction_nonterminal, b.reduction_nonterminal) << s;
    EXPECT_EQ(a.reduction_alternative, b.reduction_alternative) << s;
    // These rows hold target states, so equality also demands the same state numbers, not just
    // states of the same shape.
    EXPECT_EQ(first.shift[s], again.shift[s]) << s;
    EXPECT_EQ(first.gotos[s], again.gotos[s]) << s;
  }
}

TEST(ParseTables, ClosuresOfNonterminals) {
  const Grammar& g = BuildGrammar();
  const std::vector<ItemSet> closures = lr0::BuildNonterminalClosures(g);
  // Block reaches every statement start through Statement.
  std::set<int32_t> reached;
  for (const LRItem& item : closures[kBlock]) {
    EXPECT_EQ(item.dot, 0);
    reached.insert(item.nonterminal);
  }
  EXPECT_EQ(reached, (std::set<int32_t>{kStatement, kDomainPrefix, kCallStatement, kIfStatement, kForLoop,
                                        kIndicatorDefinition, kIndicatorHeader, kBlock}));
  // Expression reaches down to Primary and the literals, not to arguments.
  EXPECT_TRUE(closures[kExpression].count({kIntegerLiteral, 1, 0}));
  EXPECT_FALSE(closures[kExpression].count({kParenArguments, 0, 0}));
  // Items read nonterminal, alternative, dot. Alternative 0 is complete at dot 1 and is chosen;
  // alternative 6 is longer, so on its own, below, it gives no reduction.
  EXPECT_EQ(lr0::FindReduction(g, {{kPrimary, 0, 1}, {kPrimary, 6, 1}}), std::make_pair(kPrimary + 0, 0));
  EXPECT_EQ(lr0::FindReduction(g, {{kPrimary, 6, 1}}), std::make_pair(kNoReduction, -1));
}

}  // namespace
}  // namespace qor_script_v1_test
