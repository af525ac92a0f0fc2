// What the formula data manager's tests share: the test receiver that stands
// in for the charting plug-in (the formula chart receiver, whose
// "OnInvoke_SetIndiceData" hands the posted table to the manager and whose
// data answers go to DispatchResponse, with "OnInvoke_Seen" beside), the
// centre started over the engine tests' runtime tree with the shipped
// indicator store, and the manager made and used on the scheduler's UI
// thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "plugin_view/chart_data/chart_receiver_internal.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "script/formula_engine/tests/engine_support.h"

namespace formula_chart_test {

// "OnInvoke_Seen" answers once what was posted before it has run: Drain.
class ChartView : public qor_chart::FormulaChartReceiver<qor_chart::QorFormulaDataman> {
 public:
  ChartView() : FormulaChartReceiver("CFormulaTestChart") {}
  const obj_system::Func_Map* GetInvokeMap() override {
    static constexpr obj_system::Func_Info entries[] = {
        qor_chart::SetIndiceDataEntry<ChartView>(),
        {1, qor_value::kInt, 2, "OnInvoke_Seen", nullptr, "", "次数", 0,
         obj_system::kHandler<&ChartView::Seen>},
    };
    static const obj_system::Func_Map map{0, entries, static_cast<int32_t>(std::size(entries))};
    return &map;
  }
  void Seen(int, qor_value::Value*, qor_value::Value* result) { *result = 1; }
};

// The centre started over the runtime tree, the view in the object tree and
// its manager on the UI thread. Managers compute over their own bars: no
// data-proxy client is needed for the runs.
class FormulaChartTest : public ::testing::Test {
 protected:
  static qor_calculate::CalculateCenter* Center() {
    return qor_calculate::CalculateCenter::GetInstance();
  }

  void SetUp() override {
    qor_engine_test::EngineTree();
    ui_ = qor_core_test::SchedulerUiThread();
    qor_formula::DataCenter::SetProxy(ProxyId());
    ASSERT_TRUE(Center()->Init(nullptr));
    name_ = "formula_chart_" + std::to_string(++Views());
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &view_, name_.c_str()));
    OnUi([&] {
      view_.dataman = std::make_unique<qor_chart::QorFormulaDataman>(false);
      view_.dataman->SetReceiver(&view_, [n = 0]() mutable { return ++n; });
    });
  }
  void TearDown() override {
    if (!ui_) return;  // SetUp stopped before the view was made
    OnUi([&] { view_.dataman.reset(); });
    Center()->UnInit();
    Drain();
    obj_system::ObjectManager::GetInstance()->DelNode(&view_);
  }
  virtual int ProxyId() { return 0; }

  template <typename F>
  void OnUi(F f) {
    ui_->Run([&] { f(); });
  }
  qor_chart::QorFormulaDataman& M() { return *view_.dataman; }
  // Waits until what was posted to the view before has run on the UI thread.
  void Drain() {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    qor_value::Value seen;
    ASSERT_TRUE(proxy.SendCommand("@", name_.c_str(), "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  // A condition on the manager, read on the UI thread.
  bool WaitOn(const std::function<bool(qor_chart::QorFormulaDataman&)>& done, int seconds = 30) {
    return qor_script_test::Eventually(
        [&] {
          bool yes = false;
          ui_->Run([&] { yes = view_.dataman && done(*view_.dataman); });
          return yes;
        },
        seconds);
  }

  // Whether the task is live and not cancelled: Wake answers so (a live
  // run then computes once more, which changes nothing).
  static bool Live(uint32_t id) { return Center()->Wake(id); }

  static int& Views() {
    static int count = 0;
    return count;
  }

  qor_core_test::UiThread* ui_ = nullptr;
  ChartView view_;
  std::string name_;
};

}  // namespace formula_chart_test
