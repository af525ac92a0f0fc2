// The centre's synchronous entries for the second script language, through
// qor_core's scheduler on the tests' UI thread: a layout's handlers served
// by host sources and run as call texts, and functions of script files run
// on the calling thread with their results, their cache and their failures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "center_v2_support.h"
#include "event_target_source.h"

namespace qor_script_v2_test {
namespace {

using qor_value::Value;

// Matches "Output:" only as a prefix and cuts off its seven characters. The notices' order is
// kept, so element 0 is the first report the client was given.
std::vector<std::string> Reports(RecordingClient& client) {
  std::vector<std::string> out;
  for (const std::string& n : client.Notices())
    if (n.rfind("Output:", 0) == 0) out.push_back(n.substr(7));
  return out;
}

// Adds 1 for each notice that is exactly "CompileBegin", so it counts compiles started, failed
// ones included.
int Compiles(RecordingClient& client) {
  int n = 0;
  for (const std::string& s : client.Notices()) n += s == "CompileBegin";
  return n;
}

// Turns the table into its serialized bytes so that two states of it compare with ==. The buffer
// is sized by table_size before table_tobuff fills it, so the table must not change between the
// two calls.
std::string Bytes(table_t* table) {
  std::string bytes(static_cast<size_t>(table_size(table)), '\0');
  table_tobuff(table, bytes.data());
  return bytes;
}

TEST_F(CentreV2Test, HostSourcesServeALayoutsHandlersToItsCallTexts) {
  const std::string pick = Name("OnPick");
  const std::string show = Name("OnShow");
  // Both handlers stand in one text, as in a layout. EventTargetSource cuts from "function NAME"
  // to the first "end", so a handler's name and body here must not contain those three letters.
  const std::string scripts = "function " + pick + "(kind, code)\n  this.LoadBuffer(kind + ':' + code);\nend\n" +
                              "function " + show + "(x)\n  this.LoadBuffer('show:' + x);\nend\n";
  const std::string layout = "/layouts/" + Name("page") + ".xml";
  // Both sources carry the same path, so the path alone does not tell them apart: Resolve matches
  // the function's name, and GetSource gives only that source's own function.
  EventTargetSource pick_source(pick, scripts, layout);
  EventTargetSource show_source(show, scripts, layout);
  ASSERT_TRUE(Center()->AddSource(&pick_source));
  ASSERT_TRUE(Center()->AddSource(&show_source));
  EXPECT_FALSE(Center()->AddSource(&pick_source)) << "a second add of the same source";
  EXPECT_FALSE(Center()->AddSource(nullptr));

  // As the host runs an event: on the UI thread, at once, for the view.
  auto run = [&](const std::string& call, RecordingClient* client) {
    bool ok = false;
    // OnUi returns only after the closure has run, so ok and the caller's client can be captured
    // by reference.
    OnUi([&] { ok = Center()->RunScriptSync_v2(call.c_str(), layout.c_str(), &object_, client); });
    return ok;
  };
  RecordingClient first;
  EXPECT_TRUE(run(pick + "('a','x y');", &first)) << testing::PrintToString(first.Notices());
  // Both compiles come before RunBegin: the handler is found and compiled while the call text is
  // being linked, not when the call is reached.
  EXPECT_EQ(first.Notices(), (Notices{"CompileBegin", "CompileEnd:1", "CompileBegin", "CompileEnd:1",
                                      "RunBegin", "RunEnd:1", "Release"}))
      << "the call text, then the handler it calls";
  RecordingClient again;
  EXPECT_TRUE(run(pick + "('b','2');", &again));
  // The one compile left is that of the call text, which differs from the first run's text.
  EXPECT_EQ(Compiles(again), 1) << "the handler's text is cached";
  RecordingClient other;
  EXPECT_TRUE(run(show + "('1');", &other)) << "two sources on one path each resolve their own function";
  EXPECT_EQ(object_.Calls(), (Notices{"LoadBuffer:a:x y", "LoadBuffer:b:2", "LoadBuffer:show:1"}));
  for (win::DWORD t : object_.Threads()) EXPECT_EQ(t, SchedulerUiThread()->id());

  // The local script folder is asked first.
  ModuleFolder().Write("cfg/script/" + show, "function " + show + "(x) this.LoadBuffer('local'); end");
  RecordingClient local;
  // show_source is still registered here, so 'local' can only come from the file just written,
  // which bears the function's bare name without an extension.
  EXPECT_TRUE(run(show + "('1');", &local));
  EXPECT_EQ(object_.Calls().back(), "LoadBuffer:local");
  ModuleFolder().Remove(ScriptPath(show));

  // Removed, the name is unresolved: the run fails with a report, and a
  // second removal is refused.
  EXPECT_TRUE(Center()->RemoveSource(&pick_source));
  EXPECT_FALSE(Center()->RemoveSource(&pick_source));
  RecordingClient removed;
  // The handler ran twice above and its text was cached, yet the call must fail: a cached compile
  // does not keep a removed source's function reachable.
  EXPECT_FALSE(run(pick + "('c','3');", &removed));
  ASSERT_EQ(Reports(removed).size(), 1u);
  EXPECT_NE(Reports(removed)[0].find("链接错误：调用的函数" + pick + "没有定义"), std::string::npos)
      << Reports(removed)[0];
  EXPECT_EQ(removed.Notices().back(), "Release");
  EXPECT_EQ(removed.Notices()[removed.Notices().size() - 2], "RunEnd:0");
  EXPECT_TRUE(Center()->RemoveSource(&show_source));
  // Two calls came from the pick handler, one from the show handler and one from the local file.
  // The failed run added none.
  EXPECT_EQ(object_.Calls().size(), 4u);
}

TEST_F(CentreV2Test, AFileFunctionGivesItsValueAndIsCompiledOnceUntilTheFileChanges) {
  const std::string name = WriteScript(
      "function Whole() return 41 + 1; end\n"
      "function Decimal() return 2.5 * 2; end\n"
      "function Joined(a, b) return a + '-' + b; end\n");
  const struct {
    // The type decides which expectation is compared: number for the int and float rows, text for
    // the string row. The other field is a filler.
    const char* function;
    std::vector<Value> args;
    qor_value::ValueType type;
    double number;
    const char* text;
  } cases[] = {
      {"Whole", {}, qor_value::kInt, 42, nullptr},
      {"Decimal", {}, qor_value::kFloat, 5.0, nullptr},
      {"Joined", {Value("a"), Value(7)}, qor_value::kString, 0, "a-7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // Starts with a value no case returns, so a run that leaves the result untouched fails the
    // type or text check.
    Value result("stale");
    EXPECT_TRUE(Center()->RunScriptFunctionSync_v2(c.function, &c.args, &result, name.c_str(), nullptr, nullptr));
    ASSERT_EQ(result.Type(), c.type);
    if (c.type == qor_value::kInt) {
      EXPECT_EQ(result.Int(), c.number);
    } else if (c.type == qor_value::kFloat) {
      // 2.5 * 2 is the whole number 5 but must stay a float; the Joined row likewise shows the int
      // 7 turned into text by '+', giving "a-7".
      EXPECT_DOUBLE_EQ(result.Float(), c.number);
    } else {
      EXPECT_STREQ(result.Str(), c.text);
    }
  }

  // Cached: the next run compiles nothing, under either name of the file.
  RecordingClient cached;
  Value result;
  // Null stands for an empty argument list here, which suits Whole because it has no parameters.
  EXPECT_TRUE(Center()->RunScriptFunctionSync_v2("Whole", nullptr, &result, name.c_str(), nullptr, &cached));
  EXPECT_EQ(cached.Notices(), (Notices{"RunBegin", "RunEnd:1", "Release"}));
  // A changed file is compiled again.
  ModuleFolder().Write("cfg/script/" + name, "function Whole() return 7; end\n");
  namespace fs = std::filesystem;
  // Moves the file's time two seconds on, so it differs from the one seen at the first compile
  // even when both writes fall within one step of the file system's clock.
  fs::last_write_time(ScriptPath(name), fs::last_write_time(ScriptPath(name)) + std::chrono::seconds(2));
  RecordingClient touched;
  // Asks by the full path this time; the relative name below must then find this new compile
  // instead of making its own.
  EXPECT_TRUE(Center()->RunScriptFunctionSync_v2("Whole", nullptr, &result, ScriptPath(name).c_str(), nullptr,
                                                 &touched));
  EXPECT_EQ(result.Int(), 7);
  EXPECT_EQ(Compiles(touched), 1);
  RecordingClient relative;
  EXPECT_TRUE(Center()->RunScriptFunctionSync_v2("Whole", nullptr, &result, name.c_str(), nullptr, &relative));
  EXPECT_EQ(result.Int(), 7);
  EXPECT_EQ(Compiles(relative), 0) << "the relative name is the same file";
}

TEST_F(CentreV2Test, AFailedRunGivesFalseAndANullResult) {
  const std::string name = WriteScript("function Broken(x) return x / 0; end\nfunction NoValue() end\n");
  const std::string bad = WriteScript("function Bad( end\n");
  const struct {
    const char* what;
    // The missing file's name is built from the unique name of this case, so no other test can
    // have written it.
    std::string source;
    const char* function;
    int args;
    const char* report;
  } cases[] = {
      {"a missing file", "missing_" + name, "Broken", 1, "找不到模块missing_"},
      {"an unknown function", name, "Unknown", 0, "调用的函数Unknown没有定义"},
      {"a run-time error", name, "Broken", 1, "运行错误：函数Broken：除数为零"},
      {"a compile error", bad, "Bad", 0, "编译错误："},
      {"a wrong argument count", name, "Broken", 0, "函数Broken需要1个参数"},
      {"a module leaving the folder", "../" + name, "Broken", 1, "找不到模块../"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingClient client;
    // Every argument is the int 1, so Broken(1) gets as far as 1 / 0, while the row with 0
    // arguments is stopped by the parameter count.
    std::vector<Value> args(static_cast<size_t>(c.args), Value(1));
    Value result("stale");
    EXPECT_FALSE(Center()->RunScriptFunctionSync_v2(c.function, &args, &result, c.source.c_str(), nullptr,
                                                    &client));
    EXPECT_TRUE(result.IsNull());
    const std::vector<std::string> reports = Reports(client);
    ASSERT_FALSE(reports.empty());
    // Only the first report is compared, and only in part, since the full text may also carry
    // names that change from run to run.
    EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
    ASSERT_GE(client.Notices().size(), 2u);
    EXPECT_EQ(client.Notices()[client.Notices().size() - 2], "RunEnd:0");
    EXPECT_EQ(client.Notices().back(), "Release");
  }
  // A function that returns nothing succeeds with a null result.
  Value result("stale");
  EXPECT_TRUE(Center()->RunScriptFunctionSync_v2("NoValue", nullptr, &result, name.c_str(), nullptr, nullptr));
  EXPECT_TRUE(result.IsNull());
  // A stopped centre refuses and still answers the client.
  Center()->UnInit();
  RecordingClient refused;
  result = Value("stale");
  EXPECT_FALSE(Center()->RunScriptFunctionSync_v2("NoValue", nullptr, &result, name.c_str(), nullptr, &refused));
  EXPECT_TRUE(result.IsNull());
  // There is no RunBegin, because nothing was started, but the client still gets its closing pair
  // and can be let go.
  EXPECT_EQ(refused.Notices(), (Notices{"RunEnd:0", "Release"}));
  // Started again so that TearDown finds a running centre to stop.
  ASSERT_TRUE(Center()->Init(nullptr));
}

TEST_F(CentreV2Test, OnTheUiThreadTheObjectIsCalledAtOnceAndTheCallersTablesStayAsTheyWere) {
  // As an info item paints: on the UI thread, with arguments the script
  // writes into, and a result that is one of the arguments.
  const std::string name = WriteScript(
      "function Value(m, code)\n"
      "  first = this.FirstLoad();\n"
      "  m[0, 'obj'] = 'CHANGED';\n"
      "  d = m[0, 'data']; d[0, 'v'] = 99;\n"
      "  return first + ':' + code + ':' + d[0, 'v'];\n"
      "end\n");
  table_t* table = table_create("obj:16c;data:t", 1, "answer");
  // The length 9 is the 8 characters of "SH600000" plus the closing zero.
  table_set_buff(table, 0, 0, "SH600000", 9, 0);
  table_t* nested = table_create("v:i", 1, "data");
  table_set_int(nested, 0, 0, 5);
  table_set_table(table, 0, 1, nested, 0);
  table_destory(nested);
  const std::string before = Bytes(table);
  std::vector<Value> args(2);
  args[0].ToMatrix(table, false);
  args[1] = Value("600000");
  // The result overwrites "600000", so the script must have its own copy of the argument or be
  // done with it before the result is written.
  Value* result = &args[1];  // the caller's own argument receives the result
  bool ok = false;
  OnUi([&] {
    ok = Center()->RunScriptFunctionSync_v2("Value", &args, result, name.c_str(), &object_, nullptr);
  });
  EXPECT_TRUE(ok);
  // The 1 comes from FirstLoad, 600000 is the argument as passed, and 99 is the value the script
  // wrote over the 5 in its copy of the nested table.
  EXPECT_STREQ(result->Str(), "1:600000:99");
  EXPECT_EQ(Bytes(table), before) << "the script wrote its own copy";
  EXPECT_EQ(object_.Calls(), Notices{"FirstLoad"});
  EXPECT_EQ(object_.Threads(), std::vector<win::DWORD>{SchedulerUiThread()->id()});
  // The arguments go first, while the table that args[0] was made from still exists.
  args.clear();
  table_destory(table);
}

TEST_F(CentreV2Test, WhileItPaintsTheUiThreadWaitsForNoPoolThread) {
  // Every pool thread held before it takes a task, and more tasks queued
  // behind them: a run on the UI thread still runs, and calls its object.
  const std::string name = WriteScript("function Item(x) return this.FirstLoad() + x; end\n");
  // Static, so the gate outlives this test body for any pool thread still leaving it. It is reset
  // because a repeated run of the test would otherwise find it already set.
  static win::Event gate(true, false);
  gate.Reset();
  qor_calculate::CenterTestAccess::SetDispatchGate(&gate);
  std::vector<std::unique_ptr<RecordingClient>> queued(80);
  for (auto& client : queued) {
    client = std::make_unique<RecordingClient>();
    // These runs give Item no argument and no object. How they end is not checked; they are here
    // to fill the queue, and each must be released.
    ASSERT_NE(Center()->RunScriptFunctionAsync_v2("Item", nullptr, name.c_str(), nullptr, client.get()), 0u);
  }
  bool ok = false;
  Value result;
  std::vector<Value> args{Value(1)};
  win::Event painted(true, false);
  // Posted instead of going through OnUi, so that the wait below has a limit of 10 seconds and a
  // blocked UI thread shows as a failure, not as a hang.
  SchedulerUiThread()->Post([&] {
    ok = Center()->RunScriptFunctionSync_v2("Item", &args, &result, name.c_str(), &object_, nullptr);
    painted.Set();
  });
  const win::DWORD waited = painted.Wait(10000);
  // The gate is taken away before it is opened, so later tasks do not meet it, and both happen
  // before the ASSERT, so a failure does not leave the pool held.
  qor_calculate::CenterTestAccess::SetDispatchGate(nullptr);
  gate.Set();
  ASSERT_EQ(waited, win::WAIT_OBJECT_0) << "the UI thread waited for the pool";
  EXPECT_TRUE(ok);
  // FirstLoad gives 1 and x is 1, so the sum is 2.
  EXPECT_EQ(result.Int(), 2);
  // The clients must stay alive until the centre has released them, so each one is waited for
  // before the vector goes.
  for (auto& client : queued) ASSERT_TRUE(client->WaitReleased(20000));

  // Arguments that cannot be copied (matrices nested past what a copy
  // follows) give false and a null result: nothing is thrown at the painter.
  Value deep;
  deep.ToMatrix(1, 1)->SetAt(0, 0, Value(1));
  // Each pass puts the value so far into a new 1 by 1 matrix. With the innermost one, 101 passes
  // make 102 nested matrices.
  for (int i = 0; i < 101; ++i) {
    Value up;
    up.ToMatrix(1, 1)->SetAt(0, 0, deep);
    deep = std::move(up);
  }
  std::vector<Value> uncopyable{deep};
  RecordingClient client;
  result = Value("stale");
  OnUi([&] {
    ok = Center()->RunScriptFunctionSync_v2("Item", &uncopyable, &result, name.c_str(), &object_, &client);
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(result.IsNull());
  // The synchronous entry releases its client even on this failure. The asynchronous one below
  // returns 0 and sends no notice, so there the caller must not wait for a release.
  EXPECT_EQ(client.Notices().back(), "Release");
  RecordingClient refused;
  EXPECT_EQ(Center()->RunScriptFunctionAsync_v2("Item", &uncopyable, name.c_str(), &object_, &refused), 0u)
      << "the asynchronous run refuses it at once";
  EXPECT_TRUE(refused.Notices().empty()) << "a refused task's client stays its caller's";
}

}  // namespace
}  // namespace qor_script_v2_test
