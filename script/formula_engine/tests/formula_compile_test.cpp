// The compile step and the environments: formulas compiled once per text
// and parameter names in the centre's cache, other engines' entries never
// taken; environments configured from the chart's description and the
// store, and the descriptions that get none.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine_support.h"
#include "formula/tests/formula_test_driver.h"
#include "script/calc/rcode.h"
#include "script/formula_engine/formula_compiler.h"
#include "script/formula_engine/formula_runner_internal.h"

namespace qor_engine_test {
namespace {

using qor_formula_v2::FormulaCompiler;
using qor_script_test::RecordingClient;
using Notices = std::vector<std::string>;

class FormulaCompileTest : public EngineTest {};

// N is declared nowhere in the text, so it resolves only through the parameter names handed to the
// compiler. The same text therefore compiles with {"N"} and fails with {"M"}, and as an
// environment's script it needs a parameter N from the caller.
const char kFormula[] = "X: MA(CLOSE, N);\n";

// A non-null result carries a reference that the caller gives back with Release(), even when the
// entry came from the cache. A failure returns null and is described in the client's notices.
qor_calculate::IRCode* Compile(const std::string& text, const std::vector<std::string>& names,
                               RecordingClient& client) {
  return FormulaCompiler::Translate(text, kRunTypeFormula, names, &client, 7);
}

TEST_F(FormulaCompileTest, AFormulaCompilesOncePerTextAndParameterNames) {
  // One client per call keeps the notices apart: an empty list for the second call can then only
  // mean that this call reported nothing.
  RecordingClient first, again, other;
  qor_calculate::IRCode* a = Compile(kFormula, {"N"}, first);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(first.Notices(), (Notices{"CompileBegin", "CompileEnd:1"}));
  const qor_formula_v2::CompiledFormula* code = FormulaCompiler::Payload(a);
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(code->bytecode.empty());
  ASSERT_EQ(code->outputs.size(), 1u);
  EXPECT_STREQ(code->outputs[0].name, "X");
  bool close = false;
  // The list is searched as a whole and the hits are or-ed together, so the test does not depend
  // on the order in which the translator notes the built-ins.
  for (const exprfront::APIInfo* api : code->used) close = close || api->name == "CLOSE";
  EXPECT_TRUE(close) << "the bar reader is among the used built-ins";

  // The pointer is the same as a, but the call counts as a reference of its own. That is why both
  // a and b are released at the end.
  qor_calculate::IRCode* b = Compile(kFormula, {"N"}, again);
  EXPECT_EQ(b, a) << "the cached entry";
  EXPECT_TRUE(again.Notices().empty()) << "nothing is translated";

  // The script reads one global per name: under other names the text is
  // another formula (here one naming an unknown N).
  qor_calculate::IRCode* c = Compile(kFormula, {"M"}, other);
  EXPECT_EQ(c, nullptr);
  const Notices n = other.Notices();
  // Three is the least a failed compile can give here: the begin, at least one report about the
  // name, and the end with 0. The wording and number of the reports in between are left open.
  ASSERT_GE(n.size(), 3u);
  EXPECT_EQ(n.front(), "CompileBegin");
  EXPECT_EQ(n.back(), "CompileEnd:0");
  a->Release();
  b->Release();
}

TEST_F(FormulaCompileTest, EntriesOfOtherEnginesAreNeverTaken) {
  // Entries without payload, of the two script languages' kinds.
  for (int32_t kind : {qor_calculate::kCodeScriptV1, qor_calculate::kCodeScriptV2})
    if (!qor_calculate::IsCodeKindRegistered(kind)) qor_calculate::RegisterCodeKind(kind, [](void*) {});
  qor_calculate::IRCodeCache* cache = Center()->GetCodeCache();
  const std::string text = "Y: CLOSE * 2;\n";
  // The key comes from the compiler's own function, so the foreign entry sits exactly where
  // Translate looks for this text. A key spelled out by hand could miss that place, and the test
  // would then pass without a collision.
  const std::string key = FormulaCompiler::CacheKey(text, kRunTypeFormula, {});
  // Both foreign entries have a null payload. If Translate took one of them, its kind would differ
  // from kCodeFormula and there would be no compile notices.
  auto* v1 = new qor_calculate::IRCode(qor_calculate::kCodeScriptV1, nullptr, nullptr);
  auto* v2 = new qor_calculate::IRCode(qor_calculate::kCodeScriptV2, nullptr, nullptr);
  ASSERT_TRUE(cache->Add("B:" + text, v1));  // the first language keys a text so
  ASSERT_TRUE(cache->Add(key, v2));          // and one under the formula's own key

  RecordingClient client;
  qor_calculate::IRCode* code = Compile(text, {}, client);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->kind(), qor_calculate::kCodeFormula);
  EXPECT_EQ(client.Notices(), (Notices{"CompileBegin", "CompileEnd:1"})) << "compiled, not taken";
  // The lookup gives the kind as well as the key, and finds the new formula although v2 was added
  // under the same key. It also adds a reference, so code is released here once for the lookup and
  // again at the end for Translate.
  EXPECT_EQ(cache->FindReferenced(key, qor_calculate::kCodeFormula), code);
  code->Release();
  qor_calculate::IRCode* kept = cache->FindReferenced("B:" + text, qor_calculate::kCodeScriptV1);
  EXPECT_EQ(kept, v1) << "the other language's entry stays";
  if (kept) kept->Release();
  code->Release();
}

TEST_F(FormulaCompileTest, ASecondEnvironmentOfAnIndicatorTranslatesNothing) {
  HandBars("600000", 0, 30);
  RecordingClient first, second;
  // The two rounds run strictly one after the other. The first run has compiled and ended before
  // the second environment is made, so the second can find the code in the cache.
  for (RecordingClient* client : {&first, &second}) {
    qor_formula::Environment* env = Center()->GetIndiEnvironment(Info("BOLL"));
    ASSERT_NE(env, nullptr);
    // The run takes over the environment's reference, so the test does not release env itself.
    const unsigned id = Center()->RunFormulaAsync_v2(env, client, &chart_);
    ASSERT_NE(id, 0u);
    // Two notices are enough to cancel on. For the first client they include CompileBegin and the
    // compile's end; for the second the very first notice already tells whether a compile took
    // place.
    ASSERT_TRUE(qor_script_test::Eventually([&] { return client->Notices().size() >= 2; }));
    Center()->Cancel(id);
    // The client is a local object that the run still notifies while it ends, so the test must not
    // go on until its release has arrived.
    ASSERT_TRUE(client->WaitReleased());
  }
  EXPECT_EQ(first.Notices().front(), "CompileBegin");
  EXPECT_EQ(second.Notices().front(), "RunBegin") << "no compile";
}

// Syntax errors come with the translator's line and column.
TEST_F(FormulaCompileTest, TranslatorReportsCarryTheirPosition) {
  RecordingClient client;
  // The comma between CLOSE and 5 is missing on the second line. The check below looks for "@2,"
  // only, which fixes the line and leaves the column to the translator.
  EXPECT_EQ(Compile("A: CLOSE;\nB: MA(CLOSE 5);\n", {}, client), nullptr);
  const Notices n = client.Notices();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0], "CompileBegin");
  EXPECT_NE(n[1].find("@2,"), std::string::npos) << n[1];
  EXPECT_EQ(n[2], "CompileEnd:0");
  // A LuaJIT script's compile error has its line.
  RecordingClient lua;
  EXPECT_EQ(FormulaCompiler::Translate("local a = 1\nlocal = 2\n", kRunTypeLua, {}, &lua, 3), nullptr);
  ASSERT_EQ(lua.Notices().size(), 3u);
  // Lua's own compile errors name a line but no column, so the column is reported as -1. The
  // faulty statement is the second one, "local = 2", hence "@2,-1".
  EXPECT_NE(lua.Notices()[1].find("@2,-1"), std::string::npos) << lua.Notices()[1];
}

