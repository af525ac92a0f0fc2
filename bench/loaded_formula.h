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

extern "C" {
#include <luajit.h>
}

#include "formula/tests/formula_test_driver.h"
#include "script/formula_engine/run_globals_internal.h"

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
    globals_meta_ = qor_formula_v2::MakeRunGlobalsMeta(s);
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
    qor_formula_v2::RunGlobals globals;
    globals.Set(s, env, max_cycle_, globals_meta_);
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    env->SetCancelled(false);
    const int status = lua_pcall(s, 0, 0, 0);
    if (status != 0) {
      error_ = lua_tostring(s, -1) ? lua_tostring(s, -1) : "a Lua error without a message";
      lua_pop(s, 1);
    }
    globals.Restore(s);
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
