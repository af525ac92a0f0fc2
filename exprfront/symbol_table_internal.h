// The symbols of one translation and the pools of its values.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "exprfront/runtime_records.h"
#include "exprfront/sem_value_internal.h"

namespace exprfront {

class SymbolTable {
 public:
  // The first symbol named exactly `name`, or null.
  SemValue* FindSymbol(const std::string& name);
  // Declares `name`, or replaces the flags of the symbol already named so.
  bool DeclareSymbol(const std::string& name, uint16_t flags);
  bool IsStringSymbol(const std::string& name);

  std::set<const APIInfo*> calledApis;  // the built-ins the generated code calls
  SemValuePool symbolPool;              // named symbols; never popped
  SemValuePool valuePool;               // the parser's values
  SemValuePool tokenPool;               // the values of scanned tokens
  int tmpCount = 0;                     // the next generated "tmp" name
  int drawKeyCount = 0;                 // the next drawing key

 private:
  // Names to their first record in symbolPool. Symbols are pushed straight
  // into the pool too, so the index catches up with it on every look-up.
  std::unordered_map<std::string, size_t> index;
  size_t indexed = 0;
};

}  // namespace exprfront