TEST_F(FormulaCompileTest, ARunsGlobalsAreItsOwn) {
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  ASSERT_TRUE(env->SetParam("string", 3, 0, 10, 1));  // a parameter named as a library
  ASSERT_TRUE(env->SetParam("N", 4, 0, 10, 1));
  qor_formula::Environment* other = qor_formula::Environment::NewInstace();
  qor_formula_v2::FormulaRunner& runner = qor_formula_v2::FormulaRunner::ForThisThread();
  qor_calculate::CancelFlag cancel;
  // The outcome is folded into one string: empty for a finished run, otherwise the reason, which a
  // failed comparison then prints. The code is released only after Run, because the payload handed
  // to Run belongs to it.
  auto run = [&](qor_formula::Environment* e, const char* lua) {
    qor_calculate::IRCode* code = FormulaCompiler::Translate(lua, kRunTypeLua, {}, nullptr, 0);
    if (!code) return std::string("no compile");
    std::string error;
    if (runner.Run(e, *FormulaCompiler::Payload(code), cancel, error) !=
        qor_formula_v2::FormulaRunner::kDone)
      error = "failed: " + error;
    code->Release();
    return error;
  };
  // The first script sees its parameters as plain globals and through _G, with 3 hiding the string
  // library, and then leaves a global LEFT behind. The second run must find the library back in
  // place and neither N nor LEFT, although both runs share one Lua state.
  EXPECT_EQ(
      run(env, "assert(string == 3 and _G['N'] == 4 and MAX_CYCLE == 0 and __QOR_FENV)\nLEFT = 1\n"), "");
  // The same state (this thread's) for another environment.
  EXPECT_EQ(run(other, "assert(type(string.format) == 'function' and N == nil and LEFT == nil)\n"), "");
  other->Release();
  env->Release();
}

