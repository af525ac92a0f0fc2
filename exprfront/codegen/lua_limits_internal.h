// What LuaJIT takes in one chunk: the generated script is checked against its
// limits before a translation reports success, so that no accepted formula
// gives a script that does not load.
#pragma once

#include <string>

namespace exprfront {

// True when LuaJIT loads `script`: within its limits for one chunk and each
// function in it (65536 string and 65536 number constants, 200 syntax levels,
// 250 register slots, 200 active locals, 65476 variable names, jumps across
// at most 32767 instructions, 2^26 instructions; the upvalue and line limits
// lie beyond what the code writer writes). The measures are taken from the
// text in one pass and err on the large side; only a script that a measure
// puts near a limit is compiled by LuaJIT's parser, whose verdict stands.
bool ScriptFitsLuaJit(const std::string& script);

// What the one pass measures: each at least what LuaJIT counts, for the
// chunk's main function and the functions in it together.
struct ScriptMeasures {
  size_t strings = 0;       // string constants (counted, not told apart)
  size_t numbers = 0;       // number constants (counted, not told apart)
  int levels = 0;           // most syntax levels
  int slots = 0;            // most register slots
  int locals = 0;           // most active locals
  size_t names = 0;         // variable names the chunk declares, and its jumps out of loops
  size_t span = 0;          // the most instructions one jump may cross
  size_t instructions = 0;  // instructions of the chunk
};
ScriptMeasures MeasureScript(const std::string& script);

}  // namespace exprfront
