// The formula runtime: storing 10 outputs of 100,000 values and building
// their result table (Output and DataUpdate), against the same tables built
// directly with the table API; and blocks made and freed as generated code
// makes them (ffi.gc over AllocMem and FreeMem), against malloc and free of
// the same sizes under the same collector, with the bare C loops (plain, and
// filling the block as AllocMem does) as floors.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formula/builtins/memory_functions.h"
#include "formula/runtime/entry_points.h"
#include "formula/runtime/environment.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int kOutputs = 10;
constexpr int kValues = 100000;

std::vector<MemBlock*> Blocks() {
  std::vector<MemBlock*> blocks;
  for (int o = 0; o < kOutputs; ++o) {
    MemBlock* b = AllocMem(kValues);
    for (int i = 0; i < kValues; ++i) b->data[i] = o + i * 0.25;
    blocks.push_back(b);
  }
  return blocks;
}

std::string Name(int o) { return "LINE" + std::to_string(o); }

void OutputsQor(benchmark::State& state) {
  std::vector<MemBlock*> blocks = Blocks();
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  env->SetObjects({"600000"});
  std::vector<OutputInfo> infos(kOutputs);
  for (int o = 0; o < kOutputs; ++o) std::strncpy(infos[o].name, Name(o).c_str(), 15);
  env->SetOutputInfo(infos);
  env->first_run = false;
  env->NextObject();
  for (auto _ : state) {
    for (int o = 0; o < kOutputs; ++o) Output(env, blocks[o], infos[o].name);
    env->DataUpdate(0, false);  // no chart: builds the table and drops it
  }
  env->Release();
  for (MemBlock* b : blocks) FreeMem(b);
  state.SetItemsProcessed(state.iterations() * kOutputs * kValues);
}

// The same copies and tables, written with the table API directly.
void OutputsTableApi(benchmark::State& state) {
  std::vector<MemBlock*> blocks = Blocks();
  char schema[160];
  std::snprintf(schema, sizeof schema,
                "valueType:c;move:c;attrib:h;color:i;name:16c;varpos:h;attribex:h;offset:i;value:%df",
                kValues);
  for (auto _ : state) {
    std::vector<double*> copies;
    for (int o = 0; o < kOutputs; ++o) {
      auto* copy = static_cast<double*>(std::malloc(8 + 8 * static_cast<size_t>(kValues)));
      std::memcpy(copy, blocks[o], 8 + 8 * static_cast<size_t>(kValues));
      copies.push_back(copy);
    }
    table_t* lines = table_create("result_line:t", kOutputs, "result_line");
    for (int o = 0; o < kOutputs; ++o) {
      table_t* line = table_create(schema, 1, "ResultLine");
      std::memcpy(table_get_buff(line, 0, 4), Name(o).c_str(), Name(o).size());
      auto* values = static_cast<float*>(table_get_buff(line, 0, 8));
      const double* from = copies[o] + 1;
      for (int i = 0; i < kValues; ++i) values[i] = static_cast<float>(from[i]);
      table_set_table_raw(lines, o, 0, line);
    }
    table_t* table = table_create("obj:16c;result:t;draw:t", 1, "ScriptIndi");
    std::memcpy(table_get_buff(table, 0, 0), "600000", 6);
    table_set_table_raw(table, 0, 1, lines);
    benchmark::DoNotOptimize(table);
    table_destory(table);
    for (double* copy : copies) std::free(copy);
  }
  for (MemBlock* b : blocks) FreeMem(b);
  state.SetItemsProcessed(state.iterations() * kOutputs * kValues);
  state.SetLabel("wrapper overhead check");
}

// One state; `maker` makes and registers a block of MAX_CYCLE slots.
void RunAllocLoop(benchmark::State& state, const char* maker) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const std::string setup =
      "ffi = require('ffi')\nq = ffi.load('qor_formula')\nffi.cdef[[\n"
      "typedef struct { int type; int count; double data[1]; } MemBlock;\n"
      "MemBlock* AllocMem(int count);\nvoid FreeMem(MemBlock *ptr);\n"
      "void *malloc(size_t size);\nvoid free(void *ptr);\n]]\n"
      "function run(n, MAX_CYCLE) for i = 1, n do local b = " +
      std::string(maker) + " end collectgarbage() end\n";
  if (luaL_dostring(lua, setup.c_str()) != 0) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  const int slots = static_cast<int>(state.range(0));
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    lua_getglobal(lua, "run");
    lua_pushinteger(lua, kBatch);
    lua_pushinteger(lua, slots);
    lua_call(lua, 2, 0);
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void AllocQor(benchmark::State& state) {
  RunAllocLoop(state, "ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)");
}

void AllocMalloc(benchmark::State& state) {
  RunAllocLoop(state, "ffi.gc(ffi.C.malloc(8 + 8 * MAX_CYCLE), ffi.C.free)");
  state.SetLabel("peer");
}

// The same, each block filled with the invalid value from Lua as AllocMem
// fills it.
void AllocMallocFill(benchmark::State& state) {
  RunAllocLoop(state,
               "ffi.gc(ffi.cast('MemBlock*', ffi.C.malloc(8 + 8 * MAX_CYCLE)), ffi.C.free)\n"
               "b.type = 0; b.count = MAX_CYCLE\n"
               "for k = 0, MAX_CYCLE - 1 do b.data[k] = 1.7976931348623157e308 end");
  state.SetLabel("peer");
}

// malloc and free from C, without the collector.
void AllocCLoop(benchmark::State& state) {
  const size_t bytes = 8 + 8 * static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      void* p = std::malloc(bytes);
      benchmark::DoNotOptimize(p);
      std::free(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("floor");
}

// The same from C, each block filled with the invalid value as AllocMem does.
void AllocCFillLoop(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      auto* b = static_cast<MemBlock*>(std::malloc(8 + 8 * static_cast<size_t>(slots)));
      b->type = 0;
      b->count = slots;
      for (int k = 0; k < slots; ++k) b->data[k] = 1.7976931348623157e308;
      benchmark::DoNotOptimize(b);
      std::free(b);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(OutputsQor)->Name("outputs/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(OutputsTableApi)->Name("outputs/table_api")->Unit(benchmark::kMillisecond);
BENCHMARK(AllocQor)->Name("alloc_free/qor")->Arg(250)->Arg(5000);
BENCHMARK(AllocMalloc)->Name("alloc_free/malloc")->Arg(250)->Arg(5000);
BENCHMARK(AllocMallocFill)->Name("alloc_free/malloc_fill")->Arg(250)->Arg(5000);
BENCHMARK(AllocCLoop)->Name("alloc_free/c_loop")->Arg(250)->Arg(5000);
BENCHMARK(AllocCFillLoop)->Name("alloc_free/c_fill_loop")->Arg(250)->Arg(5000);
