// The second script language's runtime against Lua, running the same code.
//
// sum_loop: a 10,000,000-step loop summing its counter; fib27: the
// recursive fib(27) (635,621 calls). Each is compiled once; one iteration is
// one run of the function. Peers, in the same run: Lua 5.4 (Debian's
// liblua5.4) and LuaJIT with its compiler off (luaJIT_setmode, the
// interpreter alone), both given the same loop and recursion with local
// variables and a local recursive function (their fastest plain form).
// Floor: the same loop and recursion in C++. Items are loop steps or calls;
// seconds_per_step and seconds_per_call are ours.
//
// Both Lua libraries define the same C names, so each is opened with dlopen
// into a namespace of its own (RTLD_LOCAL | RTLD_DEEPBIND) and called
// through the few entry points it needs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/v2/compile_driver_internal.h"
#include "script/v2/compile_internal.h"
#include "script/v2/program_internal.h"
#include "script/v2/runtime_internal.h"
#include "script/v2/sources_internal.h"

namespace {

constexpr int64_t kSteps = 10000000;
constexpr int kFib = 27;
constexpr int64_t kFibCalls = 635621;  // calls of fib(27)
constexpr int64_t kFibValue = 196418;

const char kScript[] =
    "function sum(n) s = 0; i = 0; while (i < n) { s = s + i; i = i + 1; } return s; end\n"
    "function fib(n) if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); end\n";

const char kLua[] =
    "local function sum(n) local s = 0 local i = 0 while i < n do s = s + i i = i + 1 end return s end\n"
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "bench_sum = sum bench_fib = fib\n";

class Silent : public qor_script::IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char* text, int line, int) override {
    std::fprintf(stderr, "%s @%d\n", text, line);
  }
  void CompileBegin(unsigned, const char*) override {}
  void CompileEnd(unsigned, bool) override {}
  void Print(unsigned, const char*) override {}
  void RunBegin(unsigned) override {}
  void RunEnd(unsigned, bool) override {}
};

// One compiled and linked program of kScript.
struct Ours {
  Silent client;
  qor_script_v2::Sources sources{"/nonexistent/"};
  qor_script_v2::Program program;
  qor_script_v2::RunContext context;
  qor_calculate::CancelFlag cancel;  // checked as a task's would be

  Ours() {
    qor_script_v2::CompileDriver driver(nullptr, &client, 1);
    qor_script_v2::Linker linker(driver, sources);
    qor_calculate::IRCode* code = driver.FromText(kScript, "bench");
    if (!code || !linker.Link(code, &program)) std::abort();
    context.client = &client;
    context.cancel = &cancel;
  }
  int64_t Call(const char* function, int64_t n) {
    qor_value::Value result;
    const qor_script_v2::Target entry{0, program.module(0).Find(function)};
    if (!qor_script_v2::Execute(program, entry, {qor_value::Value(n)}, context, &result)) std::abort();
    return result.Int();
  }
};

Ours& OursInstance() {
  static Ours* ours = new Ours;
  return *ours;
}

// A Lua state of one of the two libraries, through dlsym.
class Lua {
 public:
  explicit Lua(bool luajit) : luajit_(luajit) {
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
    if (loadstring(L_, kLua) != 0 || PCall(0, 0) != 0) L_ = nullptr;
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

Lua& LuaInstance(bool luajit) {
  static Lua* lua54 = new Lua(false);
  static Lua* jit = new Lua(true);
  return luajit ? *jit : *lua54;
}

constexpr int64_t SumOf(int64_t n) { return n * (n - 1) / 2; }

void Finish(benchmark::State& state, int64_t items) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

void SumOurs(benchmark::State& state) {
  Ours& ours = OursInstance();
  for (auto _ : state) {
    if (ours.Call("sum", kSteps) != SumOf(kSteps)) state.SkipWithError("wrong sum");
  }
  Finish(state, kSteps);
  state.counters["seconds_per_step"] =
      benchmark::Counter(static_cast<double>(kSteps),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FibOurs(benchmark::State& state) {
  Ours& ours = OursInstance();
  for (auto _ : state) {
    if (ours.Call("fib", kFib) != kFibValue) state.SkipWithError("wrong fib");
  }
  Finish(state, kFibCalls);
  state.counters["seconds_per_call"] =
      benchmark::Counter(static_cast<double>(kFibCalls),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SumLua(benchmark::State& state, bool luajit) {
  Lua& lua = LuaInstance(luajit);
  if (!lua.ok()) return state.SkipWithError("no Lua library");
  state.SetLabel("peer");
  for (auto _ : state) {
    if (lua.Call("bench_sum", kSteps) != SumOf(kSteps)) state.SkipWithError("wrong sum");
  }
  Finish(state, kSteps);
}

void FibLua(benchmark::State& state, bool luajit) {
  Lua& lua = LuaInstance(luajit);
  if (!lua.ok()) return state.SkipWithError("no Lua library");
  state.SetLabel("peer");
  for (auto _ : state) {
    if (lua.Call("bench_fib", kFib) != kFibValue) state.SkipWithError("wrong fib");
  }
  Finish(state, kFibCalls);
}

void SumFloor(benchmark::State& state) {
  state.SetLabel("floor");
  for (auto _ : state) {
    int64_t s = 0;
    for (int64_t i = 0; i < kSteps; ++i) {
      s += i;
      benchmark::DoNotOptimize(s);
    }
    if (s != SumOf(kSteps)) state.SkipWithError("wrong sum");
  }
  Finish(state, kSteps);
}

__attribute__((noinline)) int64_t Fib(int64_t n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }

void FibFloor(benchmark::State& state) {
  state.SetLabel("floor");
  for (auto _ : state) {
    int64_t n = kFib;
    benchmark::DoNotOptimize(n);
    if (Fib(n) != kFibValue) state.SkipWithError("wrong fib");
  }
  Finish(state, kFibCalls);
}

BENCHMARK(SumOurs)->Name("sum_loop/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SumLua, lua54, false)->Name("sum_loop/lua54")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SumLua, luajit, true)
    ->Name("sum_loop/luajit_interpreter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SumFloor)->Name("sum_loop/cpp_loop")->Unit(benchmark::kMillisecond);
BENCHMARK(FibOurs)->Name("fib27/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FibLua, lua54, false)->Name("fib27/lua54")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FibLua, luajit, true)->Name("fib27/luajit_interpreter")->Unit(benchmark::kMillisecond);
BENCHMARK(FibFloor)->Name("fib27/cpp_recursion")->Unit(benchmark::kMillisecond);

}  // namespace
