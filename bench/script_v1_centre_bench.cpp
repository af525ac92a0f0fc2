// The first script language as its callers use it: through the calculation
// centre's entry, and its compile with the centre's cache.
//
// sum_loop_sync: RunScriptSync_v1 of
//   x := 0; for i = 1 to 10000000 do x := x + i; Print(x);
// (without the first assignment the x read in the loop would be the text
// constant "x", a name is a variable only once assigned), one iteration per
// call: the task, the cache lookup of the text (compiled before the
// timing), the run, its notices. Peers, in the same run: the same
// loop as a local function of Lua 5.4 and of LuaJIT with its compiler off
// (lua_peer.h), called once per iteration; the plain C++ loop is the floor.
// Items are passes of the loop.
//
// compile_miss: a 20 KB script (assignments over arithmetic and calls, call
// statements, ifs with else, short for loops) compiled by CompileBuffer into
// a cache of its own, the entry then dropped from it: key, lookup, parse,
// semantic check, instructions, the cache's add and the Code freed. Peer:
// LuaJIT's luaL_loadbuffer of the equivalent Lua text into a function,
// popped at once. Floor: one pass over the GBK text counting its ";".
// compile_hit: the same call once the entry is cached: the key built from
// the text, the lookup under the cache lock, "No change". Floor: the bare
// work of a lookup keyed by the text, the key built and compared once with
// the stored one (a map this small compares keys without hashing them).
// Items are bytes of the script.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/lua_load_peer.h"
#include "lua_peer.h"
#include "script/calc/calculate_center.h"
#include "script/calc/client.h"
#include "script/calc/rcode_cache.h"
#include "script/v1/compile/compiler_internal.h"
#include "script/v1/syntax/parse_tables_internal.h"

namespace {

constexpr int32_t kLimit = 10000000;
constexpr size_t kScriptBytes = 20 * 1024;

const char kLoop[] = "x := 0; for i = 1 to 10000000 do x := x + i; Print(x);";

const char kLuaLoop[] =
    "local function sum(n) local x = 0 for i = 1, n do x = x + i end return x end\n"
    "bench_v1_sum = sum\n";

// Keeps the last print; reports any message, which no case expects.
class LastPrint : public qor_script::IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char* text, int line, int) override {
    if (std::string(text) != "No change") std::fprintf(stderr, "%s @%d\n", text, line);
  }
  void CompileBegin(unsigned, const char*) override {}
  void CompileEnd(unsigned, bool) override {}
  void Print(unsigned, const char* text) override { last = text ? text : ""; }
  void RunBegin(unsigned) override {}
  void RunEnd(unsigned, bool) override {}
  std::string last;
};

// x after the loop: the sum wrapped to 32 bits, as the language's integers.
std::string LoopResult() {
  const uint64_t sum = static_cast<uint64_t>(kLimit) * (static_cast<uint64_t>(kLimit) + 1) / 2;
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(sum)));
}

void LoopItems(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLimit);
}

void LoopOurs(benchmark::State& state) {
  qor_calculate::CalculateCenter* centre = qor_calculate::CalculateCenter::GetInstance();
  if (!centre->Init(nullptr)) return state.SkipWithError("the centre did not start");
  LastPrint client;
  const std::string expected = LoopResult();
  centre->RunScriptSync_v1(kLoop, {}, {}, nullptr, &client);  // compiles
  for (auto _ : state) {
    if (!centre->RunScriptSync_v1(kLoop, {}, {}, nullptr, &client) || client.last != expected)
      return state.SkipWithError("wrong sum");
  }
  LoopItems(state);
}

void LoopLua(benchmark::State& state, bool luajit) {
  static bench_lua::Lua* lua54 = new bench_lua::Lua(false, kLuaLoop);
  static bench_lua::Lua* jit = new bench_lua::Lua(true, kLuaLoop);
  bench_lua::Lua& lua = luajit ? *jit : *lua54;
  if (!lua.ok()) return state.SkipWithError("no Lua library");
  state.SetLabel("peer");
  const int64_t expected = static_cast<int64_t>(kLimit) * (kLimit + 1) / 2;
  for (auto _ : state) {
    if (lua.Call("bench_v1_sum", kLimit) != expected) return state.SkipWithError("wrong sum");
  }
  LoopItems(state);
}

void LoopFloor(benchmark::State& state) {
  state.SetLabel("floor");
  for (auto _ : state) {
    uint32_t x = 0;
    for (int32_t i = 1; i <= kLimit; ++i) {
      x += static_cast<uint32_t>(i);
      benchmark::DoNotOptimize(x);
    }
  }
  LoopItems(state);
}

