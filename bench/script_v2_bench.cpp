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
// Both Lua libraries are opened through lua_peer.h.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lua_peer.h"
#include "script/calc/quiet_client.h"
#include "script/v2/compile_driver_internal.h"
#include "script/v2/compile_internal.h"
#include "script/v2/program_internal.h"
#include "script/v2/runtime_internal.h"
#include "script/v2/sources_internal.h"

namespace {

using bench_lua::Lua;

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

// Reports any message, which no case expects.
class Silent : public qor_script::QuietClient {
 public:
  void Output(unsigned, const char* text, int line, int) override {
    std::fprintf(stderr, "%s @%d\n", text, line);
  }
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

Lua& LuaInstance(bool luajit) {
  static Lua* lua54 = new Lua(false, kLua);
  static Lua* jit = new Lua(true, kLua);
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
