// A Lua state whose run(env) calls one built-in as generated code does: a
// result block per call (freed by the collector) and the built-in's block
// arguments X (and Y) of `count` slots, filled once by the Lua text `fill`,
// then a scalar period N. For the built-ins' benchmarks.
#pragma once

#include <cstdlib>
#include <string>

#include "formula/runtime/environment.h"
#include "formula/tests/formula_test_driver.h"

namespace qor_bench {

class FfiCall {
 public:
  // name(env, -1, result, X[, Y], N) with `series` (1 or 2) block arguments.
  FfiCall(const char* name, int series, int count, int period, const std::string& fill)
      : state_(qor_formula_test::NewSandbox()) {
    env_->first_run = false;
    const bool two = series == 2;
    const std::string blocks = two ? "const MemBlock *x, const MemBlock *y" : "const MemBlock *x";
    const std::string script =
        "local ffi = require('ffi')\n"
        "ffi.cdef[[\n"
        "typedef struct { int type; int count; double data[1]; } MemBlock;\n"
        "MemBlock* AllocMem(int count);\n"
        "MemBlock* AllocMemWithInit(int count, double value);\n"
        "void FreeMem(MemBlock *ptr);\n"
        "MemBlock* " +
        std::string(name) + "(void *env, int current, MemBlock *input, " + blocks +
        ", const MemBlock *cycle);\n"
        "]]\n"
        "local q = ffi.load('qor_formula')\n"
        "local x = ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)\n"
        "local y = ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)\n"
        "X, Y = x, y\n"
        "local n = ffi.gc(q.AllocMemWithInit(-1, " +
        std::to_string(period) +
        "), q.FreeMem)\n"
        "function run(env)\n"
        "  local r = ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)\n"
        "  q." +
        name + "(env, -1, r, " + (two ? "x, y" : "x") +
        ", n)\n"
        "  return r.data[MAX_CYCLE - 1]\n"
        "end\n";
    lua_pushinteger(state_, count);
    lua_setglobal(state_, "MAX_CYCLE");
    if (luaL_dostring(state_, script.c_str()) != 0) std::abort();
    if (luaL_dostring(state_, fill.c_str()) != 0) std::abort();
  }
  ~FfiCall() {
    lua_close(state_);
    env_->Release();
  }
  FfiCall(const FfiCall&) = delete;
  FfiCall& operator=(const FfiCall&) = delete;

  double Run() {
    lua_getglobal(state_, "run");
    lua_pushlightuserdata(state_, env_);
    lua_call(state_, 1, 1);
    const double last = lua_tonumber(state_, -1);
    lua_pop(state_, 1);
    lua_gc(state_, LUA_GCCOLLECT, 0);
    return last;
  }

 private:
  qor_formula::Environment* env_ = qor_formula::Environment::NewInstace();
  lua_State* state_;
};

}  // namespace qor_bench