BENCHMARK(LoopOurs)->Name("v1_sum_loop_sync/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoopLua, lua54, false)->Name("v1_sum_loop_sync/lua54")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoopLua, luajit, true)
    ->Name("v1_sum_loop_sync/luajit_interpreter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoopFloor)->Name("v1_sum_loop_sync/cpp_loop")->Unit(benchmark::kMillisecond);

// Statement i of the 20 KB script, in either language.
std::string Statement(int i, bool lua) {
  const std::string n = std::to_string(i);
  switch (i % 8) {
    case 3:
      return lua ? "if x" + n + " > 1 then y = y + 1 else print(y + " + n + ") end\n"
                 : "if x" + n + " > 1 then y := y + 1; else Print y + " + n + ";\n";
    case 5:
      return lua ? "print(Strcat(x" + n + ", 'text', " + n + "))\n"
                 : "Print Strcat(x" + n + ", 'text', " + n + ");\n";
    case 7:
      return lua ? "for j = 1, 10 do y = y + j * " + n + " end\n"
                 : "for j = 1 to 10 do y := y + j * " + n + ";\n";
    default:
      return "x" + n + (lua ? " = " : " := ") + "a + b * " + n + " - Strcmp(c, 'k" + n + "') / (d - 2)" +
             (lua ? "\n" : ";\n");
  }
}

// The script in either language, cut at the first statement past 20 KB of
// ours; Lua gets the same statements.
struct Scripts {
  std::string ours;
  std::string lua;
  Scripts() {
    for (int i = 0; ours.size() < kScriptBytes; ++i) {
      ours += Statement(i, false);
      lua += Statement(i, true);
    }
    // Lua has neither built-in: local functions of the same arity.
    lua =
        "local function Strcmp(a, b) return 0 end local function Strcat(...) return '' end\n"
        "local a, b, c, d, y = 1, 2, 'c', 4, 0\n" +
        lua;
  }
};

const Scripts& TheScripts() {
  static const Scripts* scripts = new Scripts;
  return *scripts;
}

void BytesItems(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TheScripts().ours.size());
}

void CompileOurs(benchmark::State& state, bool hit) {
  qor_script_v1::BuildParseTables();
  const std::string& text = TheScripts().ours;
  const std::vector<std::u16string> names;
  qor_calculate::IRCodeCache cache;
  LastPrint client;
  if (hit) {
    qor_calculate::IRCode* first =
        qor_script_v1::Compiler(names, &cache, nullptr, &client, 1).CompileBuffer(text.c_str());
    if (!first) return state.SkipWithError("did not compile");
    first->Release();
  }
  for (auto _ : state) {
    qor_script_v1::Compiler compiler(names, &cache, nullptr, &client, 1);
    qor_calculate::IRCode* entry = compiler.CompileBuffer(text.c_str());
    if (!entry) return state.SkipWithError("did not compile");
    entry->Release();
    if (!hit) cache.Clear();
  }
  if (cache.Size() != (hit ? 1u : 0u)) state.SkipWithError("the cache holds the wrong entries");
  BytesItems(state);
}

void CompileMiss(benchmark::State& state) { CompileOurs(state, false); }
void CompileHit(benchmark::State& state) { CompileOurs(state, true); }

void LuaJitLoad(benchmark::State& state) {
  qor_bench::LoadLuaText(state, TheScripts().lua);
  BytesItems(state);
}

void CountFloor(benchmark::State& state) {
  const std::string& text = TheScripts().ours;
  state.SetLabel("floor");
  for (auto _ : state) {
    size_t semicolons = 0;
    for (char c : text) semicolons += c == ';';
    benchmark::DoNotOptimize(semicolons);
  }
  BytesItems(state);
}

void KeyFloor(benchmark::State& state) {
  const std::string& text = TheScripts().ours;
  const std::string stored = "B:" + text;
  state.SetLabel("floor");
  for (auto _ : state) {
    std::string key = "B:";
    key += text;
    benchmark::DoNotOptimize(key == stored);
  }
  BytesItems(state);
}

BENCHMARK(CompileMiss)->Name("v1_compile_20k_miss/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaJitLoad)->Name("v1_compile_20k_miss/luajit")->Unit(benchmark::kMicrosecond);
BENCHMARK(CountFloor)->Name("v1_compile_20k_miss/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(CompileHit)->Name("v1_compile_20k_hit/qor")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaJitLoad)->Name("v1_compile_20k_hit/luajit")->Unit(benchmark::kMicrosecond);
BENCHMARK(KeyFloor)->Name("v1_compile_20k_hit/floor")->Unit(benchmark::kMicrosecond);

}  // namespace
