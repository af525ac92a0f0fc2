// A script unit's runs through the real calculation centre and a script of
// the second language: argument sets queued while a task runs, each task
// starting the next, the script object's buffers and first-load flag, and
// "Send" turning the script's matrix into the unit's line and one redraw of
// the chart. Also the script object's methods called directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/time/fixed_point.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "core/object/template_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "core/value/matrix.h"
#include "platform/testing/scratch_folder.h"
#include "plugin_view/calc_units/script_calc_unit.h"
#include "plugin_view/calc_units/script_client.h"
#include "plugin_view/calc_units/script_object.h"
#include "plugin_view/chart_data/tests/answer_tables.h"
#include "script/calc/calculate_center.h"

namespace qor_chart {
namespace {

using qor_calculate::CalculateCenter;
using qor_core_test::SchedulerUiThread;
using qor_value::Value;

qor_test::ScratchFolder& ModuleFolder() {
  static qor_test::ScratchFolder* folder = [] {
    auto* f = new qor_test::ScratchFolder("qor_units");
    f->Write("cfg/script/.keep", "");
    setenv("QOR_MODULE_DIR", (f->path() + "/").c_str(), 1);
    return f;
  }();
  return *folder;
}

void OnUi(const std::function<void()>& f) { SchedulerUiThread()->Run(f); }

bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The chart: on each "OnInvoke_ReDraw" it keeps the unit's line as it is.
class TestChart : public obj_system::QorBaseObject {
 public:
  com::HRESULT QueryInterface(com::REFIID, void** out) override {
    if (out) *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return 2; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override {
    static const obj_system::Func_Map none{0, nullptr, 0};
    return &none;
  }
  void ReDraw(int, Value*, Value* result) {
    if (unit) lines.push_back(unit->result.GetLine(0));
    *result = 1;
  }

  ICalculateUnit* unit = nullptr;
  std::vector<QorSeries> lines;  // UI thread
};

obj_system::Func_Info g_chart_invoke[] = {
    {1, qor_value::kInt, 1, "OnInvoke_ReDraw", "", "", "重绘", 0,
     obj_system::kHandler<&TestChart::ReDraw>},
};
const obj_system::Func_Map* TestChart::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_chart_invoke, 1};
  return &map;
}

// Sends {time, first load, rows of the saved buffer, rows of today's or the
// history's answer, sessions} and a second fixed row; keeps the answer as
// the buffer "b". Reads the pushed data twice.
const char kScript[] =
    "function Calc(info, today, history)\n"
    "  first = this.FirstLoad();\n"
    "  saved = this.LoadBuffer('b');\n"
    "  p1 = this.GetPushData('p');\n"
    "  p2 = this.GetPushData('p');\n"
    "  src = today;\n"
    "  if (IsNull(src)) { src = history; }\n"
    "  this.SaveBuffer(src, 'b');\n"
    "  out = Matrix(2, 5);\n"
    "  out[0, 0] = Time('20240102093000000000');\n"
    "  out[0, 1] = Price(Str(first));\n"
    "  out[0, 2] = Price(Str(Rows(saved)));\n"
    "  out[0, 3] = Price(Str(Rows(src)));\n"
    "  out[0, 4] = Price(Str(info[0, 5] * 100 + Rows(p1) * 10 + Rows(p2)));\n"
    "  out[1, 0] = Time('20240103093000000000');\n"
    "  out[1, 1] = Price('1.5');\n"
    "  out[1, 2] = Price('2.5');\n"
    "  out[1, 3] = Price('3.5');\n"
    "  out[1, 4] = Price('-4.5');\n"
    "  this.Send(out);\n"
    "end\n"
    "function Direct(info, today, history)\n"
    "  out = Matrix(1, 5);\n"
    "  out[0, 0] = Time('20240102093000000000');\n"
    "  out[0, 1] = Price(Str(Rows(today)));\n"
    "  out[0, 2] = Price('0');\n"
    "  out[0, 3] = Price('0');\n"
    "  out[0, 4] = Price('0');\n"
    "  bad = Matrix(2, 5);\n"
    "  bad[0, 0] = Time('20240102093000000000');\n"
    "  if (Rows(today) = 0) { return bad; }\n"
    "  return out;\n"
    "end\n"
    "function Endless(info, today, history)\n"
    "  while (1) { }\n"
    "end\n";

class ScriptCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleFolder().Write("cfg/script/unit.qs", kScript);
    SchedulerUiThread();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &chart_, "script_cycle_chart"));
    ASSERT_TRUE(CalculateCenter::GetInstance()->Init(nullptr));
    info_.label = "SH600000";
    context_.objectInfo = &info_;
    context_.calcOutput.calcType = 1;
  }
  void TearDown() override {
    OnUi([&] { delete unit_; });
    CalculateCenter::GetInstance()->UnInit();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart_);
  }

  // A script unit for the function, as configured: a today and a history
  // request, the script in the script folder.
  void MakeUnit(const char* function) {
    OnUi([&] {
      unit_ = new CScriptCalcUnit("TESTSCRIPT");
      unit_->userOutput.scriptName = function;
      // The configured form: a backslash path under the module folder.
      unit_->userOutput.scriptPath = ModuleFolder().path() + "/cfg\\script\\unit.qs";
      unit_->todayRequests = {{"today", "today"}};
      unit_->historyRequests = {{"history", "history"}};
      unit_->chart = &chart_;
      chart_.unit = unit_;
    });
  }

  // An answer of `rows` rows of which only the first qualifies for a run:
  // the others lack a code or a nested table, alternately.
  static chart_test::TablePtr Answer(int rows) {
    chart_test::TablePtr bars = chart_test::MakeTable("time:T;close:p", 1);
    chart_test::TablePtr answer = chart_test::MakeTable("obj:s;data:t", rows);
    for (int r = 0; r < rows; ++r) {
      if (r % 2 == 0) table_set_table(answer.get(), r, 1, bars.get(), 1);
      if (r % 2 == 1 || r == 0) table_set_str(answer.get(), r, 0, "SH600000", 1);
    }
    return answer;
  }

  void Deliver(const char* tag, int rows) {
    PendingRequest request;
    request.kind = 303;
    request.tag = tag;
    chart_test::TablePtr answer = Answer(rows);
    unit_->OnData(context_, request, answer.get());
  }

  bool Idle() {
    bool idle = false;
    OnUi([&] {
      idle = unit_->runningTask == -1 && unit_->scriptClient->queue.empty() && unit_->taskIds.empty();
    });
    return idle;
  }

  TestChart chart_;
  ObjectInfo info_;
  UnitContext context_;
  CScriptCalcUnit* unit_ = nullptr;
};

