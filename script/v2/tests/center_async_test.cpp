// Asynchronous runs of script functions on the centre's pool, through
// qor_core's scheduler: a unit's argument sets reach the script as copies,
// its calls reach the script object on the UI thread in order, the notices
// come in order with one Release whatever happens, and the object's marks
// decide which calls a script may make.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"
#include "center_v2_support.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/tests/log_capture.h"
#include "core/tests/object_slot.h"
#include "unit_answer.h"

namespace qor_script_v2_test {
namespace {

using qor_calculate::CenterTestAccess;
using qor_script_test::Eventually;
using qor_value::Value;

std::string Bytes(table_t* table) {
  std::string bytes(static_cast<size_t>(table_size(table)), '\0');
  table_tobuff(table, bytes.data());
  return bytes;
}

// The security's description as a unit passes it: one row, the code and
// five numbers.
Value Info() {
  Value info;
  qor_value::Matrix* m = info.ToMatrix(1, 6);
  m->SetAt(0, 0, Value("SH600000"));
  for (uint32_t c = 1; c < 6; ++c) m->SetAt(0, c, Value(static_cast<int>(c * 10)));
  return info;
}

// Notices with each Output cut to its head, and the Outputs apart.
Notices Heads(RecordingClient& client, std::vector<std::string>* outputs = nullptr) {
  Notices heads;
  for (const std::string& n : client.Notices()) {
    if (n.rfind("Output:", 0) == 0) {
      heads.push_back("Output");
      if (outputs) outputs->push_back(n.substr(7));
    } else {
      heads.push_back(n);
    }
  }
  return heads;
}

Notices Prints(RecordingClient& client) {
  Notices prints;
  for (const std::string& n : client.Notices())
    if (n.rfind("Print:", 0) == 0) prints.push_back(n.substr(6));
  return prints;
}

const char kUnitScript[] =
    "function Calc(info, today, history)\n"
    "  first = this.FirstLoad();\n"
    "  saved = this.LoadBuffer('bars');\n"
    "  push = this.GetPushData('p');\n"
    "  src = today;\n"
    "  if (IsNull(src)) { src = history; }\n"
    "  Print(first + ';' + Rows(saved) + 'x' + Cols(saved) + ';' + Rows(push) + ';' + info[0, 0] + ','\n"
    "        + info[0, 5] + ';' + Rows(src) + 'x' + Cols(src));\n"
    "  out = Matrix(1, 2);\n"
    "  if (Rows(src) > 0) {\n"
    "    d = src[0, 'data'];\n"
    "    d[0, 'close'] = Price('1.25');\n"
    "    src[0, 'obj'] = 'CHANGED';\n"
    "    info[0, 0] = 'CHANGED';\n"
    "    this.SaveBuffer(d, 'bars');\n"
    "    out[0, 0] = src[0, 'obj'] + '/' + src[1, 'obj'];\n"
    "    out[0, 1] = d[0, 'close'];\n"
    "  }\n"
    "  this.Send(out);\n"
    "end\n";

TEST_F(CentreV2Test, AUnitsArgumentSetsReachTheScriptAsCopiesAndItsCallsReachTheObjectInOrder) {
  const std::string name = WriteScript(kUnitScript);
  table_t* today = MakeAnswer();
  table_t* history = MakeAnswer();
  table_t* none = table_create("", 0, "data");
  table_t* empty = table_create("a:c", 0, "data");
  table_t* tables[] = {today, history, none, empty};
  std::vector<std::string> before;
  for (table_t* t : tables) before.push_back(Bytes(t));
  auto over = [](table_t* t) {
    Value v;
    v.ToMatrix(t, false);
    return v;
  };
  // As a unit builds them: today's answer with an empty history, a history
  // answer without today's, and the empty tables a script object hands out.
  std::vector<std::vector<Value>> sets = {
      {Info(), over(today), over(none)},
      {Info(), Value(), over(history)},
      {Info(), over(empty), over(none)},
  };
  const Notices expected_prints[] = {
      {"1;0x1;0;SH600000,50;2x2"},
      {"0;2x2;0;SH600000,50;2x2"},
      {"0;2x2;0;SH600000,50;0x1"},
  };
  const Notices expected_calls[] = {
      {"FirstLoad", "LoadBuffer:bars", "GetPushData", "SaveBuffer:bars", "Send"},
      {"FirstLoad", "LoadBuffer:bars", "GetPushData", "SaveBuffer:bars", "Send"},
      {"FirstLoad", "LoadBuffer:bars", "GetPushData", "Send"},
  };
  for (size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE("argument set " + std::to_string(i));
    object_.Clear();
    // Held queued while the caller changes its own tables: the run must see
    // what they held when it was queued.
    static win::Event gate(true, false);
    gate.Reset();
    CenterTestAccess::SetDispatchGate(&gate);
    RecordingClient client;
    const unsigned id = Center()->RunScriptFunctionAsync_v2("Calc", &sets[i], name.c_str(), &object_, &client);
    ASSERT_NE(id, 0u);
    table_set_buff(today, 0, 0, "LATE", 5, 0);
    table_set_buff(history, 0, 0, "LATE", 5, 0);
    sets[i][0].Matrix().SetAt(0, 0, Value("LATE"));
    CenterTestAccess::SetDispatchGate(nullptr);
    gate.Set();
    ASSERT_TRUE(client.WaitReleased());
    std::vector<std::string> outputs;
    const Notices heads = Heads(client, &outputs);
    EXPECT_TRUE(outputs.empty()) << outputs[0];
    EXPECT_EQ(Prints(client), expected_prints[i]);
    EXPECT_EQ(heads.back(), "Release");
    EXPECT_EQ(heads[heads.size() - 2], "RunEnd:1");
    for (unsigned notice_id : client.Ids()) EXPECT_TRUE(notice_id == id || notice_id == 0);
    EXPECT_EQ(object_.Calls(), expected_calls[i]);
    for (win::DWORD t : object_.Threads()) EXPECT_EQ(t, SchedulerUiThread()->id());
    // What the script sent, read on the UI thread where the object keeps it.
    OnUi([&] {
      ASSERT_EQ(object_.Sent().size(), 1u);
      const qor_value::Matrix& sent = object_.Sent()[0].Matrix();
      if (i < 2) {
        EXPECT_STREQ(sent.GetAt(0, 0).Str(), "CHANGED/SZ000001");
        EXPECT_DOUBLE_EQ(PFloat(sent.GetAt(0, 1).Pfloat()).GetValue(), 1.25);
      } else {
        EXPECT_TRUE(sent.GetAt(0, 0).IsNull());
      }
    });
    table_set_buff(today, 0, 0, "SH600000", 9, 0);
    table_set_buff(history, 0, 0, "SH600000", 9, 0);
  }
  for (size_t t = 0; t < std::size(tables); ++t)
    EXPECT_EQ(Bytes(tables[t]), before[t]) << "the caller's table " << t << " as it was";
  sets.clear();
  for (table_t* t : tables) table_destory(t);
}

TEST_F(CentreV2Test, EveryTaskGetsItsNoticesInOrderAndOneRelease) {
  const std::string good = WriteScript("function f() return 1; end\n");
  const std::string broken = WriteScript("function f( end\n");
  const std::string other = WriteScript("function g() return 1; end\n");
  const std::string endless = WriteScript("function f() while (1) { } end\n");
  const std::string calls = WriteScript("function f() return this.FirstLoad(); end\n");
  const struct {
    const char* what;
    std::string source;
    bool with_object;
    Notices notices;
    const char* output;
  } cases[] = {
      {"a run", good, true, {"CompileBegin", "CompileEnd:1", "RunBegin", "RunEnd:1", "Release"}, nullptr},
      {"a compile failure", broken, true,
       {"CompileBegin", "Output", "CompileEnd:0", "RunEnd:0", "Release"}, "编译错误："},
      {"an unknown function", other, true,
       {"CompileBegin", "CompileEnd:1", "Output", "RunEnd:0", "Release"}, "调用的函数f没有定义"},
      {"a missing module", "missing.qs", true, {"Output", "RunEnd:0", "Release"}, "找不到模块missing.qs"},
      {"a `this` call without an object", calls, false,
       {"CompileBegin", "CompileEnd:1", "RunBegin", "Output", "RunEnd:0", "Release"}, "没有可调用的对象"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingClient client;
    ASSERT_NE(Center()->RunScriptFunctionAsync_v2("f", nullptr, c.source.c_str(),
                                                  c.with_object ? &object_ : nullptr, &client),
              0u);
    ASSERT_TRUE(client.WaitReleased());
    std::vector<std::string> outputs;
    EXPECT_EQ(Heads(client, &outputs), c.notices);
    if (c.output) {
      ASSERT_EQ(outputs.size(), 1u);
      EXPECT_NE(outputs[0].find(c.output), std::string::npos) << outputs[0];
    }
    EXPECT_EQ(client.Releases(), 1);
  }

  // Cancelled while queued: it never runs.
  static win::Event gate(true, false);
  gate.Reset();
  CenterTestAccess::SetDispatchGate(&gate);
  RecordingClient queued;
  const unsigned queued_id = Center()->RunScriptFunctionAsync_v2("f", nullptr, good.c_str(), nullptr, &queued);
  ASSERT_NE(queued_id, 0u);
  EXPECT_TRUE(Center()->Cancel(queued_id));
  CenterTestAccess::SetDispatchGate(nullptr);
  gate.Set();
  ASSERT_TRUE(queued.WaitReleased());
  EXPECT_EQ(queued.Notices(), (Notices{"RunEnd:0", "Release"}));

  // Cancelled while it runs: it stops at its loop.
  RecordingClient running;
  const unsigned running_id =
      Center()->RunScriptFunctionAsync_v2("f", nullptr, endless.c_str(), nullptr, &running);
  ASSERT_NE(running_id, 0u);
  ASSERT_TRUE(Eventually([&] { return Heads(running).size() >= 3; }));
  EXPECT_TRUE(Center()->Cancel(running_id));
  ASSERT_TRUE(running.WaitReleased());
  std::vector<std::string> outputs;
  EXPECT_EQ(Heads(running, &outputs),
            (Notices{"CompileBegin", "CompileEnd:1", "RunBegin", "Output", "RunEnd:0", "Release"}));
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_NE(outputs[0].find("运行被取消"), std::string::npos) << outputs[0];
}

TEST_F(CentreV2Test, AScriptMayCallOnlyWhatItsObjectsMarksAdmit) {
  const std::string name = WriteScript(
      "function f(id)\n"
      "  Print(this.FirstLoad());\n"
      "  this.TakeTable(id);\n"
      "  Print('after');\n"
      "end\n");
  qor_core_test::LogCapture log;
  RecordingClient client;
  std::vector<Value> args{Value(12345)};
  ASSERT_NE(Center()->RunScriptFunctionAsync_v2("f", &args, name.c_str(), &object_, &client), 0u);
  ASSERT_TRUE(client.WaitReleased());
  std::vector<std::string> outputs;
  const Notices heads = Heads(client, &outputs);
  EXPECT_EQ(Prints(client), Notices{"1"}) << "the method marked for scripts ran";
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_NE(outputs[0].find("调用this.TakeTable失败：命令未执行@3,"), std::string::npos) << outputs[0];
  EXPECT_EQ(heads[heads.size() - 2], "RunEnd:0");
  EXPECT_EQ(object_.Calls(), Notices{"FirstLoad"}) << "the method marked in-process only never ran";
  EXPECT_EQ(log.Count("命令调度：脚本调用的命令(TakeTable)只能在进程内调用，拒绝执行！"), 1);

  // The same method called in-process runs.
  cmd_system::CmdInvokeProxy proxy(nullptr);
  Value id(12345);
  std::vector<Value*> params{&id};
  Value result;
  EXPECT_TRUE(proxy.SendCommand(&object_, "TakeTable", &params, &result, 20000));
  EXPECT_EQ(result.Int(), 1);
  EXPECT_EQ(object_.Calls().back(), "TakeTable");

  // Synchronously on the UI thread the rule is the same.
  bool ok = true;
  OnUi([&] { ok = Center()->RunScriptFunctionSync_v2("f", &args, nullptr, name.c_str(), &object_, nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(log.Count("脚本调用的命令(TakeTable)"), 2);
}

TEST_F(CentreV2Test, EachRunEndStartsTheNextQueuedRunThroughTheObject) {
  // As a unit's client does: RunEnd, on the pool thread, sends
  // "NotifyCommand" to the script object and waits for the UI thread, where
  // the handler drops the finished argument set and starts the next one.
  const std::string name = WriteScript("function Calc(n) Print(this.FirstLoad() + ':' + n); end\n");
  std::deque<std::vector<Value>> queue = {{Value(0)}, {Value(1)}, {Value(2)}};  // the UI thread's
  std::vector<unsigned> ids;                                                    // the UI thread's
  win::Event drained(true, false);
  RecordingClient client;
  auto start = [&] {
    ids.push_back(Center()->RunScriptFunctionAsync_v2("Calc", &queue.front(), name.c_str(), &object_, &client));
  };
  std::atomic<int> notified{0};
  client.OnRunEnd([&](unsigned, bool) {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    if (proxy.SendCommand(&object_, "NotifyCommand", nullptr, nullptr, cmd_system::CmdInvokeProxy::kInfinite))
      ++notified;
  });
  object_.OnNotify([&] {
    queue.pop_front();
    if (queue.empty()) {
      drained.Set();
    } else {
      start();
    }
  });
  OnUi(start);
  ASSERT_EQ(drained.Wait(20000), win::WAIT_OBJECT_0);
  ASSERT_TRUE(Eventually([&] { return client.Releases() == 3; }));
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(Prints(client), (Notices{"1:0", "0:1", "0:2"})) << "in the order queued";
  EXPECT_EQ(client.RunEnds(), 3);
  for (const std::string& n : client.Notices()) EXPECT_NE(n, "RunEnd:0");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], 0u);
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
  EXPECT_EQ(object_.Calls(),
            (Notices{"FirstLoad", "NotifyCommand", "FirstLoad", "NotifyCommand", "FirstLoad", "NotifyCommand"}));
  for (win::DWORD t : object_.Threads()) EXPECT_EQ(t, SchedulerUiThread()->id());
}

// A run asked for one object never calls another made at its address after
// the first has gone: its `this` calls fail as for an unregistered object.
TEST_F(CentreV2Test, ARunsCallsNeverReachANewObjectAtTheAddressOfItsOwn) {
  // Holds the run at its start until the test lets it go.
  class HeldClient : public RecordingClient {
   public:
    void RunBegin(unsigned id) override {
      started.Set();
      go.Wait(20000);
      RecordingClient::RunBegin(id);
    }
    win::Event started{true, false};
    win::Event go{true, false};
  };
  const std::string name = WriteScript("function f() Print(this.FirstLoad()); end\n");
  obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance();
  qor_core_test::ObjectSlot<ScriptObject> slot;  // the second is made where the first was
  ScriptObject* first = slot.Make();
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), first, Name("reused").c_str()));
  HeldClient client;
  ASSERT_NE(Center()->RunScriptFunctionAsync_v2("f", nullptr, name.c_str(), first, &client), 0u);
  ASSERT_EQ(client.started.Wait(20000), win::WAIT_OBJECT_0);
  ScriptObject* second = slot.Make();
  ASSERT_EQ(second, first);
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), second, Name("reused").c_str()));
  client.go.Set();
  ASSERT_TRUE(client.WaitReleased());
  std::vector<std::string> outputs;
  Heads(client, &outputs);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_NE(outputs[0].find("调用this.FirstLoad失败：命令未执行"), std::string::npos) << outputs[0];
  EXPECT_TRUE(slot->Calls().empty());
}

}  // namespace
}  // namespace qor_script_v2_test
