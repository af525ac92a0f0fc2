// Arguments of one kind for every parameter of a built-in's record, for the
// tests that call every built-in: kind 0 a price series, 1 a number, 2 a
// computed series, 3 a variable assigned in the loop. `blocks` gives the
// formula text of each kind for block parameters (the bar readers differ
// between test suites).
#pragma once

#include <string>

#include "exprfront/exprfront.h"

namespace qor_formula_test {

inline std::string BuiltinArguments(const exprfront::APIInfo& record, int kind,
                                    const char* const (&blocks)[4]) {
  std::string text;
  for (size_t i = 0; i < record.params.size(); ++i) {
    std::string argument;
    switch (record.params[i].type) {
      case exprfront::kParamText: argument = "'T'"; break;
      case exprfront::kParamInt:
      case exprfront::kParamDouble: argument = kind == 1 ? "2.5" : "3"; break;
      default: argument = blocks[kind]; break;
    }
    text += (i ? ", " : "") + argument;
  }
  return record.params.empty() ? text : "(" + text + ")";
}

}  // namespace qor_formula_test