TEST_F(ScriptCycleTest, AnswersDuringARunQueueAndEachEndingTaskStartsTheNext) {
  MakeUnit("Calc");
  // Three answers while the UI thread is busy: the first task's calls of the
  // object wait for it, so the other two queue behind it.
  OnUi([&] {
    Deliver("today", 1);
    EXPECT_NE(unit_->runningTask, -1);
    Deliver("today", 2);
    Deliver("history", 3);
    EXPECT_EQ(unit_->scriptClient->queue.size(), 3u);
    EXPECT_EQ(unit_->taskIds.size(), 1u);
  });
  ASSERT_TRUE(Eventually([&] { return Idle(); }));
  std::vector<QorSeries> lines;
  OnUi([&] { lines = chart_.lines; });
  ASSERT_EQ(lines.size(), 3u) << "one redraw per run";
  // Each run: first load, rows of the buffer the run before saved, rows of
  // its own answer, then the sessions (2) and both empty pushes.
  const float expected[3][4] = {{1, 0, 1, 200}, {0, 1, 2, 200}, {0, 2, 3, 200}};
  for (size_t run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_EQ(lines[run].size(), 2u) << "the line holds exactly the rows of the last matrix sent";
    // The script's time texts read as universal time: 2024-01-02 and
    // 2024-01-03, 09:30 UTC, as Unix seconds.
    EXPECT_EQ(lines[run][0].time, 1704187800);
    EXPECT_EQ(lines[run][1].time, 1704187800 + 86400);
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(lines[run][0].values[v], expected[run][v]);
    EXPECT_FLOAT_EQ(lines[run][1].values[0], 1.5f);
    EXPECT_FLOAT_EQ(lines[run][1].values[3], -4.5f);
  }
  OnUi([&] { EXPECT_EQ(unit_->result.offsets, std::vector<int32_t>{0}); });
  // The last task prints its end after its notice has returned, so the unit
  // may be idle a moment before the message says so.
  std::string message;
  EXPECT_TRUE(Eventually([&] {
    OnUi([&] { message = unit_->scriptClient->Message(); });
    return message == "结束运行";
  })) << message;
}

TEST_F(ScriptCycleTest, AHistoryAnswerQueuesOneRunPerRowOnTheWholeAnswer) {
  MakeUnit("Calc");
  OnUi([&] {
    chart_test::TablePtr bars = chart_test::MakeTable("time:T;close:p", 1);
    chart_test::TablePtr answer =
        chart_test::Nested({{"SH600000", bars.get()}, {"SZ000001", bars.get()}});
    PendingRequest request;
    request.kind = 303;
    request.tag = "history";
    unit_->OnData(context_, request, answer.get());
    ASSERT_EQ(unit_->scriptClient->queue.size(), 2u);
    for (const std::vector<Value>& set : unit_->scriptClient->queue) {
      ASSERT_EQ(set.size(), 3u);
      EXPECT_EQ(set[0].Matrix().ColumnNum(), 10u);  // the security's description
      EXPECT_TRUE(set[1].IsNull());
      ASSERT_TRUE(set[2].IsMatrix());
      EXPECT_EQ(set[2].Matrix().RowNum(), 2u);
    }
  });
  ASSERT_TRUE(Eventually([&] { return Idle(); }));
  OnUi([&] { EXPECT_EQ(chart_.lines.size(), 2u); });
}

