// The test driver of the formula runtime: it plays the calculation centre's
// order over one environment of the real libqor_formula.so. It translates a
// formula against FormulaAPIQuery, runs the registration pass (look-back
// reset, code run once, descriptions handed over, time axis loaded, flag
// cleared), then calculation passes over every object followed by
// DataUpdate, with Lua's collector after each pass. Scripts run in a state
// that opens only base, string, math, table, bit, jit and ffi; MAX_CYCLE is
// kept at the time axis' length (0 while nothing is loaded), the count every
// reader's block has; the state runs the formula prelude first
// (formula/runtime/lua_prelude.h), as the engine's runner does. It is not the
// calculation centre.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/exprfront.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/formula_manager.h"
#include "formula/runtime/lua_prelude.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace qor_formula_test {

class Reports : public exprfront::IErrorOutput {
 public:
  void OnError(const char* text, int, int, int) override { all += std::string(text) + "\n"; }
  std::string all;
};

struct Translation {
  bool ok = false;
  std::string script;
  Reports reports;
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
};

inline Translation Translate(const std::string& formula, std::vector<std::string> params = {}) {
  Translation t;
  qor_formula::FormulaAPIQuery query;
  exprfront::Driver driver(&query, t.used, t.outputs, t.draws, &t.reports, false, false);
  exprfront::Code code;
  t.ok = driver.ParseText(formula.c_str(), code, params);
  t.script = code.GetDestCode();
  return t;
}

// require() of the sandbox: only the libraries the state opened.
inline int SandboxRequire(lua_State* state) {
  const char* name = luaL_checkstring(state, 1);
  lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(state, -1, name);
  if (lua_isnil(state, -1)) return luaL_error(state, "module '%s' not found", name);
  return 1;
}

inline lua_State* NewSandbox() {
  lua_State* state = luaL_newstate();
  const luaL_Reg libraries[] = {{"", luaopen_base},
                                {LUA_STRLIBNAME, luaopen_string},
                                {LUA_MATHLIBNAME, luaopen_math},
                                {LUA_TABLIBNAME, luaopen_table},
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
  if (luaL_loadbuffer(state, qor_formula::kLuaPrelude, qor_formula::kLuaPreludeBytes, "=prelude") == 0)
    lua_pcall(state, 0, 0, 0);
  return state;
}

class FormulaTestDriver {
 public:
  FormulaTestDriver() : env(qor_formula::Environment::NewInstace()), state(NewSandbox()) {}
  ~FormulaTestDriver() {
    lua_close(state);
    env->Release();
  }
  FormulaTestDriver(const FormulaTestDriver&) = delete;
  FormulaTestDriver& operator=(const FormulaTestDriver&) = delete;

  // The configuration step; parameters as (name, value, low, high).
  void Configure(const std::vector<std::string>& objects, const std::string& name,
                 const std::string& script, RUN_TYPE run_type = kRunTypeFormula,
                 const std::vector<std::pair<std::string, float>>& params = {}) {
    env->AddObserver(0, nullptr);
    env->SetMarket("999999");
    env->SetPeriod(kPeriodDay);
    env->SetCycle(-1, -1);
    env->SetObjects(objects);
    env->SetName(name);
    env->SetScriptText(script);
    env->SetCurIndiname(name);
    env->SetRunType(run_type);
    for (const auto& param : params) env->SetParam(param.first, param.second, -1e9f, 1e9f, 1);
    param_names.clear();
    for (const auto& param : params) param_names.push_back(param.first);
  }

  // A request: its task id, and the chart object for the first task.
  void Request(uint32_t task, IQorObject* chart) {
    env->SetTask(task);
    if (env->IsFirstTask()) env->AddObj(task, chart);
  }

  // The registration pass, then the time axis. Empty on success, else the
  // Lua error.
  std::string Register(const Translation* translation, const std::vector<int32_t>& times) {
    env->dp_offset = 0;
    env->ResetCurrentObject();
    env->NextObject();
    std::string error = Run();
    if (translation) {
      env->SetOutputInfo(translation->outputs);
      env->SetDrawInfo(translation->draws);
    }
    env->cycle_times = times;
    env->first_run = false;
    return error;
  }

  // One calculation pass over every object, each with its time axis
  // refreshed from the cached bar times, then DataUpdate.
  std::string Calculate() {
    std::string errors;
    env->run_begin_tick = 0;
    env->ResetCurrentObject();
    while (env->NextObject()) {
      env->SetHistTime();
      errors += Run();
    }
    env->DataUpdate(env->GetUpdatePos(), false);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return errors;
  }

  qor_formula::Environment* const env;
  lua_State* const state;
  std::vector<std::string> param_names;

 private:
  std::string Run() {
    lua_pushlightuserdata(state, env);
    lua_setglobal(state, "__QOR_FENV");
    lua_pushinteger(state, env->GetCycleSize());
    lua_setglobal(state, "MAX_CYCLE");
    const auto& params = env->GetParams();
    for (size_t i = 0; i < params.size(); ++i) {
      lua_pushnumber(state, params[i].second->data[0]);
      lua_setglobal(state, params[i].first.c_str());
    }
    const std::string& script = env->GetScriptText();
    if (luaL_loadbuffer(state, script.data(), script.size(), "formula") != 0 ||
        lua_pcall(state, 0, 0, 0) != 0) {
      const char* message = lua_tostring(state, -1);
      std::string error = message ? message : "unknown Lua error";
      lua_pop(state, 1);
      return error + "\n";
    }
    return std::string();
  }
};

}  // namespace qor_formula_test
