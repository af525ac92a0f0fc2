// Every built-in the catalogue lists, declared through LuaJIT's FFI from its
// record as generated code declares it and called in both passes with blocks
// chosen by the input: null, empty, scalar, short, long, invalid-valued,
// int64 and text. Built-ins that join the catalogue join this target. Each
// input first hands the data center bars of its own, so the bar and time
// readers read fuzzed cached data, and ticks, level-2 records, dividends and
// the object's facts of its own for the built-ins that read those.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formula/builtins/memory_functions.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/formula_manager.h"
#include "formula/runtime/mem_block.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int kSlots = 64;  // MAX_CYCLE of the fuzzed runs

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int(int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(high - low) + 1;
    const uint32_t v = static_cast<uint32_t>(Byte()) | static_cast<uint32_t>(Byte()) << 8;
    return low + static_cast<int32_t>(v % span);
  }
  double Double() {
    switch (Byte() % 6) {
      case 0: return qor_formula::kInvalidValue;
      case 1: return 0;
      case 2: return -1;
      case 3: return 1e300;
      case 4: return __builtin_nan("");
      default: return Int(-1000, 1000) / 7.0;
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The declaration generated code gives a built-in, from its record.
std::string Declaration(const exprfront::APIInfo& api) {
  static const char* const kResult[] = {"void ", "double ", "const char *", "MemBlock* "};
  static const char* const kParam[] = {"int ", "double ", "const char *", "MemBlock *",
                                       "const MemBlock *"};
  std::vector<std::string> args;
  if (api.flags & exprfront::kCallEnv) args.push_back("void *env");
  if (api.flags & exprfront::kCallCurrent) args.push_back("int current");
  if (api.flags & exprfront::kCallResult) args.push_back("MemBlock *input");
  for (const exprfront::APIParam& p : api.params) args.push_back(std::string(kParam[p.type]) + p.name);
  if (api.flags & exprfront::kCallDrawKey) args.push_back("int drawkey");
  if (api.flags & exprfront::kCallArgCount) args.push_back("int pnum");
  std::string text = std::string(kResult[api.result_type]) + api.name + "(";
  for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + args[i];
  return text + ");\n";
}

struct Owned {
  std::vector<MemBlock*> blocks;
  ~Owned() {
    for (MemBlock* b : blocks) FreeMem(b);
  }
  MemBlock* Keep(MemBlock* b) {
    if (b) blocks.push_back(b);
    return b;
  }
};

// A block of the kind the input picks; null for the null kind.
MemBlock* PickBlock(Input& in, Owned& owned) {
  switch (in.Byte() % 8) {
    case 0: return nullptr;
    case 1: {
      MemBlock* empty = owned.Keep(AllocMem(1));
      empty->count = 0;
      return empty;
    }
    case 2: return owned.Keep(AllocMemWithInit(-1, in.Double()));
    case 3: {
      MemBlock* b = owned.Keep(AllocMem(in.Int(1, kSlots - 1)));
      for (int i = 0; i < b->count; ++i) b->data[i] = in.Double();
      return b;
    }
    case 4: {
      MemBlock* b = owned.Keep(AllocMem(in.Int(kSlots + 1, 4 * kSlots)));
      for (int i = 0; i < b->count; ++i) b->data[i] = in.Double();
      return b;
    }
    case 5: return owned.Keep(AllocMem(kSlots));
    case 6: {
      MemBlock* b = owned.Keep(AllocMem(kSlots));
      b->type = qor_formula::kBlockInt64;
      for (int i = 0; i < kSlots; ++i) {
        const int64_t v = in.Int(-3, 3) == 0 ? INT64_MIN : in.Int(-1, 500);
        std::memcpy(&b->data[i], &v, 8);
      }
      return b;
    }
    default: return owned.Keep(qor_formula::NewTextBlock(in.Byte() % 2 ? "text" : ""));
  }
}

lua_State* State() {
  static lua_State* state = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    std::string script =
        "ffi = require('ffi')\nlib = ffi.load('qor_formula')\nffi.cdef[[\n"
        "typedef struct { int type; int count; double data[1]; } MemBlock;\n";
    for (const auto* api : qor_formula::FormulaManager::GetInstance()->Records())
      if (api->library == "qor_formula") script += Declaration(*api);
    script +=
        "]]\n"
        "function call(name, free, ...)\n"
        "  local r = lib[name](...)\n"
        "  if free and r ~= nil then lib.FreeMem(r) end\n"
        "end\n";
    if (luaL_dostring(s, script.c_str()) != 0) __builtin_trap();
    return s;
  }();
  return state;
}

void CallOnce(lua_State* state, qor_formula::Environment* env, const exprfront::APIInfo& api, Input& in,
              Owned& owned) {
  lua_getglobal(state, "call");
  lua_pushstring(state, api.name.c_str());
  lua_pushboolean(state, (api.flags & exprfront::kCallNewBlock) != 0);
  int args = 0;
  if (api.flags & exprfront::kCallEnv) lua_pushlightuserdata(state, env), ++args;
  if (api.flags & exprfront::kCallCurrent) lua_pushinteger(state, in.Int(-2, kSlots + 2)), ++args;
  if (api.flags & exprfront::kCallResult) {
    // Generated code passes AllocMem(MAX_CYCLE); fuzz the others too.
    MemBlock* result = in.Byte() % 4 ? owned.Keep(AllocMem(kSlots)) : PickBlock(in, owned);
    result ? lua_pushlightuserdata(state, result) : lua_pushnil(state);
    ++args;
  }
  const bool frees = api.name == "FreeMem";
  for (const exprfront::APIParam& p : api.params) {
    switch (p.type) {
      case exprfront::kParamInt: lua_pushinteger(state, in.Int(-8, 2 * kSlots)); break;
      case exprfront::kParamDouble: lua_pushnumber(state, in.Double()); break;
      case exprfront::kParamText:
        in.Byte() % 3 ? lua_pushstring(state, "参数") : lua_pushnil(state);
        break;
      default: {
        // FreeMem takes a block of its own, never a borrowed one.
        MemBlock* block = frees ? AllocMem(in.Int(-1, kSlots)) : PickBlock(in, owned);
        block ? lua_pushlightuserdata(state, block) : lua_pushnil(state);
      }
    }
    ++args;
  }
  if (api.flags & exprfront::kCallDrawKey) lua_pushinteger(state, in.Int(0, 3)), ++args;
  if (api.flags & exprfront::kCallArgCount)
    lua_pushinteger(state, in.Int(0, static_cast<int32_t>(api.params.size()))), ++args;
  if (lua_pcall(state, args + 2, 0, 0) != 0) lua_pop(state, 1);
}

// Bars of the environment's object from the input: some rows of the run's
// times (a few out of order), every field the readers read.
void HandInBars(Input& in, qor_formula::Environment* env) {
  static const bool initialised = [] {
    qor_formula::DataCenter::SetProxy(0);
    return qor_formula::DataCenter::GetInstance()->Init();
  }();
  (void)initialised;
  static const char* const kFields[] = {"open",   "high",      "low",     "close",  "volume",
                                        "amount", "tickcount", "advance", "decline"};
  const int rows = in.Int(0, kSlots + 4);
  std::string schema = "time:i";
  for (const char* field : kFields) schema += std::string(";") + field + ":f";
  table_t* series = table_create(schema.c_str(), rows, "");
  for (int r = 0; r < rows; ++r) {
    const int32_t t = 1700000000 + (in.Byte() % 16 ? r : in.Int(-4, kSlots + 4)) * 86400;
    table_set_int(series, r, 0, t);
    for (size_t f = 0; f < std::size(kFields); ++f)
      table_set_float(series, r, static_cast<int>(f + 1), static_cast<float>(in.Double()));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, series);
  qor_formula::DataCenter::GetInstance()->SetData(4001, env->GetObj().c_str(), env->GetPeriod(), top,
                                                  false, in.Byte() % 8 ? -1 : 1);
  table_destory(top);
}

// One object's table of a data group, stored under the environment's period.
void Store(qor_formula::Environment* env, int group, table_t* rows) {
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter::GetInstance()->SetData(group, env->GetObj().c_str(), env->GetPeriod(), top,
                                                  false, -1);
  table_destory(top);
}

// A time of the run's axis, a few out of order.
int32_t RowTime(Input& in, int r) {
  return 1700000000 + (in.Byte() % 16 ? r : in.Int(-4, kSlots + 4)) * 86400;
}

// The other data the built-ins read, from the input: ticks with their book,
// level-2 minute records with nested order tables, dividend and split
// records, and the object's facts.
void HandInMarketData(Input& in, qor_formula::Environment* env) {
  int rows = in.Int(0, kSlots + 4);
  table_t* ticks = table_create("time:i;volume:i;outter:i;sellprice:5f;buyprice:5f", rows, "");
  for (int r = 0; r < rows; ++r) {
    table_set_int(ticks, r, 0, RowTime(in, r));
    table_set_int(ticks, r, 1, in.Int(-10, 100000));
    table_set_int(ticks, r, 2, in.Int(-1, 2));
    for (int col = 3; col <= 4; ++col) {
      float book[5];
      for (float& price : book) price = static_cast<float>(in.Double());
      table_set_buff(ticks, r, col, book, in.Int(0, static_cast<int32_t>(sizeof book)), 0);
    }
  }
  Store(env, 1003, ticks);
  rows = in.Int(0, kSlots + 4);
  table_t* minutes = table_create("time:i;allorder_sell:t;allorder_buy:t;avg_buy:f;avg_sell:f", rows, "");
  for (int r = 0; r < rows; ++r) {
    table_set_int(minutes, r, 0, RowTime(in, r));
    for (int col = 1; col <= 2; ++col) {
      if (in.Byte() % 8 == 0) continue;
      table_t* orders = table_create("allvol:i;avgprice:i;newvol:i;wdvol:i", 1, "");
      for (int c = 0; c < 4; ++c) table_set_int(orders, 0, c, in.Int(-2, 5000));
      table_set_table_raw(minutes, r, col, orders);
    }
    table_set_float(minutes, r, 3, static_cast<float>(in.Double()));
    table_set_float(minutes, r, 4, static_cast<float>(in.Double()));
  }
  Store(env, 1021, minutes);
  rows = in.Int(0, 8);
  table_t* events = table_create("time:i;profit:f;give:f;pei:f", rows, "");
  for (int r = 0; r < rows; ++r) {
    table_set_int(events, r, 0, RowTime(in, r * 8));
    for (int c = 1; c <= 3; ++c) table_set_float(events, r, c, static_cast<float>(in.Double()));
  }
  Store(env, 1024, events);
  table_t* facts = table_create("time:i;type:i;attr:i;volunit:i;pricedigit:i", 1, "");
  table_set_int(facts, 0, 0, RowTime(in, 0));
  for (int c = 1; c <= 4; ++c) table_set_int(facts, 0, c, in.Int(-2, 40));
  Store(env, 1027, facts);
  table_t* shares = table_create("time:i;norestrictshare:f;ashare:f;bshare:f", 1, "");
  table_set_int(shares, 0, 0, RowTime(in, 0));
  for (int c = 1; c <= 3; ++c) table_set_float(shares, 0, c, static_cast<float>(in.Double()));
  Store(env, 1029, shares);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* state = State();
  const auto& records = qor_formula::FormulaManager::GetInstance()->Records();
  Input in(data, size);
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  env->SetObjects({"600000.SH"});
  env->NextObject();
  env->first_run = in.Byte() % 2;
  for (int i = 0; i < kSlots; ++i) env->cycle_times.push_back(1700000000 + i * 86400);
  if (in.Byte() % 2) env->SetMarket(env->GetObj());
  static const DataPeriod kPeriods[] = {kPeriodDay, kPeriodTick, kPeriodIntraday};
  env->SetPeriod(kPeriods[in.Byte() % 3]);
  HandInBars(in, env);
  HandInMarketData(in, env);
  // Records for the draw keys the drawings are called with; styles, look-back
  // and calculation start from the input.
  std::map<int, _DrawInfo> draws;
  for (int key = 0; key < 4; ++key) {
    _DrawInfo& draw = draws[key];
    draw = _DrawInfo{};
    draw.linetype = in.Int(10, 13);
    draw.linestyle = in.Int(0, 0xFFFF);
    draw.placement = in.Int(0, 7);
  }
  env->SetDrawInfo(draws);
  env->dp_offset = in.Int(0, 8);
  env->calc_base = in.Int(-2, 8);
  Owned owned;
  for (int round = 0; round < 4 && !in.Empty(); ++round) {
    for (const exprfront::APIInfo* api : records) {
      if (api->library != "qor_formula") continue;
      CallOnce(state, env, *api, in, owned);
    }
    env->first_run = !env->first_run;
  }
  lua_gc(state, LUA_GCCOLLECT, 0);
  env->Release();
  // Each input starts from an empty cache, so that an input found failing
  // fails again when replayed alone.
  qor_formula::DataCenter::GetInstance()->UnInit();
  qor_formula::DataCenter::GetInstance()->Init();
  return 0;
}
