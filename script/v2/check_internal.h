// The semantic check of one parsed module of the second script language.
// Errors, each appended to diagnostics where it was found:
//   a function defined twice, or named as a built-in; a parameter twice;
//   a call of a built-in or of the module's own function with the wrong
//   number of arguments; calls of one outside function with different
//   numbers of arguments; "break" outside a loop; a name read (or a cell
//   of it written) before any assignment to it in its function, in the
//   order of the text (parameters are assigned on entry).
// Calls of functions the module does not define are collected for linking.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/v2/code_internal.h"
#include "script/v2/diagnostic_internal.h"
#include "script/v2/syntax_internal.h"

namespace qor_script_v2 {

struct Analysis {
  std::unordered_map<std::string, int32_t> functions;  // to the index among the module's
  std::vector<ExternRef> externs;
  std::unordered_map<std::string, int32_t> extern_index;
};

// True when the module has no error.
bool Check(const ModuleSyntax& module, Analysis* analysis, Diagnostics* diagnostics);

}  // namespace qor_script_v2
