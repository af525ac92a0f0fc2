#include "script/formula_engine/formula_runner_internal.h"

#include <memory>
#include <vector>

#include "formula/runtime/lua_prelude.h"
#include "script/formula_engine/run_globals_internal.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

namespace qor_formula_v2 {

namespace {

// VM instructions between two looks at the cancel flag.
constexpr int kHookInstructions = 1000;

thread_local const qor_calculate::CancelFlag* t_cancel = nullptr;

void CancelHook(lua_State* state, lua_Debug*) {
  if (t_cancel && t_cancel->IsCancelled()) luaL_error(state, "Cancel execute");
}

// Sets the environment's cancel cell, which translated code looks at, when
// the task is cancelled during the run.
class CellLink final : public qor_calculate::CancelHook {
 public:
  CellLink(qor_calculate::CancelFlag& flag, qor_formula::Environment& env) : flag_(flag), env_(env) {
    env_.SetCancelled(false);
    flag_.Attach(this);
  }
  ~CellLink() { flag_.Detach(this); }
  CellLink(const CellLink&) = delete;
  CellLink& operator=(const CellLink&) = delete;
  void OnCancel() override { env_.SetCancelled(true); }

 private:
  qor_calculate::CancelFlag& flag_;
  qor_formula::Environment& env_;
};

// Chunks loaded once per state and kept (a registry table from bytecode to
// function), so that a formula run again runs the code LuaJIT compiled for
// it before; beyond this many, or this many bytes of bytecode, the table
// starts again, with the compiled code.
constexpr int kKeptChunks = 64;
constexpr size_t kKeptBytes = 4 << 20;

// require() of the sandbox: only the libraries the state opened.
int SandboxRequire(lua_State* state) {
  const char* name = luaL_checkstring(state, 1);
  lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(state, -1, name);
  if (lua_isnil(state, -1)) return luaL_error(state, "module '%s' not found", name);
  return 1;
}

lua_State* NewSandbox() {
  lua_State* state = luaL_newstate();
  if (!state) return nullptr;
  const luaL_Reg libraries[] = {{"", luaopen_base},
                                {LUA_TABLIBNAME, luaopen_table},
                                {LUA_STRLIBNAME, luaopen_string},
                                {LUA_MATHLIBNAME, luaopen_math},
                                {LUA_BITLIBNAME, luaopen_bit},
                                {LUA_JITLIBNAME, luaopen_jit},
                                {LUA_FFILIBNAME, luaopen_ffi}};
  for (const luaL_Reg& library : libraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
  lua_pushcfunction(state, &SandboxRequire);
  lua_setglobal(state, "require");
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  if (luaL_loadbuffer(state, qor_formula::kLuaPrelude, qor_formula::kLuaPreludeBytes, "=prelude") != 0 ||
      lua_pcall(state, 0, 0, 0) != 0)
    lua_settop(state, 0);
  return state;
}

}  // namespace

FormulaRunner& FormulaRunner::ForThisThread() {
  thread_local std::unique_ptr<FormulaRunner> runner(new FormulaRunner);
  return *runner;
}

FormulaRunner::FormulaRunner() : state_(NewSandbox()) {
  if (!state_) return;
  globals_meta_ = MakeRunGlobalsMeta(state_);
  lua_newtable(state_);
  chunks_ = luaL_ref(state_, LUA_REGISTRYINDEX);
}

FormulaRunner::~FormulaRunner() {
  if (state_) lua_close(state_);
}

FormulaRunner::Outcome FormulaRunner::Run(qor_formula::Environment* env, const CompiledFormula& code,
                                          qor_calculate::CancelFlag& cancel, std::string& error) {
  if (!state_) {
    error = "LuaJIT: out of memory";
    return kError;
  }
  if (cancel.IsCancelled()) return kCancelled;
  lua_State* const s = state_;
  lua_settop(s, 0);
  if (!LoadChunk(code, error)) return kError;
  RunGlobals globals;
  globals.Set(s, env, env->GetCycleSize(), globals_meta_);

  int status;
  if (code.run_type == kRunTypeLua) {
    // A script of its own may loop anywhere: interpreted, with the hook.
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    t_cancel = &cancel;
    lua_sethook(s, &CancelHook, LUA_MASKCOUNT, kHookInstructions);
    status = lua_pcall(s, 0, 0, 0);
    lua_sethook(s, nullptr, 0, 0);
    t_cancel = nullptr;
  } else {
    // Translated code: every loop it has looks at the cancel cell.
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    CellLink link(cancel, *env);
    status = lua_pcall(s, 0, 0, 0);
  }
  Outcome outcome = kDone;
  if (status != 0) {
    if (cancel.IsCancelled()) {
      outcome = kCancelled;
    } else {
      const char* message = lua_tostring(s, -1);
      error = message ? message : "LuaJIT: an error without a message";
      outcome = kError;
    }
  }
  globals.Restore(s);
  lua_settop(s, 0);
  return outcome;
}

bool FormulaRunner::LoadChunk(const CompiledFormula& code, std::string& error) {
  lua_State* const s = state_;
  lua_rawgeti(s, LUA_REGISTRYINDEX, chunks_);
  lua_pushlstring(s, code.bytecode.data(), code.bytecode.size());
  lua_rawget(s, -2);
  if (lua_isfunction(s, -1)) {
    lua_remove(s, -2);
    return true;
  }
  lua_pop(s, 1);
  if (luaL_loadbuffer(s, code.bytecode.data(), code.bytecode.size(), "=formula") != 0) {
    const char* message = lua_tostring(s, -1);
    error = message ? message : "LuaJIT: the chunk does not load";
    lua_settop(s, 0);
    return false;
  }
  kept_bytes_ += code.bytecode.size();
  if (++kept_chunks_ > kKeptChunks || kept_bytes_ > kKeptBytes) {
    // The kept chunks and the code compiled for them go.
    lua_newtable(s);
    lua_rawseti(s, LUA_REGISTRYINDEX, chunks_);
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    kept_chunks_ = 1;
    kept_bytes_ = code.bytecode.size();
    lua_remove(s, -2);
    lua_rawgeti(s, LUA_REGISTRYINDEX, chunks_);
    lua_insert(s, -2);
  }
  lua_pushlstring(s, code.bytecode.data(), code.bytecode.size());
  lua_pushvalue(s, -2);
  lua_rawset(s, -4);
  lua_remove(s, -2);
  return true;
}

void FormulaRunner::Collect() {
  if (state_) lua_gc(state_, LUA_GCCOLLECT, 0);
}

}  // namespace qor_formula_v2
