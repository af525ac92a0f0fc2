// What LuaJIT takes in one chunk: the generated script is checked against its
// limits before a translation reports success, so that no accepted formula
// gives a script that does not load.
#pragma once

#include <string>

namespace exprfront {

// True when `script` stays within LuaJIT's limits for one function: at most
// 65536 string and 65536 number constants, about 200 syntax levels and 250
// register slots. The measures are taken from the text as the code writer
// writes it and err on the large side, so a script near a limit is refused.
bool ScriptFitsLuaJit(const std::string& script);

}  // namespace exprfront
