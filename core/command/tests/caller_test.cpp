// The caller rule: each call carries where it came from, through the proxy
// that sends it, the scheduler, posting and fan-out; a method's mark admits
// its callers, and a refused call runs nothing, answers false with 6 and
// logs one line naming the method and the caller.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/object/caller.h"
#include "core/object/object_manager.h"
#include "core/tests/log_capture.h"
#include "core/tests/scheduler_ui_thread.h"
#include "core/tests/test_object.h"
#include "core/value/matrix.h"

namespace {

using cmd_system::CmdInvokeProxy;
using cmd_system::QorCommand;
using obj_system::Caller;
using qor_core_test::SchedulerUiThread;
using qor_core_test::TestObject;
using qor_value::Value;

// A test object with one method of each mark, one that sends a method
// marked in-process only to itself through a proxy of its own, and one
// that keeps its parameter.
class MarkedObject : public TestObject {
 public:
  MarkedObject() : TestObject("CMarkedObject") {}
  const obj_system::Func_Map* GetInvokeMap() override;

  void Relay(int, Value*, Value* result) {
    CmdInvokeProxy own(nullptr);
    Value answer;
    *result = own.SendCommand(this, "OnInvoke_TakeTable", nullptr, &answer, CmdInvokeProxy::kInfinite) ? 1 : 0;
  }
  // Notes what the parameter is while its sender still waits.
  void Keep(int count, Value* params, Value* result) {
    if (count > 0 && params[0].IsMatrix()) {
      kept_kind = params[0].Matrix().GetKind();
      Value cell = params[0].Matrix().GetAt(0, 0);
      if (cell.IsMatrix()) kept_cell_root = qor_value::Matrix::GetTopMatrix(&cell.Matrix());
      kept = params[0];
    }
    *result = 1;
  }

  Value kept;
  qor_value::Matrix::Kind kept_kind = qor_value::Matrix::MT_Ref;
  const qor_value::Matrix* kept_cell_root = nullptr;
};

obj_system::Func_Info g_marked[] = {
    {1, qor_value::kNull, 1, "OnInvoke_Echo", nullptr, "value", "回声", 0,
     obj_system::kHandler<&TestObject::Echo>},
    {1, qor_value::kInt, 2, "OnInvoke_ForScript", nullptr, "", "脚本可调", obj_system::kFuncInProcessOrScript,
     obj_system::kHandler<&TestObject::Seen>},
    {1, qor_value::kInt, 3, "OnInvoke_TakeTable", nullptr, "table", "表", obj_system::kFuncInProcessOnly,
     obj_system::kHandler<&TestObject::TakeTable>},
    {1, qor_value::kInt, 4, "OnInvoke_Both", nullptr, "", "两个标记",
     obj_system::kFuncInProcessOnly | obj_system::kFuncInProcessOrScript, obj_system::kHandler<&TestObject::Seen>},
    {1, qor_value::kInt, 5, "OnInvoke_Relay", nullptr, "", "转发", obj_system::kFuncInProcessOrScript,
     obj_system::kHandler<&MarkedObject::Relay>},
    {1, qor_value::kInt, 6, "OnInvoke_Keep", nullptr, "value", "保存", 0, obj_system::kHandler<&MarkedObject::Keep>},
};

const obj_system::Func_Map* MarkedObject::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_marked, static_cast<int32_t>(std::size(g_marked))};
  return &map;
}

class CallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SchedulerUiThread();
    obj_system::ObjectManager* m = obj_system::ObjectManager::GetInstance();
    ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &first_, "marked_first"));
    ASSERT_TRUE(m->AddNode(static_cast<IQorObject*>(nullptr), &second_, "marked_second"));
  }
  void TearDown() override {
    obj_system::ObjectManager::GetInstance()->DelNode(&first_);
    obj_system::ObjectManager::GetInstance()->DelNode(&second_);
  }

  // Sends from a thread other than the UI thread, so the call goes through
  // the scheduler's queue.
  bool SendThroughScheduler(Caller caller, const char* method, Value* result) {
    return std::async(std::launch::async, [&] {
             CmdInvokeProxy proxy(nullptr, caller);
             Value arg(7);
             std::vector<Value*> params{&arg};
             return proxy.SendCommand(&first_, method, &params, result, CmdInvokeProxy::kInfinite);
           })
        .get();
  }

  MarkedObject first_;
  MarkedObject second_;
};

