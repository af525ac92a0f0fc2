// A formula written per bar (IF inside a FOR, with MA and COUNT of computed
// values that the loop does not change) against its whole-series twin, both
// translated and run by LuaJIT over 100,000 bars of the stand-in runtime. The
// per-bar form computes its MA and COUNT once before the loop, so it stays a
// small constant factor from the twin instead of growing with the bars.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bar_series.h"
#include "exprfront/exprfront.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

extern "C" exprfront::IAPIQuery* StandinCatalogue();

namespace {

constexpr int kBars = 100000;

const char kPerBar[] =
    "VARIABLE: I=0;\nX:=0;\n"
    "FOR I=1 TO 1 DO IF C>O THEN X:=MA(C-O,5)+COUNT(C>O,10);\n"
    "A:X;";
const char kWholeSeries[] = "A: IF(C>O, MA(C-O,5)+COUNT(C>O,10), 0);";

std::string Script(const char* formula) {
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  exprfront::Driver driver(StandinCatalogue(), used, outputs, draws, nullptr, false, false);
  exprfront::Code code;
  std::vector<std::string> params;
  return driver.ParseText(formula, code, params) ? code.GetDestCode() : std::string();
}

// The stand-in's functions are linked into this program: ffi.load gives them.
bool Run(lua_State* lua, const std::string& script, exprfront_test::StandinEnvironment& env) {
  lua_pushlightuserdata(lua, &env);
  lua_setglobal(lua, "__QOR_FENV");
  lua_pushnumber(lua, kBars);
  lua_setglobal(lua, "MAX_CYCLE");
  if (luaL_loadbuffer(lua, script.data(), script.size(), "formula") != 0) return false;
  if (lua_pcall(lua, 0, 0, 0) != 0) return false;
  lua_gc(lua, LUA_GCCOLLECT, 0);  // frees the run's blocks
  return true;
}

void RunFormula(benchmark::State& state, const char* formula) {
  std::string script = Script(formula);
  if (script.empty()) {
    state.SkipWithError("the formula does not translate");
    return;
  }
  exprfront_test::StandinEnvironment env = exprfront_test::MakeBars(kBars);
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  luaL_dostring(lua, "local ffi = require('ffi'); ffi.load = function() return ffi.C end");
  for (auto _ : state) {
    if (!Run(lua, script, env)) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * kBars);
}

}  // namespace

BENCHMARK_CAPTURE(RunFormula, per_bar, kPerBar)
    ->Name("per_bar_formula/qor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFormula, whole_series, kWholeSeries)
    ->Name("per_bar_formula/whole_series_twin")
    ->Unit(benchmark::kMillisecond);
