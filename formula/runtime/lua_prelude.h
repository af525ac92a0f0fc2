// The Lua text a LuaJIT state that runs generated formula code runs once,
// after opening its libraries (ffi and jit among them) and before any
// formula. The formula engine's runner, the formula tests' driver and the
// benchmarks' states all run it, so that a formula runs alike in each.
//
// - A declaration text given to ffi.cdef is declared once per state: every
//   run repeats its script's declarations, and LuaJIT never frees declared
//   C types.
// - ffi.load gives the namespace it gave before for the same name and mode:
//   every run loads the runtime again, and a new namespace would look up each
//   of its symbols again. A failed load is not kept and raises as before.
// - The two wrappers are never compiled. A pass calls each about once, and a
//   function called once a pass becomes hot at about its hundred and twelfth
//   call: its trace would buy nothing and would grow the process (the first
//   trace maps and touches the state's machine code area) at about the
//   hundredth refresh of a chart. The chunk itself is a vararg function,
//   which LuaJIT never compiles whole, so a formula computed over whole
//   series compiles nothing at all.
#pragma once

#include <cstddef>

namespace qor_formula {

inline constexpr char kLuaPrelude[] = R"(local ffi, jit = require('ffi'), require('jit')
local cdef, declared = ffi.cdef, {}
ffi.cdef = function(text) if not declared[text] then declared[text] = true; cdef(text) end end
local load, loaded = ffi.load, {}
ffi.load = function(name, global)
  local key = type(name) == 'string' and (global and 'G' or 'L') .. name
  local lib = key and loaded[key]
  if not lib then
    local ok, got = pcall(load, name, global)
    if not ok then error(got, 2) end
    lib = got
    if key then loaded[key] = lib end
  end
  return lib
end
jit.off(ffi.cdef)
jit.off(ffi.load)
)";
inline constexpr size_t kLuaPreludeBytes = sizeof kLuaPrelude - 1;

}  // namespace qor_formula
