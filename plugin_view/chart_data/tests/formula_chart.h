// What the formula data manager's tests share: the test receiver that stands
// in for the charting plug-in (an object of the tree with the view interface,
// whose "OnInvoke_SetIndiceData" hands the posted table to the manager, and
// whose data answers go to DispatchResponse), the centre started over the
// engine tests' runtime tree with the shipped indicator store, and the
// manager made and used on the scheduler's UI thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/client/qor_plugin.h"
#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"
#include "core/tests/scheduler_ui_thread.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "script/formula_engine/tests/engine_support.h"

namespace formula_chart_test {

class ChartView : public obj_system::QorBaseObject, public IQorPlugin {
 public:
  ChartView() { SetTemplateName("CFormulaTestChart"); }
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (com::IsEqualIID(iid, com::IID_IUnknown) || com::IsEqualIID(iid, IID_IQorObject)) {
      *out = static_cast<IQorObject*>(this);
    } else if (com::IsEqualIID(iid, IID_IQorPlugin)) {
      *out = static_cast<IQorPlugin*>(this);
    } else {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    return com::S_OK;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override {
    static const obj_system::Func_Map map{0, nullptr, 0};
    return &map;
  }
  void Create(int, int, int, int, IQorObject*, int) override {}
  void Draw(int) override {}
  gdi::HBITMAP GetBitmap() override { return nullptr; }
  IQorObject* GetContainer() override { return nullptr; }
  void GetDefaultRect(win::RECT*) override {}
  void Reserved8(void*) override {}
  void Reserved9(void*) override {}
  void OnKey(const _DKeyEvent*) override {}
  void OnMouse(_DMouseEvent*) override {}
  void OnData(table_t** table, void* user) override { Deliver(*table, user); }
  void OnAsyncData(table_t** table, void* user) override { Deliver(*table, user); }
  void SetRect(int, int, int, int) override {}

  // "OnInvoke_SetIndiceData" (name, table id, task id), on the UI thread.
  void SetIndiceData(int, qor_value::Value* params, qor_value::Value* result) {
    ++deliveries;
    if (!dataman ||
        !qor_chart::ReceiveIndiceData(*dataman, params[0].Str(), params[1].Int(), params[2].Int()))
      ++unknown;
    *result = 1;
  }
  void Seen(int, qor_value::Value*, qor_value::Value* result) { *result = 1; }

  std::unique_ptr<qor_chart::QorFormulaDataman> dataman;
  std::atomic<int> deliveries{0};
  // Ids already gone: a newer result of the run replaced one not yet taken.
  std::atomic<int> unknown{0};

 private:
  void Deliver(table_t* table, void* user) {
    if (dataman) dataman->DispatchResponse(static_cast<int32_t>(reinterpret_cast<intptr_t>(user)), table);
  }
};

// clang-format off
inline const char kSetIndiceDataParams[] = {static_cast<char>(qor_value::kString), static_cast<char>(qor_value::kInt),
                                            static_cast<char>(qor_value::kInt), 0};
inline obj_system::Func_Info g_view_invoke[] = {
    {1, qor_value::kInt, 1, "OnInvoke_SetIndiceData", kSetIndiceDataParams, "IndiceName@TableData@RequestID",
     "设置指标数据", obj_system::kFuncInProcessOnly, obj_system::kHandler<&ChartView::SetIndiceData>},
    {1, qor_value::kInt, 2, "OnInvoke_Seen", nullptr, "", "次数", 0, obj_system::kHandler<&ChartView::Seen>},
};
// clang-format on

inline const obj_system::Func_Map* ChartView::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_view_invoke, static_cast<int32_t>(std::size(g_view_invoke))};
  return &map;
}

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