TEST_F(CallerTest, EachMarkAdmitsItsCallers) {
  struct Case {
    const char* method;
    Caller caller;
    bool runs;
    const char* refusal;  // the log line of a refusal
  };
  // clang-format off
  const Case cases[] = {
      {"OnInvoke_Echo",      Caller::kInProcess,     true,  nullptr},
      {"OnInvoke_Echo",      Caller::kScript,        true,  nullptr},
      {"OnInvoke_Echo",      Caller::kPageScript,    true,  nullptr},
      {"OnInvoke_Echo",      Caller::kCommandCentre, true,  nullptr},
      {"OnInvoke_ForScript", Caller::kInProcess,     true,  nullptr},
      {"OnInvoke_ForScript", Caller::kScript,        true,  nullptr},
      {"OnInvoke_ForScript", Caller::kPageScript,    false, "命令调度：页面脚本调用的命令(OnInvoke_ForScript)只能在进程内或由脚本调用，拒绝执行！"},
      {"OnInvoke_ForScript", Caller::kCommandCentre, false, "命令调度：命令中心调用的命令(OnInvoke_ForScript)只能在进程内或由脚本调用，拒绝执行！"},
      {"OnInvoke_TakeTable", Caller::kInProcess,     true,  nullptr},
      {"OnInvoke_TakeTable", Caller::kScript,        false, "命令调度：脚本调用的命令(OnInvoke_TakeTable)只能在进程内调用，拒绝执行！"},
      {"OnInvoke_TakeTable", Caller::kPageScript,    false, "命令调度：页面脚本调用的命令(OnInvoke_TakeTable)只能在进程内调用，拒绝执行！"},
      {"OnInvoke_TakeTable", Caller::kCommandCentre, false, "命令调度：命令中心调用的命令(OnInvoke_TakeTable)只能在进程内调用，拒绝执行！"},
      {"OnInvoke_Both",      Caller::kScript,        false, "命令调度：脚本调用的命令(OnInvoke_Both)只能在进程内调用，拒绝执行！"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " from " + obj_system::CallerName(c.caller));
    first_.ClearCalls();
    qor_core_test::LogCapture log;
    Value result;
    EXPECT_EQ(SendThroughScheduler(c.caller, c.method, &result), c.runs);
    EXPECT_EQ(first_.Calls().size(), c.runs ? 1u : 0u);
    if (c.refusal) {
      EXPECT_EQ(result.Int(), 6);
      EXPECT_EQ(log.Count(c.refusal), 1);
      EXPECT_EQ(log.Count("拒绝执行"), 1) << "one line";
    } else {
      EXPECT_EQ(log.Count("拒绝执行"), 0);
    }
  }
}

TEST_F(CallerTest, TheCallerIsKeptThroughPostingAndFanOut) {
  qor_core_test::LogCapture log;
  // Posted by a script proxy: refused when it runs, later, on the UI thread.
  CmdInvokeProxy script(nullptr, Caller::kScript);
  Value arg(1);
  std::vector<Value*> params{&arg};
  EXPECT_TRUE(script.PostCommand(&first_, "OnInvoke_TakeTable", &params));
  // Addressed by template name to both objects: refused on each, one line.
  EXPECT_TRUE(script.PostCommand("@", "CMarkedObject", "OnInvoke_TakeTable", &params));
  // A drain in-process: the queue runs in order.
  CmdInvokeProxy own(nullptr);
  Value seen;
  ASSERT_TRUE(std::async(std::launch::async, [&] {
                return own.SendCommand(&first_, "OnInvoke_ForScript", nullptr, &seen, 20000);
              }).get());
  EXPECT_EQ(seen.Int(), 1) << "only the drain ran: " << first_.Calls().size();
  EXPECT_TRUE(second_.Calls().empty());
  EXPECT_EQ(log.Count("脚本调用的命令(OnInvoke_TakeTable)只能在进程内调用"), 2);

  // A fan-out that some targets admit: they run, the caller gets their
  // answers.
  first_.ClearCalls();
  Value answers;
  ASSERT_TRUE(std::async(std::launch::async, [&] {
                return script.SendCommand("@", "CMarkedObject", "OnInvoke_ForScript", nullptr, &answers,
                                          CmdInvokeProxy::kInfinite);
              }).get());
  ASSERT_TRUE(answers.IsMatrix());
  EXPECT_EQ(answers.Matrix().RowNum(), 2u);
}

