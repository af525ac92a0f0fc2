#include "exprfront/symbol_table.h"

namespace exprfront {

SemValue* SymbolTable::FindSymbol(const std::string& name) {
  for (size_t i = 0; i < symbolPool.Used(); ++i) {
    SemValue* symbol = symbolPool.At(i);
    if (symbol->text == name) return symbol;
  }
  return nullptr;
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
