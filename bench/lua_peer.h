// A Lua state of Lua 5.4 (Debian's liblua5.4) or of LuaJIT with its compiler
// off (luaJIT_setmode: the interpreter alone), the peers of the script
// languages' benchmarks. Both libraries define the same C names, so each is
// opened with dlopen into a namespace of its own (RTLD_LOCAL |
// RTLD_DEEPBIND) and called through the few entry points it needs.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace bench_lua {

class Lua {
 public:
  // chunk runs once when the state is made (it defines the functions).
  Lua(bool luajit, const char* chunk) : luajit_(luajit) {
    lib_ =
        dlopen(luajit ? "libluajit-5.1.so.2" : "liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib_) return;
    auto newstate = reinterpret_cast<void* (*)()>(dlsym(lib_, "luaL_newstate"));
    auto openlibs = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "luaL_openlibs"));
    auto loadstring = reinterpret_cast<int (*)(void*, const char*)>(dlsym(lib_, "luaL_loadstring"));
    pushinteger_ = reinterpret_cast<void (*)(void*, int64_t)>(dlsym(lib_, "lua_pushinteger"));
    settop_ = reinterpret_cast<void (*)(void*, int)>(dlsym(lib_, "lua_settop"));
    if (luajit) {
      pcall51_ = reinterpret_cast<int (*)(void*, int, int, int)>(dlsym(lib_, "lua_pcall"));
      getfield_ = reinterpret_cast<void (*)(void*, int, const char*)>(dlsym(lib_, "lua_getfield"));
      tointeger51_ = reinterpret_cast<int64_t (*)(void*, int)>(dlsym(lib_, "lua_tointeger"));
    } else {
      pcallk_ =
          reinterpret_cast<int (*)(void*, int, int, int, intptr_t, void*)>(dlsym(lib_, "lua_pcallk"));
      getglobal_ = reinterpret_cast<int (*)(void*, const char*)>(dlsym(lib_, "lua_getglobal"));
      tointegerx_ = reinterpret_cast<int64_t (*)(void*, int, int*)>(dlsym(lib_, "lua_tointegerx"));
    }
    L_ = newstate();
    openlibs(L_);
    if (luajit) {
      // The interpreter alone: LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF.
      auto setmode = reinterpret_cast<int (*)(void*, int, int)>(dlsym(lib_, "luaJIT_setmode"));
      setmode(L_, 0, 0);
    }
    if (loadstring(L_, chunk) != 0 || PCall(0, 0) != 0) L_ = nullptr;
  }
  bool ok() const { return L_ != nullptr; }

  int64_t Call(const char* function, int64_t n) {
    if (luajit_) {
      getfield_(L_, -10002, function);  // LUA_GLOBALSINDEX
    } else {
      getglobal_(L_, function);
    }
    pushinteger_(L_, n);
    if (PCall(1, 1) != 0) std::abort();
    const int64_t r = luajit_ ? tointeger51_(L_, -1) : tointegerx_(L_, -1, nullptr);
    settop_(L_, 0);
    return r;
  }

 private:
  int PCall(int args, int results) {
    return luajit_ ? pcall51_(L_, args, results, 0) : pcallk_(L_, args, results, 0, 0, nullptr);
  }

  bool luajit_;
  void* lib_ = nullptr;
  void* L_ = nullptr;
  void (*pushinteger_)(void*, int64_t) = nullptr;
  void (*settop_)(void*, int) = nullptr;
  int (*pcall51_)(void*, int, int, int) = nullptr;
  void (*getfield_)(void*, int, const char*) = nullptr;
  int64_t (*tointeger51_)(void*, int) = nullptr;
  int (*pcallk_)(void*, int, int, int, intptr_t, void*) = nullptr;
  int (*getglobal_)(void*, const char*) = nullptr;
  int64_t (*tointegerx_)(void*, int, int*) = nullptr;
};

}  // namespace bench_lua
