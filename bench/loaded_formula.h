// A registered formula's script loaded once into its driver's LuaJIT state,
// so that a benchmark measures calculation passes and not the load: each Run
// is one pass over the first object, then Lua's collector (which frees the
// pass's blocks), as the formula engine's runner runs translated code
// (script/formula_engine/formula_runner.cpp): in a state that ran the
// formula prelude, the chunk loaded once and run again with the JIT compiler
// on and no hook (generated loops look at the environment's cancel cell),
// the run's globals set before it and put back after it, and what the chunk
// assigns kept in a table of the run that reads through to the globals.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <luajit.h>
}

#include "formula/tests/formula_test_driver.h"

namespace qor_bench {

class LoadedFormula {
 public:
  // After driver.Register: loads the script. False with the Lua error in
  // error().
  bool Load(qor_formula_test::FormulaTestDriver& driver, const std::string& script, int max_cycle) {
    driver_ = &driver;
    max_cycle_ = max_cycle;
    driver.env->dp_offset = 0;
    lua_State* s = driver.state;
    lua_newtable(s);
    lua_pushvalue(s, LUA_GLOBALSINDEX);
    lua_setfield(s, -2, "__index");
    globals_meta_ = luaL_ref(s, LUA_REGISTRYINDEX);
    if (luaL_loadbuffer(s, script.data(), script.size(), "formula") != 0) return false;
    chunk_ = luaL_ref(s, LUA_REGISTRYINDEX);
    return true;
  }

  // One calculation pass. False with the Lua error in error().
  bool Run() {
    lua_State* s = driver_->state;
    qor_formula::Environment* env = driver_->env;
    env->ResetCurrentObject();
    env->NextObject();
    lua_settop(s, 0);
    lua_rawgeti(s, LUA_REGISTRYINDEX, chunk_);
    // The globals the run sets, and what they replace (slot 2).
    lua_newtable(s);
    const auto& params = env->GetParams();
    std::vector<const char*> names;
    for (const auto& param : params) names.push_back(param.first.c_str());
    names.push_back("__QOR_FENV");
    names.push_back("MAX_CYCLE");
    for (const char* name : names) {
      lua_getglobal(s, name);
      lua_setfield(s, 2, name);
    }
    for (const auto& param : params) {
      lua_pushnumber(s, qor_formula::GetMemValue(param.second, 0));
      lua_setglobal(s, param.first.c_str());
    }
    lua_pushlightuserdata(s, env);
    lua_setglobal(s, "__QOR_FENV");
    lua_pushinteger(s, max_cycle_);
    lua_setglobal(s, "MAX_CYCLE");
    lua_pushvalue(s, 1);
    lua_newtable(s);
    lua_rawgeti(s, LUA_REGISTRYINDEX, globals_meta_);
    lua_setmetatable(s, -2);
    lua_setfenv(s, -2);
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    env->SetCancelled(false);
    const int status = lua_pcall(s, 0, 0, 0);
    lua_pushvalue(s, LUA_GLOBALSINDEX);
    lua_setfenv(s, 1);
    if (status != 0) {
      error_ = lua_tostring(s, -1) ? lua_tostring(s, -1) : "a Lua error without a message";
      lua_pop(s, 1);
    }
    for (const char* name : names) {
      lua_getfield(s, 2, name);
      lua_setglobal(s, name);
    }
    lua_settop(s, 0);
    lua_gc(s, LUA_GCCOLLECT, 0);
    return status == 0;
  }

  const char* error() const {
    return !error_.empty() || !driver_ ? error_.c_str() : lua_tostring(driver_->state, -1);
  }

 private:
  qor_formula_test::FormulaTestDriver* driver_ = nullptr;
  int max_cycle_ = 0;
  int globals_meta_ = LUA_NOREF;
  int chunk_ = LUA_NOREF;
  std::string error_;
};

}  // namespace qor_bench
