// The calculation centre's entries for the second script language, as their
// callers use them.
//
// function_sync: RunScriptFunctionSync_v2 of a 20-statement function of a
// script file (an info item's script value, once per paint), compiled once
// and then found in the cache; one iteration is one call with two int
// arguments and an int result. Each call is the whole entry: the task and
// its notices, finding the file, its cache entry and the file's time,
// linking, copying the arguments and running. Peer: Lua 5.4 (Debian's
// liblua5.4, opened with dlopen) calling the same function as a global with
// lua_pcall, arguments pushed and the result read back. Floor: the same
// arithmetic in C++.
//
// async_run: one RunScriptFunctionAsync_v2 of a one-statement function from
// the caller's queueing to the client's RunEnd, waited for on a condition
// variable, one at a time; against one bare ThreadPool::RunThread item that
// wakes the same wait (the same pool; no task, no id, no compile lookup, no
// run).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/pool/thread_pool.h"
#include "script/calc/calculate_center.h"
#include "script/calc/client.h"

namespace {

const char kScript[] =
    "function Item(a, b)\n"
    "  x = a + b; y = x * 3; z = y - a; w = z / 2; x = w + y;\n"
    "  y = x - z; z = y * 2; w = z + a; x = w - b; y = x / 3;\n"
    "  if (y > 100) { y = y - 100; }\n"
    "  z = y + x; w = z * 2; x = w - y; y = x + a;\n"
    "  z = y - b; w = z / 4; x = w + z; y = x - w;\n"
    "  return y + x;\n"
    "end\n"
    "function Nothing() return 1; end\n";

const char kLua[] =
    "local function Item(a, b)\n"
    "  local x = a + b local y = x * 3 local z = y - a local w = z // 2 x = w + y\n"
    "  y = x - z z = y * 2 w = z + a x = w - b y = x // 3\n"
    "  if y > 100 then y = y - 100 end\n"
    "  z = y + x w = z * 2 x = w - y y = x + a\n"
    "  z = y - b w = z // 4 x = w + z y = x - w\n"
    "  return y + x\n"
    "end\n"
    "bench_item = Item\n";

// The same arithmetic; the values stay positive, where truncation and
// Lua's floor division agree.
int64_t ItemFloor(int64_t a, int64_t b) {
  int64_t x = a + b, y = x * 3, z = y - a, w = z / 2;
  x = w + y;
  y = x - z, z = y * 2, w = z + a, x = w - b, y = x / 3;
  if (y > 100) y = y - 100;
  z = y + x, w = z * 2, x = w - y, y = x + a;
  z = y - b, w = z / 4, x = w + z, y = x - w;
  return y + x;
}

// Ends with a RunEnd the caller waits for.
class WaitedClient : public qor_script::IClient {
 public:
  void Release() override {}
  void Output(unsigned, const char* text, int line, int) override {
    std::fprintf(stderr, "%s @%d\n", text, line);
  }
  void CompileBegin(unsigned, const char*) override {}
  void CompileEnd(unsigned, bool) override {}
  void Print(unsigned, const char*) override {}
  void RunBegin(unsigned) override {}
  void RunEnd(unsigned, bool ok) override {
    ok_ = ok;
    Signal();
  }

  void Signal() {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
    cv_.notify_one();
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    cv_.wait(hold, [this] { return done_; });
    done_ = false;
    return ok_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool ok_ = true;
};

// The module folder with the script, and the centre started over it.
struct Centre {
  std::string folder;
  std::string script;
  bool ok = false;

