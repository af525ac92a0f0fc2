// A registered formula's script loaded once into its driver's LuaJIT state,
// so that a benchmark measures calculation passes and not the load: each Run
// is one pass over the first object, then Lua's collector (which frees the
// pass's blocks), as the formula engine's runner runs translated code: the
// JIT compiler on and no hook (generated loops look at the environment's
// cancel cell), the chunk loaded once and run again, what it assigns going
// into a table of the run that reads through to the globals (so that the
// blocks a pass leaves in its variables are collected after it, not
// replaced in the next).
#pragma once

#include <string>

extern "C" {
#include <luajit.h>
}

#include "formula/tests/formula_test_driver.h"

namespace qor_bench {

class LoadedFormula {
 public:
  // After driver.Register: sets the run's globals and loads the script. False
  // with the Lua error in error().
  bool Load(qor_formula_test::FormulaTestDriver& driver, const std::string& script, int max_cycle) {
    driver_ = &driver;
    driver.env->dp_offset = 0;
    lua_State* s = driver.state;
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    lua_pushlightuserdata(s, driver.env);
    lua_setglobal(s, "__QOR_FENV");
    lua_pushinteger(s, max_cycle);
    lua_setglobal(s, "MAX_CYCLE");
    if (luaL_loadbuffer(s, script.data(), script.size(), "formula") != 0) return false;
    chunk_ = luaL_ref(s, LUA_REGISTRYINDEX);
    lua_newtable(s);
    lua_pushvalue(s, LUA_GLOBALSINDEX);
    lua_setfield(s, -2, "__index");
    globals_meta_ = luaL_ref(s, LUA_REGISTRYINDEX);
    return true;
  }

  // One calculation pass. False with the Lua error in error().
  bool Run() {
    lua_State* s = driver_->state;
    driver_->env->ResetCurrentObject();
    driver_->env->NextObject();
    lua_settop(s, 0);
    lua_rawgeti(s, LUA_REGISTRYINDEX, chunk_);
    lua_pushvalue(s, 1);
    lua_newtable(s);
    lua_rawgeti(s, LUA_REGISTRYINDEX, globals_meta_);
    lua_setmetatable(s, -2);
    lua_setfenv(s, -2);
    const int status = lua_pcall(s, 0, 0, 0);
    lua_pushvalue(s, LUA_GLOBALSINDEX);
    lua_setfenv(s, 1);
    if (status != 0) return false;
    lua_settop(s, 0);
    lua_gc(s, LUA_GCCOLLECT, 0);
    return true;
  }

  const char* error() const { return lua_tostring(driver_->state, -1); }

 private:
  qor_formula_test::FormulaTestDriver* driver_ = nullptr;
  int chunk_ = LUA_NOREF;
  int globals_meta_ = LUA_NOREF;
};

}  // namespace qor_bench
