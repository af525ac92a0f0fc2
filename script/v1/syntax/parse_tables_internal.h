// The LR(0) state table of the first script language's grammar.
//
// BuildParseTables() builds the grammar and the states once per process
// (std::call_once: a second call, or a call racing with another, returns
// when the table is complete and changes nothing); the calculation centre
// calls it while it starts, and the parser calls it too, so that no parse
// can ever see a missing table. Afterwards the table is read-only and read
// by any number of parses on any threads without a lock. It lives until the
// process ends. A failed allocation throws std::bad_alloc and leaves no
// table behind (a later call builds it again).
//
// Construction: per-nonterminal closures, then item sets discovered from
// Closure({(0, 0, 0)}); the pending set taken next is always the smallest in
// item-set order, so state numbers follow that order of discovery. There are
// no look-ahead sets: a state shifts a token it has a transition for, and
// otherwise reduces by its one reduction (the first complete item in item
// order). The table has no state with two complete items; the states with
// both a reduction and transitions settle the overlap by shifting.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "script/v1/syntax/grammar_internal.h"

namespace qor_script_v1 {

struct LRItem {
  int32_t nonterminal;
  int32_t alternative;
  int32_t dot;

  bool operator<(const LRItem& o) const {
    if (nonterminal != o.nonterminal) return nonterminal < o.nonterminal;
    if (alternative != o.alternative) return alternative < o.alternative;
    return dot < o.dot;
  }
  bool operator==(const LRItem& o) const {
    return nonterminal == o.nonterminal && alternative == o.alternative && dot == o.dot;
  }
};

// Ordered sets, compared lexicographically (a proper prefix first).
using ItemSet = std::set<LRItem>;
using SymbolSet = std::set<GrammarSymbol, SymbolLess>;

struct ParseState {
  // In SymbolLess order; each carries its target state in .nonterminal.
  std::vector<GrammarSymbol> terminal_transitions;
  std::map<int32_t, int32_t> nonterminal_gotos;
  int32_t reduction_nonterminal = kNoReduction;
  int32_t reduction_alternative = -1;
};

struct ParseTable {
  std::vector<ParseState> states;
  // The same transitions, dense: shift[state][TerminalIndex] and
  // gotos[state][nonterminal], -1 where there is none.
  std::vector<std::array<int16_t, kTerminalCount>> shift;
  std::vector<std::array<int16_t, kNonterminalCount>> gotos;

  // The target of a token in a state, or -1 (also for a state of -1).
  int32_t Shift(int32_t state, TokenKind kind, std::u16string_view text) const {
    if (state < 0) return -1;
    const int terminal = TerminalIndex(kind, text);
    return terminal < 0 ? -1 : shift[state][terminal];
  }
  int32_t ShiftIndex(int32_t state, int terminal) const {
    return state < 0 || terminal < 0 ? -1 : shift[state][terminal];
  }
  int32_t Goto(int32_t state, int32_t nonterminal) const {
    return state < 0 ? -1 : gotos[state][nonterminal];
  }
  const ParseState* State(int32_t state) const { return state < 0 ? nullptr : &states[state]; }
};

// The process's table, built on the first call.
const ParseTable& BuildParseTables();

// The steps of the construction, for the table's own tests.
namespace lr0 {

// closure[n]: every item (k, a, 0) reachable from n through leading
// nonterminals, n's own included.
std::vector<ItemSet> BuildNonterminalClosures(const Grammar& grammar);
ItemSet Closure(const Grammar& grammar, const std::vector<ItemSet>& closures, const ItemSet& items);
SymbolSet NextSymbols(const Grammar& grammar, const ItemSet& items);
ItemSet Goto(const Grammar& grammar, const ItemSet& items, const GrammarSymbol& symbol);
// (nonterminal, alternative) of the first complete item, or (27, -1).
std::pair<int32_t, int32_t> FindReduction(const Grammar& grammar, const ItemSet& items);
// A complete table of grammar, built afresh; item_sets (when given)
// receives each state's item set.
ParseTable BuildTable(const Grammar& grammar, std::vector<ItemSet>* item_sets = nullptr);

}  // namespace lr0

}  // namespace qor_script_v1