TEST_F(ScriptCycleTest, TheQueueOfArgumentSetsIsBounded) {
  MakeUnit("Calc");
  OnUi([&] {
    chart_test::TablePtr bars = chart_test::MakeTable("time:T;close:p", 1);
    const int rows = static_cast<int>(ICalculateUnit::kMaxQueuedRuns) + 6;
    chart_test::TablePtr answer = chart_test::MakeTable("obj:s;data:t", rows);
    for (int r = 0; r < rows; ++r) {
      table_set_str(answer.get(), r, 0, "SH600000", 1);
      table_set_table(answer.get(), r, 1, bars.get(), 1);
    }
    PendingRequest request;
    request.tag = "today";
    unit_->OnData(context_, request, answer.get());
    EXPECT_EQ(unit_->scriptClient->queue.size(), ICalculateUnit::kMaxQueuedRuns);
  });
  ASSERT_TRUE(Eventually([&] { return Idle(); }));
  OnUi([&] { EXPECT_EQ(chart_.lines.size(), ICalculateUnit::kMaxQueuedRuns); });
}

TEST_F(ScriptCycleTest, ASynchronousRunRedrawsFromTheFunctionsValue) {
  MakeUnit("Direct");
  OnUi([&] {
    unit_->calcOutput.calcType = 1;
    unit_->EnsureScriptObjects();
    std::vector<Value> args(3);
    args[0] = ObjectInfoToMatrix(info_);
    args[1].ToMatrix(table_create("a:i", 4, "data"), true);
    unit_->RunScript("Direct", unit_->userOutput.scriptPath, std::move(args), false);
    ASSERT_EQ(chart_.lines.size(), 1u);
    ASSERT_EQ(chart_.lines[0].size(), 1u);
    EXPECT_FLOAT_EQ(chart_.lines[0][0].values[0], 4.0f);
    EXPECT_EQ(unit_->runningTask, -1);
    // Rows whose cells are no prices (null ones) are left out of the line.
    std::vector<Value> empty(3);
    empty[1].ToMatrix(table_create("a:i", 0, "data"), true);
    unit_->RunScript("Direct", unit_->userOutput.scriptPath, std::move(empty), false);
    ASSERT_EQ(chart_.lines.size(), 2u);
    EXPECT_TRUE(chart_.lines[1].empty());
  });
}

TEST_F(ScriptCycleTest, WhatDoesNotQualifyRunsNothing) {
  MakeUnit("Calc");
  OnUi([&] {
    Deliver("other", 1);  // neither label
    EXPECT_EQ(unit_->scriptObject, nullptr);
    context_.calcOutput.calcType = 2;
    Deliver("today", 1);  // the objects are made, but no script runs
    ASSERT_NE(unit_->scriptObject, nullptr);
    EXPECT_EQ(unit_->runningTask, -1);
    EXPECT_TRUE(unit_->scriptClient->queue.empty());
    PendingRequest request;
    request.tag = "today";
    chart_test::TablePtr flat = chart_test::MakeTable("obj:s;close:p", 1);
    context_.calcOutput.calcType = 1;
    unit_->OnData(context_, request, flat.get());  // no "data" column
    EXPECT_EQ(unit_->runningTask, -1);
  });
  EXPECT_TRUE(chart_.lines.empty());
}

TEST_F(ScriptCycleTest, ARefusedRunLeavesNothingQueuedAndNoReference) {
  MakeUnit("Calc");
  CalculateCenter::GetInstance()->UnInit();  // refuses every task
  OnUi([&] {
    Deliver("today", 1);
    EXPECT_EQ(unit_->runningTask, -1);
    EXPECT_TRUE(unit_->scriptClient->queue.empty());
    EXPECT_TRUE(unit_->taskIds.empty());
    // Only the creation reference is left (the probe's own aside).
    EXPECT_EQ(unit_->scriptObject->AddRef(), 2u);
    unit_->scriptObject->Release();
  });
  ASSERT_TRUE(CalculateCenter::GetInstance()->Init(nullptr));
}