// Translated code runs with LuaJIT's compiler on; a LuaJIT script of its own
// interpreted (its cancel hook needs it). Chunks are kept per state, and past
// the most kept they start again: every run still runs its own chunk.
TEST_F(FormulaCompileTest, TranslatedCodeRunsCompiledAndScriptsInterpreted) {
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  qor_formula_v2::FormulaRunner& runner = qor_formula_v2::FormulaRunner::ForThisThread();
  qor_calculate::CancelFlag cancel;
  auto run = [&](const std::string& text, RUN_TYPE type) {
    qor_calculate::IRCode* code = FormulaCompiler::Translate(text, type, {}, nullptr, 0);
    if (!code) return std::string("no compile");
    std::string error;
    if (runner.Run(env, *FormulaCompiler::Payload(code), cancel, error) !=
        qor_formula_v2::FormulaRunner::kDone)
      error = "failed: " + error;
    code->Release();
    return error;
  };
  auto jit_on = [&] {
    lua_State* s = runner.state();
    EXPECT_EQ(luaL_dostring(s, "return require('jit').status()"), 0);
    const bool on = lua_toboolean(s, -1);
    lua_settop(s, 0);
    return on;
  };
  // The number is part of both texts, so the 70 rounds make 140 different chunks. A run that was
  // given a chunk kept for an earlier text would be a mix-up. Formula and script alternate, so
  // each run has to set the compiler mode itself after a run that needed the opposite one.
  for (int i = 0; i < 70; ++i) {
    ASSERT_EQ(run("A:" + std::to_string(i) + ";", kRunTypeFormula), "") << i;
    EXPECT_TRUE(jit_on()) << i;
    // The script checks the mode from inside its own run, since a look at the state afterwards
    // could not tell what held while it ran. A failed assert comes back as a "failed: " string and
    // stops the test at this round.
    ASSERT_EQ(run("assert(not require('jit').status())\nRAN = " + std::to_string(i) + "\n", kRunTypeLua),
              "")
        << i;
  }
  env->Release();
}

