/*
 * Finds and declares symbols by name, through an index that each look-up first extends with the
 * records pushed since the last one.
 */
#include "exprfront/symbol_table_internal.h"

namespace exprfront {

SemValue* SymbolTable::FindSymbol(const std::string& name) {
  // emplace keeps an existing entry, so the first of several records with one name wins.
  for (; indexed < symbolPool.Used(); ++indexed) index.emplace(symbolPool.At(indexed)->text, indexed);
  auto found = index.find(name);
  return found == index.end() ? nullptr : symbolPool.At(found->second);
}

bool SymbolTable::DeclareSymbol(const std::string& name, uint16_t flags) {
  if (SemValue* symbol = FindSymbol(name))
    symbol->flags = flags;
  else
    symbolPool.Push(name, flags);
  return true;
}

bool SymbolTable::IsStringSymbol(const std::string& name) {
  const SemValue* symbol = FindSymbol(name);
  return symbol && (symbol->flags & kFlagString);
}

}  // namespace exprfront
