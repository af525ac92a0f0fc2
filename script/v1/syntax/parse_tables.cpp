/*
 * Turns the grammar into an LR(0) automaton. The closure of each nonterminal is worked out once;
 * BuildTable then starts from the first item set, follows each symbol that can come after a dot,
 * numbers each new closed item set and notes its transitions and reduction. When no set is left to
 * explore, the transitions are copied into dense arrays. BuildParseTables shares one such table
 * across the process.
 */
#include "script/v1/syntax/parse_tables_internal.h"

#include <memory>
#include <mutex>

namespace qor_script_v1 {
namespace lr0 {

namespace {

const Alternative& AlternativeOf(const Grammar& grammar, const LRItem& item) {
  return grammar.alternatives[item.nonterminal][item.alternative];
}

// The symbol after the dot, or null when the dot is at the end.
const GrammarSymbol* NextSymbol(const Grammar& grammar, const LRItem& item) {
  const Alternative& rhs = AlternativeOf(grammar, item);
  return item.dot < static_cast<int32_t>(rhs.size()) ? &rhs[item.dot] : nullptr;
}

}  // namespace

std::vector<ItemSet> BuildNonterminalClosures(const Grammar& grammar) {
  std::vector<ItemSet> closures(kNonterminalCount);
  for (int32_t n = 0; n < kNonterminalCount; ++n) {
    const int32_t count = static_cast<int32_t>(grammar.alternatives[n].size());
    for (int32_t a = 0; a < count; ++a) closures[n].insert({n, a, 0});
  }
  // Going from the highest number down means that closures[m] is complete for m above n and can be
  // merged as it is. A set at or below n still holds just its own start items, so its leading
  // nonterminals must join the work too. With n at 5, set 12 is complete and set 1 is not.
  for (int32_t n = kNonterminalCount - 1; n >= 0; --n) {
    std::set<int32_t> work{n};
    std::set<int32_t> done;
    while (!work.empty()) {
      const int32_t m = *work.begin();
      if (m <= n) {
        for (const GrammarSymbol& s : NextSymbols(grammar, closures[m])) {
          if (s.IsNonterminal() && !done.count(s.nonterminal)) work.insert(s.nonterminal);
        }
      }
      if (m != n) closures[n].insert(closures[m].begin(), closures[m].end());
      work.erase(m);
      done.insert(m);
    }
  }
  return closures;
}

ItemSet Closure(const Grammar& grammar, const std::vector<ItemSet>& closures, const ItemSet& items) {
  // One pass is enough: each set in closures already contains what its nonterminal can reach, so
  // the added items need no scan of their own.
  ItemSet result = items;
  for (const LRItem& item : items) {
    const GrammarSymbol* next = NextSymbol(grammar, item);
    if (next && next->IsNonterminal()) {
      const ItemSet& more = closures[next->nonterminal];
      result.insert(more.begin(), more.end());
    }
  }
  return result;
}

SymbolSet NextSymbols(const Grammar& grammar, const ItemSet& items) {
  // The set merges equal symbols and puts terminals first, which fixes the order in which
  // BuildTable numbers new states.
  SymbolSet symbols;
  for (const LRItem& item : items) {
    if (const GrammarSymbol* next = NextSymbol(grammar, item)) symbols.insert(*next);
  }
  return symbols;
}

ItemSet Goto(const Grammar& grammar, const ItemSet& items, const GrammarSymbol& symbol) {
  const SymbolLess less;
  ItemSet result;
  for (const LRItem& item : items) {
    const GrammarSymbol* next = NextSymbol(grammar, item);
    // This is the same equality that SymbolSet uses, so a symbol from NextSymbols finds all its
    // items here. The result holds the moved items alone and still has to be closed by the caller.
    if (next && !less(*next, symbol) && !less(symbol, *next)) {
      result.insert({item.nonterminal, item.alternative, item.dot + 1});
    }
  }
  return result;
}

std::pair<int32_t, int32_t> FindReduction(const Grammar& grammar, const ItemSet& items) {
  for (const LRItem& item : items) {
    if (!NextSymbol(grammar, item)) return {item.nonterminal, item.alternative};
  }
  return {kNoReduction, -1};
}

namespace {

// The dense lookups of the finished states.
void FillDense(ParseTable& table) {
  const size_t count = table.states.size();
  table.shift.assign(count, {});
  table.gotos.assign(count, {});
  for (size_t s = 0; s < count; ++s) {
    // assign leaves zeros, and 0 is the number of the start state, so empty cells must be set to
    // -1.
    table.shift[s].fill(-1);
    table.gotos[s].fill(-1);
    for (const GrammarSymbol& t : table.states[s].terminal_transitions) {
      table.shift[s][TerminalIndex(t.kind, t.text)] = static_cast<int16_t>(t.nonterminal);
    }
    for (const auto& [n, target] : table.states[s].nonterminal_gotos) {
      table.gotos[s][n] = static_cast<int16_t>(target);
    }
  }
}

}  // namespace

ParseTable BuildTable(const Grammar& grammar, std::vector<ItemSet>* item_sets) {
  const std::vector<ItemSet> closures = BuildNonterminalClosures(grammar);
  ParseTable table;
  std::map<ItemSet, int32_t> pending;
  std::map<ItemSet, int32_t> done;
  pending.emplace(Closure(grammar, closures, ItemSet{{kScript, 0, 0}}), 0);
  table.states.emplace_back();
  while (!pending.empty()) {
    auto first = pending.begin();
    const ItemSet items = first->first;
    const int32_t s = first->second;
    for (const GrammarSymbol& x : NextSymbols(grammar, items)) {
      ItemSet next = Closure(grammar, closures, Goto(grammar, items, x));
      int32_t t;
      // A state stays in pending until its transitions are done, so a set that leads back to
      // itself is found there and keeps its number.
      if (auto found = done.find(next); found != done.end()) {
        t = found->second;
      } else if (auto waiting = pending.find(next); waiting != pending.end()) {
        t = waiting->second;
      } else {
        t = static_cast<int32_t>(table.states.size());
        // Growing the vector can move the states, which is why they are reached by index and not
        // through a kept reference.
        table.states.emplace_back();
        pending.emplace(std::move(next), t);
      }
      if (x.IsNonterminal()) {
        table.states[s].nonterminal_gotos[x.nonterminal] = t;
      } else {
        GrammarSymbol transition = x;
        transition.nonterminal = t;
        table.states[s].terminal_transitions.push_back(std::move(transition));
      }
    }
    const auto [n, a] = FindReduction(grammar, items);
    table.states[s].reduction_nonterminal = n;
    table.states[s].reduction_alternative = a;
    done.emplace(items, s);
    pending.erase(items);
  }
  if (item_sets) {
    // pending is empty by now, so done holds each state number once and each slot gets its set.
    item_sets->assign(table.states.size(), {});
    for (auto& [items, s] : done) (*item_sets)[s] = items;
  }
  table.states.shrink_to_fit();
  FillDense(table);
  return table;
}

}  // namespace lr0

const ParseTable& BuildParseTables() {
  static std::unique_ptr<const ParseTable> table;
  static std::once_flag once;
  std::call_once(once,
                 [] { table = std::make_unique<const ParseTable>(lr0::BuildTable(BuildGrammar())); });
  return *table;
}

}  // namespace qor_script_v1
