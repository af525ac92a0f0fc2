// LuaJIT's own parser, the peer of the first script language's parse and
// compile benchmarks: luaL_loadbuffer of a Lua text into a function, popped
// at once (the collector frees it as it goes), once an iteration, in a state
// of LuaJIT linked into the benchmark. The case is labelled "peer"; the
// caller sets its items.
#pragma once

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

namespace qor_bench {

inline void LoadLuaText(benchmark::State& state, const std::string& text) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  state.SetLabel("peer");
  for (auto _ : state) {
    if (luaL_loadbuffer(L, text.data(), text.size(), "script") != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_settop(L, 0);
  }
  lua_close(L);
}

}  // namespace qor_bench