  Centre() {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qor_v2_bench_XXXXXX";
    if (!mkdtemp(templ.data())) return;
    folder = templ;
    const std::string scripts = folder + "/cfg/script";
    if (std::system(("mkdir -p '" + scripts + "'").c_str()) != 0) return;
    script = scripts + "/item.qs";
    std::ofstream(script) << kScript;
    setenv("QOR_MODULE_DIR", (folder + "/").c_str(), 1);
    ok = qor_calculate::CalculateCenter::GetInstance()->Init(nullptr);
  }
  ~Centre() {
    qor_calculate::CalculateCenter::GetInstance()->UnInit();
    if (!folder.empty()) (void)std::system(("rm -rf '" + folder + "'").c_str());
  }
};

Centre& TheCentre() {
  static Centre centre;
  return centre;
}

void FunctionSyncOurs(benchmark::State& state) {
  Centre& centre = TheCentre();
  if (!centre.ok) return state.SkipWithError("the centre did not start");
  qor_calculate::CalculateCenter* c = qor_calculate::CalculateCenter::GetInstance();
  const std::vector<qor_value::Value> args{qor_value::Value(17), qor_value::Value(5)};
  const int64_t expected = ItemFloor(17, 5);
  qor_value::Value result;
  c->RunScriptFunctionSync_v2("Item", &args, &result, "item.qs", nullptr, nullptr);  // compiles
  for (auto _ : state) {
    if (!c->RunScriptFunctionSync_v2("Item", &args, &result, "item.qs", nullptr, nullptr) ||
        result.Int() != expected) {
      return state.SkipWithError("wrong result");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Lua 5.4 through the few entry points it needs.
class Lua {
 public:
  Lua() {
    lib_ = dlopen("liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib_) return;
    auto newstate = reinterpret_cast<void* (*)()>(dlsym(lib_, "luaL_newstate"));
    auto openlibs = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "luaL_openlibs"));
    auto loadstring = reinterpret_cast<int (*)(void*, const char*)>(dlsym(lib_, "luaL_loadstring"));
    pushinteger_ = reinterpret_cast<void (*)(void*, int64_t)>(dlsym(lib_, "lua_pushinteger"));
    settop_ = reinterpret_cast<void (*)(void*, int)>(dlsym(lib_, "lua_settop"));
    pcallk_ = reinterpret_cast<int (*)(void*, int, int, int, intptr_t, void*)>(dlsym(lib_, "lua_pcallk"));
    getglobal_ = reinterpret_cast<int (*)(void*, const char*)>(dlsym(lib_, "lua_getglobal"));
    tointegerx_ = reinterpret_cast<int64_t (*)(void*, int, int*)>(dlsym(lib_, "lua_tointegerx"));
    if (!newstate || !openlibs || !loadstring || !pushinteger_ || !settop_ || !pcallk_ || !getglobal_ ||
        !tointegerx_) {
      return;
    }
    L_ = newstate();
    openlibs(L_);
    if (loadstring(L_, kLua) != 0 || pcallk_(L_, 0, 0, 0, 0, nullptr) != 0) L_ = nullptr;
  }
  bool ok() const { return L_ != nullptr; }
  bool Call(int64_t a, int64_t b, int64_t* out) {
    getglobal_(L_, "bench_item");
    pushinteger_(L_, a);
    pushinteger_(L_, b);
    if (pcallk_(L_, 2, 1, 0, 0, nullptr) != 0) return false;
    *out = tointegerx_(L_, -1, nullptr);
    settop_(L_, 0);
    return true;
  }

 private:
  void* lib_ = nullptr;
  void* L_ = nullptr;
  void (*pushinteger_)(void*, int64_t) = nullptr;
  void (*settop_)(void*, int) = nullptr;
  int (*pcallk_)(void*, int, int, int, intptr_t, void*) = nullptr;
  int (*getglobal_)(void*, const char*) = nullptr;
  int64_t (*tointegerx_)(void*, int, int*) = nullptr;
};

void FunctionSyncLua(benchmark::State& state) {
  static Lua* lua = new Lua;
  if (!lua->ok()) return state.SkipWithError("no Lua 5.4 library");
  const int64_t expected = ItemFloor(17, 5);
  for (auto _ : state) {
    int64_t r = 0;
    if (!lua->Call(17, 5, &r) || r != expected) return state.SkipWithError("wrong result");
  }
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations());
}

void FunctionSyncFloor(benchmark::State& state) {
  int64_t a = 17;
  int64_t b = 5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(ItemFloor(a, b));
  }
  state.SetLabel("floor");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(FunctionSyncOurs)->Name("function_sync/qor");
BENCHMARK(FunctionSyncLua)->Name("function_sync/lua54");
BENCHMARK(FunctionSyncFloor)->Name("function_sync/cpp");

void AsyncRunOurs(benchmark::State& state) {
  Centre& centre = TheCentre();
  if (!centre.ok) return state.SkipWithError("the centre did not start");
  qor_calculate::CalculateCenter* c = qor_calculate::CalculateCenter::GetInstance();
  // Lives on: the centre releases it after the RunEnd waited for.
  static WaitedClient& client = *new WaitedClient;
  // Compiled before the timing starts.
  if (!c->RunScriptFunctionAsync_v2("Nothing", nullptr, "item.qs", nullptr, &client) || !client.Wait())
    return state.SkipWithError("the run failed");
  for (auto _ : state) {
    if (!c->RunScriptFunctionAsync_v2("Nothing", nullptr, "item.qs", nullptr, &client))
      return state.SkipWithError("refused");
    if (!client.Wait()) return state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations());
}

uint32_t BareItem(void* argument) {
  static_cast<WaitedClient*>(argument)->Signal();
  return 0;
}

void AsyncRunBare(benchmark::State& state) {
  qor_core::ThreadPool* pool = qor_core::ThreadPool::GetInstance();
  pool->Init();
  // Lives on: the item may still be leaving Signal when the wait returns.
  static WaitedClient& client = *new WaitedClient;
  for (auto _ : state) {
    if (!pool->RunThread(&BareItem, &client)) return state.SkipWithError("RunThread failed");
    client.Wait();
  }
  state.SetLabel("the pool alone, no competitor");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(AsyncRunOurs)->Name("async_run/qor")->UseRealTime();
BENCHMARK(AsyncRunBare)->Name("async_run/run_thread")->UseRealTime();

}  // namespace
