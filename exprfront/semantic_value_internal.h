// The one word of value that every grammar symbol carries: the parser's value
// type, filled by the scanner for tokens and by the rules for nonterminals.
#pragma once

#include <cstdint>

#include "exprfront/runtime_records.h"

namespace exprfront {

// An index into the token pool for numbers, texts, names and modifier words
// (into the value pool for nonterminals); the catalogue record for function
// names.
struct SemanticValue {
  int32_t index = 0;
  const APIInfo* api = nullptr;
};

}  // namespace exprfront