TEST_F(CallerTest, ACommandSentThroughAProxyIsNeverWidened) {
  qor_core_test::LogCapture log;
  // Made in-process and sent through a script proxy: it goes as script.
  auto* made = new QorCommand(&first_, "OnInvoke_TakeTable");
  made->AddRef();
  CmdInvokeProxy script(nullptr, Caller::kScript);
  Value result;
  EXPECT_FALSE(std::async(std::launch::async, [&] { return script.SendCommand(made, &result, 20000); }).get());
  EXPECT_EQ(made->GetCaller(), Caller::kScript);
  made->Release();
  // The centre's command sent on through an in-process proxy keeps its caller.
  auto* centre = new QorCommand(&first_, "OnInvoke_TakeTable");
  centre->AddRef();
  centre->SetCaller(Caller::kCommandCentre);
  CmdInvokeProxy own(nullptr);
  EXPECT_FALSE(std::async(std::launch::async, [&] { return own.SendCommand(centre, &result, 20000); }).get());
  EXPECT_EQ(result.Int(), 6);
  centre->Release();
  EXPECT_TRUE(first_.Calls().empty());
  EXPECT_EQ(log.Count("拒绝执行"), 2);
}

TEST_F(CallerTest, WhatAHandlerCallsOnItsOwnIsInProcess) {
  // The script may call Relay; Relay's own call of the in-process method runs.
  Value result;
  EXPECT_TRUE(SendThroughScheduler(Caller::kScript, "OnInvoke_Relay", &result));
  EXPECT_EQ(result.Int(), 1);
  EXPECT_EQ(first_.Calls(), std::vector<std::string>{"TakeTable"});
}

TEST_F(CallerTest, ACommandHoldsMatricesOfItsOwn) {
  // A matrix whose cell holds another matrix, sent from another thread: the
  // object gets matrices linked to nothing of the sender's, and what it kept
  // still reads as sent once the sender's matrices are gone.
  const qor_value::Matrix* sent_inner = nullptr;
  ASSERT_TRUE(std::async(std::launch::async, [&] {
                Value inner;
                inner.ToMatrix(1, 1)->SetAt(0, 0, Value(42));
                Value outer;
                outer.ToMatrix(1, 2)->SetAt(0, 0, inner);
                outer.Matrix().SetAt(0, 1, Value("text"));
                sent_inner = &inner.Matrix();
                CmdInvokeProxy proxy(nullptr, Caller::kScript);
                std::vector<Value*> params{&outer};
                Value result;
                return proxy.SendCommand(&first_, "OnInvoke_Keep", &params, &result, 20000);
              }).get());
  SchedulerUiThread()->Run([&] {
    EXPECT_NE(first_.kept_kind, qor_value::Matrix::MT_Ref) << "no sub-matrix of the sender's";
    ASSERT_NE(first_.kept_cell_root, nullptr);
    EXPECT_NE(first_.kept_cell_root, sent_inner) << "the cell's matrix is a copy too";
    ASSERT_TRUE(first_.kept.IsMatrix());
    const qor_value::Matrix& kept = first_.kept.Matrix();
    Value cell = kept.GetAt(0, 0);
    ASSERT_TRUE(cell.IsMatrix());
    EXPECT_EQ(cell.Matrix().GetAt(0, 0).Int(), 42);
    EXPECT_STREQ(kept.GetAt(0, 1).Str(), "text");
    first_.kept = Value();
  });
}

}  // namespace
