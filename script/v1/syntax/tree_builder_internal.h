// The tree actions of the first script language's grammar: TreeBuilder runs
// the action of one alternative over the parser's tree stack.
//
// Reduce(n, a) pops one entry per right-hand-side symbol of alternative
// (n, a) from the top of the stack, builds (or passes on) the tree the
// alternative makes from those entries' tokens and trees, and keeps it as
// its result; the parser then pushes the nonterminal's entry with a copy of
// the result. The parser only reduces what the grammar derives, so each
// entry holds the tree its symbol promises (statement lists an Instructions,
// arguments an Arguments, ...); a ParenArguments written "( )" holds none.
//
// One builder serves one parse on one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "script/v1/syntax/parse_tree_internal.h"
#include "script/v1/syntax/token_internal.h"

namespace qor_script_v1 {

// One entry of a parse stack: a token (nonterminal -1, no tree) or a
// nonterminal (token kind 8, empty text) with its tree, and the state.
struct ParseStackEntry {
  Token token;
  int32_t nonterminal = -1;
  std::shared_ptr<ParseTree> tree;
  int32_t state = 0;
};

using ParseStack = std::deque<ParseStackEntry>;

class TreeBuilder {
 public:
  explicit TreeBuilder(ParseStack& stack) : stack_(stack) {}

  // Drops the previous result, pops the alternative's entries and sets the
  // new result (which may be empty: "( )").
  void Reduce(int32_t nonterminal, int32_t alternative);
  const std::shared_ptr<ParseTree>& Result() const { return result_; }

 private:
  std::shared_ptr<ParseTree> result_;
  ParseStack& stack_;
};

}  // namespace qor_script_v1