// What a run's globals hold is freed by the collection after it, although
// the state keeps the chunk for the next run.
TEST_F(FormulaCompileTest, AKeptChunkLetsGoOfItsRunsGlobals) {
  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  qor_formula_v2::FormulaRunner& runner = qor_formula_v2::FormulaRunner::ForThisThread();
  qor_calculate::CancelFlag cancel;
  // In this Lua dialect a __gc handler works for userdata and not for plain tables, so the probe
  // is a proxy with a metatable of its own. KEEP is the only thing that refers to it, and its
  // finalizer raises the flag once nothing reaches it any more.
  qor_calculate::IRCode* code = FormulaCompiler::Translate(
      "KEEP = newproxy(true)\ngetmetatable(KEEP).__gc = function() _G.KEPT_FREED = true end\n",
      kRunTypeLua, {}, nullptr, 0);
  ASSERT_NE(code, nullptr);
  std::string error;
  ASSERT_EQ(runner.Run(env, *FormulaCompiler::Payload(code), cancel, error),
            qor_formula_v2::FormulaRunner::kDone)
      << error;
  // The collection runs while code is still held. The proxy must therefore go because the run's
  // globals were let go, and not because the compiled code was dropped.
  runner.Collect();
  lua_State* s = runner.state();
  lua_getglobal(s, "KEPT_FREED");
  EXPECT_TRUE(lua_toboolean(s, -1));
  lua_settop(s, 0);
  // The state belongs to the thread and outlives this test, so the flag is removed again. A later
  // check on the same thread would otherwise find it already set.
  lua_pushnil(s);
  lua_setglobal(s, "KEPT_FREED");
  code->Release();
  env->Release();
}

// A chart's refreshes of a formula computed over whole series compile
// nothing after the environment's first runs: a trace compiled at a later
// refresh would grow the process then (its machine code and trace data).
// On a thread of its own, so in a fresh state.
TEST_F(FormulaCompileTest, RefreshesAfterTheTenthCompileNothing) {
  constexpr int kBars = 300, kRuns = 300;
  const char kFour[] =
      "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n"
      "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\n"
      "J:3*K-2*D;\nMID:MA(CLOSE,20);\nUPPER:MID+2*STD(CLOSE,20);\nLOWER:MID-2*STD(CLOSE,20);\n"
      "S:SAR(4,2,20);\n";
  HandBars("600000", 0, kBars);
  std::vector<int32_t> times;
  for (int i = 0; i < kBars; ++i) times.push_back(BarTime(i));
  // A failed ASSERT inside the lambda leaves only the lambda. The thread still ends and is joined,
  // and the failure is recorded with the test.
  std::thread([&] {
    qor_formula_test::Translation t = qor_formula_test::Translate(kFour);
    ASSERT_TRUE(t.ok) << t.reports.all;
    qor_formula_test::FormulaTestDriver driver;
    driver.Configure({"600000"}, "REFRESH", t.script);
    ASSERT_EQ(driver.Register(&t, times), "");
    // The text is translated twice for different ends: the driver's translation registers the data
    // the formula needs, and this one gives the compiled code that the loop runs.
    qor_calculate::IRCode* code = FormulaCompiler::Translate(kFour, kRunTypeFormula, {}, nullptr, 0);
    ASSERT_NE(code, nullptr);
    qor_formula_v2::FormulaRunner& runner = qor_formula_v2::FormulaRunner::ForThisThread();
    lua_State* s = runner.state();
    // The handler counts the 'stop' events, which LuaJIT raises when a trace has been completed.
    // The comparison is strict: a trace finished in run 10 is allowed, one in run 11 makes LATE 1.
    ASSERT_EQ(luaL_dostring(s,
                            "LATE = 0\n"
                            "require('jit').attach(function(what)\n"
                            "  if what == 'stop' and RUN > 10 then LATE = LATE + 1 end end, 'trace')\n"),
              0);
    qor_calculate::CancelFlag cancel;
    for (int run = 1; run <= kRuns; ++run) {
      // RUN is set before each run, also before the first. The handler compares it with a number,
      // and a nil there would raise an error inside the handler.
      lua_pushinteger(s, run);
      lua_setglobal(s, "RUN");
      // The environment has a single object, already used up by the previous refresh. Each round
      // therefore resets the position, steps to the object again and sets its times, in this
      // order, before the formula runs.
      driver.env->ResetCurrentObject();
      ASSERT_TRUE(driver.env->NextObject());
      driver.env->SetHistTime();
      std::string error;
      ASSERT_EQ(runner.Run(driver.env, *FormulaCompiler::Payload(code), cancel, error),
                qor_formula_v2::FormulaRunner::kDone)
          << run << ": " << error;
      runner.Collect();
    }
    lua_getglobal(s, "LATE");
    EXPECT_EQ(lua_tointeger(s, -1), 0) << "traces compiled after the tenth run";
    lua_settop(s, 0);
    code->Release();
  }).join();
}