TEST_F(ScriptCycleTest, DestroyingTheUnitCancelsItsRunningTask) {
  MakeUnit("Endless");
  std::string path;
  OnUi([&] {
    Deliver("today", 1);
    EXPECT_NE(unit_->runningTask, -1);
    Deliver("today", 1);  // queued behind it, never started
    path = obj_system::ObjectManager::GetPathByIns(unit_->scriptObject);
  });
  ASSERT_FALSE(path.empty());
  OnUi([&] {
    delete unit_;
    unit_ = nullptr;
    chart_.unit = nullptr;
  });
  // The task's reference is the last one: the object leaves the tree only
  // once the endless task has been cancelled and has ended.
  EXPECT_TRUE(
      Eventually([&] { return obj_system::ObjectManager::GetInsByPath(path.c_str()) == nullptr; }));
  EXPECT_TRUE(chart_.lines.empty());
}

TEST(ScriptObjectTest, MethodsCalledDirectly) {
  ModuleFolder();
  QorScriptObject* object = new QorScriptObject(nullptr);
  Value result;
  object->FirstLoad(0, nullptr, &result);
  EXPECT_EQ(result.Int(), 1);
  object->FirstLoad(0, nullptr, &result);
  EXPECT_EQ(result.Int(), 0);

  // Never saved: the empty "a:c" table named "data".
  Value name("bars");
  Value loaded;
  object->LoadBuffer(1, &name, &loaded);
  ASSERT_TRUE(loaded.IsMatrix());
  EXPECT_EQ(loaded.Matrix().RowNum(), 0u);
  EXPECT_STREQ(table_name(loaded.Matrix().GetTable()), "data");

  Value params[2];
  qor_value::Matrix* m = params[0].ToMatrix(2, 2);
  m->SetAt(0, 0u, Value(7));
  m->SetAt(1, 1u, Value("x"));
  params[1] = "bars";
  object->SaveBuffer(2, params, &result);
  EXPECT_EQ(result.Int(), 1);
  m->SetAt(0, 0u, Value(8));  // the buffer keeps its own copy
  Value unnamed[2] = {params[0], Value("")};
  object->SaveBuffer(2, unnamed, &result);  // no name: nothing stored
  EXPECT_EQ(result.Int(), 1);
  object->LoadBuffer(1, &name, &loaded);
  ASSERT_TRUE(loaded.IsMatrix());
  ASSERT_EQ(loaded.Matrix().RowNum(), 2u);
  EXPECT_EQ(loaded.Matrix().GetAt(0, 0u).Int(), 7);
  EXPECT_STREQ(loaded.Matrix().GetAt(1, 1u).Str(), "x");
  Value empty_name("");
  object->LoadBuffer(1, &empty_name, &loaded);
  EXPECT_EQ(loaded.Matrix().RowNum(), 0u);

  // Pushed data once, then the empty "0" table every time.
  object->SetPushData(table_create("v:i", 3, "push"));
  const int expected_rows[] = {3, 0, 0};
  for (int rows : expected_rows) {
    Value pushed;
    object->GetPushData(1, &name, &pushed);
    ASSERT_TRUE(pushed.IsMatrix());
    EXPECT_EQ(static_cast<int>(pushed.Matrix().RowNum()), rows);
    EXPECT_STREQ(table_name(pushed.Matrix().GetTable()), rows ? "push" : "0");
  }

  object->Send(1, params, &result);  // no owner
  EXPECT_EQ(result.Int(), 1);
  object->NotifyCommand(0, nullptr, &result);

  // Named in the tree by its number, never its address.
  const char* found = obj_system::ObjectManager::GetPathByIns(object);
  ASSERT_NE(found, nullptr);
  const std::string path = found;
  const std::string tree_name = "QorCommonDataManObj" + std::to_string(object->Number());
  EXPECT_EQ(path.substr(path.size() - tree_name.size()), tree_name);
  EXPECT_EQ(obj_system::ObjectManager::GetInsByPath(path.c_str()), object);
  object->Release();  // the last reference: gone from the tree
  EXPECT_EQ(obj_system::ObjectManager::GetInsByPath(path.c_str()), nullptr);
}

TEST(ScriptObjectTest, TheTemplateIsRegisteredAtLoadWithItsMarks) {
  obj_system::TemplateManager* templates = obj_system::TemplateManager::GetInstance();
  const obj_system::Obj_Template_Info* info = templates->Find("QorScriptObject");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(templates->GetFuncCount("QorScriptObject"), 7);
  const char* names[] = {"FirstLoad", "LoadBuffer", "SaveBuffer", "GetPushData", "Send", "NotifyCommand"};
  for (int i = 0; i < 6; ++i) {
    const obj_system::Func_Info* f = templates->GetFunc("QorScriptObject", i);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, names[i]);
    EXPECT_EQ(f->id, i + 1);
    EXPECT_EQ(f->flags, obj_system::kFuncInProcessOrScript) << names[i];
  }
  EXPECT_STREQ(templates->GetFunc("QorScriptObject", 6)->name, "null");
  IQorObject* made = info->create("QorScriptObject");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTemplateName(), "QorScriptObject");
  made->Release();
}

}  // namespace
}  // namespace qor_chart
