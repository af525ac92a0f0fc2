// The globals one run of a loaded chunk sees. Generated code reads its
// parameters as _G[name] and its environment and cycle as __QOR_FENV and
// MAX_CYCLE: they are set in the state's global table before the run and
// what they replaced is put back after it, so another environment's run sees
// none of this one's, and a parameter named as a library leaves the library
// in place. What the chunk assigns goes into a table of the run that reads
// through to the globals, collectable once the run is over.
//
// Stack contract: Set expects the chunk at slot 1 and nothing above it; it
// keeps the replaced globals in a table at slot 2 and pushes the chunk, with
// the run's table as its environment, ready for lua_pcall(s, 0, 0, 0).
// Restore, after the call (an error message may still be on top), gives the
// chunk at slot 1 the global table back and the globals their old values,
// leaving the stack as it found it.
#pragma once

#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula_v2 {

// A registry reference to the metatable of every run's table (its __index
// the global table), made once per state.
inline int MakeRunGlobalsMeta(lua_State* s) {
  lua_newtable(s);
  lua_pushvalue(s, LUA_GLOBALSINDEX);
  lua_setfield(s, -2, "__index");
  return luaL_ref(s, LUA_REGISTRYINDEX);
}

class RunGlobals {
 public:
  void Set(lua_State* s, qor_formula::Environment* env, int max_cycle, int meta_ref) {
    // The parameters first, so that a parameter of either other name cannot
    // hide the two others.
    lua_newtable(s);
    const auto& params = env->GetParams();
    names_.clear();
    for (const auto& param : params) names_.push_back(param.first.c_str());
    names_.push_back("__QOR_FENV");
    names_.push_back("MAX_CYCLE");
    for (const char* name : names_) {
      lua_getglobal(s, name);
      lua_setfield(s, 2, name);
    }
    for (const auto& param : params) {
      lua_pushnumber(s, qor_formula::GetMemValue(param.second, 0));
      lua_setglobal(s, param.first.c_str());
    }
    lua_pushlightuserdata(s, env);
    lua_setglobal(s, "__QOR_FENV");
    lua_pushinteger(s, max_cycle);
    lua_setglobal(s, "MAX_CYCLE");
    lua_pushvalue(s, 1);
    lua_newtable(s);
    lua_rawgeti(s, LUA_REGISTRYINDEX, meta_ref);
    lua_setmetatable(s, -2);
    lua_setfenv(s, -2);
  }

  void Restore(lua_State* s) {
    // The kept chunk lets go of this run's table (and the blocks it holds).
    lua_pushvalue(s, LUA_GLOBALSINDEX);
    lua_setfenv(s, 1);
    for (const char* name : names_) {
      lua_getfield(s, 2, name);
      lua_setglobal(s, name);
    }
  }

 private:
  std::vector<const char*> names_;  // keys of the environment's parameters
};

}  // namespace qor_formula_v2
