// The first script language's runtime against Lua, running the same loop.
//
// for_loop: the instruction list the builder makes for
//   for i = 1 to 10000000 do x := x + i;
// (9 instructions a pass, built by hand: script/v1/tests/sum_loop.h), one
// run per iteration, against the same loop in Lua 5.4 and in LuaJIT with its
// compiler off (a local function with a numeric for over locals), and the
// plain C++ loop as the floor. Items are passes of the loop, so the ratios
// compare whole loops; seconds_per_instruction is ours per instruction
// performed. bytes_per_value: ours is sizeof(Value); a peer's is measured as
// the memory an array of 2^20 integers takes per slot (collectgarbage).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lua_peer.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/tests/sum_loop.h"

namespace {

using bench_lua::Lua;

constexpr int32_t kLimit = 10000000;
constexpr int64_t kSlots = 1 << 20;

const char kLua[] =
    "local function sum(n) local x = 0 for i = 1, n do x = x + i end return x end\n"
    "local function slot_bytes(n)\n"
    "  collectgarbage() collectgarbage('stop')\n"
    "  local before = collectgarbage('count') local t = {}\n"
    "  for i = 1, n do t[i] = i end\n"
    "  local after = collectgarbage('count') collectgarbage('restart')\n"
    "  return math.floor((after - before) * 1024 / n + 0.5)\n"
    "end\n"
    "bench_v1_sum = sum bench_v1_slot_bytes = slot_bytes\n";

qor_script_v1::Code& SumCode() {
  static qor_script_v1::Code* code = [] {
    auto* c = new qor_script_v1::Code;
    qor_script_v1_test::BuildSumLoop(c, kLimit);
    return c;
  }();
  return *code;
}

Lua& LuaInstance(bool luajit) {
  static Lua* lua54 = new Lua(false, kLua);
  static Lua* jit = new Lua(true, kLua);
  return luajit ? *jit : *lua54;
}

void Finish(benchmark::State& state, double bytes_per_value) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLimit);
  state.counters["bytes_per_value"] = bytes_per_value;
}

void LoopOurs(benchmark::State& state) {
  qor_script_v1::Code& code = SumCode();
  const int32_t expected = qor_script_v1_test::SumLoopResult(kLimit);
  for (auto _ : state) {
    qor_script_v1::Runtime rt(nullptr);
    rt.Reset(1, &code, nullptr, nullptr, {});
    if (!rt.Run() || rt.SP(0).Int() != expected) state.SkipWithError("wrong sum");
  }
  Finish(state, sizeof(qor_script_v1::Value));
  state.counters["seconds_per_instruction"] =
      benchmark::Counter(static_cast<double>(kLimit * qor_script_v1_test::kSumLoopStep),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LoopLua(benchmark::State& state, bool luajit) {
  Lua& lua = LuaInstance(luajit);
  if (!lua.ok()) return state.SkipWithError("no Lua library");
  state.SetLabel("peer");
  const int64_t expected = static_cast<int64_t>(kLimit) * (kLimit + 1) / 2;
  for (auto _ : state) {
    if (lua.Call("bench_v1_sum", kLimit) != expected) state.SkipWithError("wrong sum");
  }
  Finish(state, static_cast<double>(lua.Call("bench_v1_slot_bytes", kSlots)));
}

void LoopFloor(benchmark::State& state) {
  state.SetLabel("floor");
  const int32_t expected = qor_script_v1_test::SumLoopResult(kLimit);
  for (auto _ : state) {
    uint32_t x = 0;
    for (int32_t i = 1; i <= kLimit; ++i) {
      x += static_cast<uint32_t>(i);
      benchmark::DoNotOptimize(x);
    }
    if (static_cast<int32_t>(x) != expected) state.SkipWithError("wrong sum");
  }
  Finish(state, sizeof(int32_t));
}

BENCHMARK(LoopOurs)->Name("v1_for_loop/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoopLua, lua54, false)->Name("v1_for_loop/lua54")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoopLua, luajit, true)
    ->Name("v1_for_loop/luajit_interpreter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoopFloor)->Name("v1_for_loop/cpp_loop")->Unit(benchmark::kMillisecond);

}  // namespace