// Only the address of this observer matters: the test compares it with the one stored in the
// environment's task. Notify has to be defined for the struct to be instantiated.
struct Observed : qor_formula::Observer {
  void Notify(int) override {}
};

// Names are appended to the caller's vector in the environment's own order, next to the values
// returned. Callers that reuse the vector clear it first, or the names of the previous environment
// would stay in front.
std::vector<double> ParamValues(qor_formula::Environment* env, std::vector<std::string>* names) {
  std::vector<double> values;
  for (const auto& p : env->GetParams()) {
    names->push_back(p.first);
    values.push_back(p.second->data[0]);
  }
  return values;
}

TEST_F(FormulaCompileTest, AnEnvironmentIsConfiguredFromTheDescriptionAndTheStore) {
  Observed observer;
  qor_calculate::EnvironmentInfo info = Info("Macd", "600000.SH");
  info.observer = &observer;
  info.market = "SH000001";
  info.period = kPeriodWeek;
  info.split = "1";
  info.cycleEnd = -1;
  info.curIndiName = "MACD指标";
  info.dataStart = 3;
  info.dataCount = 40;
  info.runTimes = 2;
  info.extraFlag = 1;
  // A double, a 64-bit integer, and a block of another type: its default.
  MemBlock* blocks[3] = {NewParamBlock(0, 10), NewParamBlock(2, 20), NewParamBlock(5, 30)};
  // The blocks are added without names, so they are matched by position: 10 goes to SHORT, 20 to
  // LONG, and the third belongs to MID.
  for (MemBlock* b : blocks) info.params.push_back({"", b});
  qor_formula::Environment* env = Center()->GetIndiEnvironment(info);
  // The blocks are freed before any value is read back. The checks below thus also show that the
  // environment keeps its own copies and does not point into the caller's memory.
  for (MemBlock* b : blocks) std::free(b);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->GetMarket(), "SH000001");
  EXPECT_EQ(env->GetPeriod(), kPeriodWeek);
  EXPECT_EQ(env->GetSplit(), "1");
  EXPECT_EQ(env->settings->cycle_start, BarTime(0));
  EXPECT_EQ(env->settings->cycle_end, -1);
  EXPECT_EQ(env->GetObjects(), std::vector<std::string>{"600000"});
  EXPECT_EQ(env->GetIndiType(), qor_formula::kIndiTypeDefault);
  EXPECT_EQ(env->GetName(), "Macd");
  EXPECT_EQ(env->GetScriptText(), qor_formula_v2::IndicatorManager::GetInstance()->Find("MACD")->formula);
  EXPECT_EQ(env->GetRunType(), kRunTypeFormula);
  // The name in brackets shows the values in use, not those handed in: the third block holds 30,
  // but its type is not accepted, so the definition's 9 appears.
  EXPECT_EQ(env->GetCurIndiname(), "MACD指标(10,20,9)");
  EXPECT_EQ(env->GetStart(), 3);
  EXPECT_EQ(env->GetCount(), 40);
  EXPECT_EQ(env->GetRuntimes(), 2);
  EXPECT_TRUE(env->settings->deferred_time_table) << "a non-zero extra flag";
  EXPECT_FALSE(env->IsSyncRun());
  std::vector<std::string> names;
  EXPECT_EQ(ParamValues(env, &names), (std::vector<double>{10, 20, 9}));
  EXPECT_EQ(names, (std::vector<std::string>{"SHORT", "LONG", "MID"})) << "the definition's names";
  ASSERT_EQ(env->GetTasks().size(), 1u);
  EXPECT_EQ(env->GetTasks()[0].observer, &observer) << "stored, never called";
  env->Release();

  // A value outside its own bounds takes the default; missing ones too.
  qor_calculate::EnvironmentInfo out_of_range = Info("KDJ");
  MemBlock* wide = NewParamBlock(0, 150);
  out_of_range.params.push_back({"", wide});
  out_of_range.sync = 1;
  env = Center()->GetIndiEnvironment(out_of_range);
  std::free(wide);
  ASSERT_NE(env, nullptr);
  names.clear();
  // 150 is refused, so the first parameter falls back to 9. The second and third were not given
  // and take 3 each.
  EXPECT_EQ(ParamValues(env, &names), (std::vector<double>{9, 3, 3}));
  EXPECT_TRUE(env->IsSyncRun());
  EXPECT_FALSE(env->settings->deferred_time_table) << "4001 waits for the chart's bars";
  env->Release();

  // Formula text of no store entry: the caller's own names and values.
  qor_calculate::EnvironmentInfo text = Info("OWN");
  // With run type 0 the script text itself is the formula, and the name OWN is not needed to find
  // one. The definition's names are missing in this case, so the caller has to name N.
  text.runType = 0;
  text.scriptText = kFormula;
  MemBlock* n = NewParamBlock(0, 8);
  text.params.push_back({"N", n});
  env = Center()->GetIndiEnvironment(text);
  std::free(n);
  ASSERT_NE(env, nullptr);
  names.clear();
  EXPECT_EQ(ParamValues(env, &names), std::vector<double>{8});
  EXPECT_EQ(names, std::vector<std::string>{"N"});
  EXPECT_EQ(env->GetScriptText(), kFormula);
  env->Release();

  // A LuaJIT file of the indicator folder.
  qor_calculate::EnvironmentInfo file = Info("ANY");
  file.runType = 1;
  // With run type 1 this field holds a file name. The environment then carries the file's
  // contents, which is why GetScriptText is compared with the Lua source and not with
  // "lua_ma.lua".
  file.scriptText = "lua_ma.lua";
  env = Center()->GetIndiEnvironment(file);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->GetRunType(), kRunTypeLua);
  EXPECT_EQ(env->GetScriptText(), kLuaMa);
  env->Release();
}

