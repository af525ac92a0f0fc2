// The IR builder of the second script language: a checked parse tree to the
// instruction lists of a Module (code_internal.h). Locals get one slot per
// name in their function, parameters first. Jumps back to a loop's start are
// kLoop, so the runtime checks its cancel flag there.
#pragma once

#include <string>

#include "script/v2/check_internal.h"
#include "script/v2/code_internal.h"
#include "script/v2/syntax_internal.h"

namespace qor_script_v2 {

void Build(const ModuleSyntax& syntax, const Analysis& analysis, const std::string& name, Module* module);

}  // namespace qor_script_v2