TEST_F(FormulaCompileTest, DescriptionsWithoutAnIndicatorGetNoEnvironment) {
  // The run type decides which column counts: 2 looks the name up in the store, 0 takes script as
  // formula text, 1 takes it as a file name. So MA with run type 0 and an empty script gets
  // nothing, although the name alone is enough with run type 2.
  struct Case {
    const char* what;
    int32_t indi_type;
    int32_t run_type;
    const char* name;
    const char* script;
    bool made;
  };
  // clang-format off
  const Case cases[] = {
      {"kind 2",                     2, 2, "MA",      "",              true},
      {"kind 3",                     3, 2, "MA",      "",              true},
      {"kind 4",                     4, 2, "MA",      "",              true},
      {"kind 7",                     7, 2, "MA",      "",              true},
      {"kind 1",                     1, 2, "MA",      "",              false},
      {"kind 5",                     5, 2, "MA",      "",              false},
      {"kind 0",                     0, 2, "MA",      "",              false},
      {"an unknown name",            7, 2, "NOPE",    "",              false},
      {"a store file that is gone",  7, 2, "MISSING", "",              false},
      {"run type 3",                 7, 3, "MA",      "",              false},
      {"empty formula text",         7, 0, "MA",      "",              false},
      {"a file outside the folder",  7, 1, "X",       "../loop.lua",   false},
      {"a path",                     7, 1, "X",       "lua/loop.lua",  false},
      {"not a LuaJIT file",          7, 1, "X",       "loop.txt",      false},
      {"no such file",               7, 1, "X",       "none.lua",      false},
      {"a file of the folder",       7, 1, "X",       "loop.lua",      true},
  };
  // clang-format on
  for (const Case& c : cases) {
    qor_calculate::EnvironmentInfo info = Info(c.name);
    info.indiType = c.indi_type;
    info.runType = c.run_type;
    info.scriptText = c.script;
    qor_formula::Environment* env = Center()->GetIndiEnvironment(info);
    EXPECT_EQ(env != nullptr, c.made) << c.what;
    // These environments are not handed to a run, which would have taken over the reference, so
    // the test gives it back here.
    if (env) env->Release();
  }
}

}  // namespace
}  // namespace qor_engine_test
