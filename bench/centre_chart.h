// What the benchmarks of formulas run in the calculation centre need of a
// chart: the UI thread that carries the command scheduler's window (the
// centre posts each result there), and the chart object of the tree whose
// "OnInvoke_SetIndiceData" takes the posted results.
#pragma once

#include <cstdlib>

#include "core/command/cmd_scheduler.h"
#include "core/object/func_info.h"
#include "core/object/qor_base_object.h"
#include "core/tests/ui_thread.h"

namespace qor_bench {

// The UI thread with the scheduler's window, made on first use and stopped
// at exit before the scheduler goes.
inline qor_core_test::UiThread* SchedulerUi() {
  static qor_core_test::UiThread* ui = [] {
    auto* thread = new qor_core_test::UiThread();
    cmd_system::CmdScheduler::GetInstance()->Init(thread->window(),
                                                  cmd_system::CmdScheduler::kCommandMessage);
    std::atexit([] { delete SchedulerUi(); });
    return thread;
  }();
  return ui;
}

// A chart object that answers no interface and is never deleted through its
// reference count (its owner adds it to the tree and removes it). Its one
// method, "OnInvoke_SetIndiceData" (indicator name, table id, task id),
// calls Chart::SetIndiceData on the UI thread.
template <typename Chart>
class IndiceChart : public obj_system::QorBaseObject {
 public:
  com::HRESULT QueryInterface(com::REFIID, void** out) override {
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override {
    static constexpr char kParams[] = {static_cast<char>(qor_value::kString),
                                       static_cast<char>(qor_value::kInt),
                                       static_cast<char>(qor_value::kInt), 0};
    static const obj_system::Func_Info invoke[] = {
        {1, qor_value::kInt, 1, "OnInvoke_SetIndiceData", kParams, "IndiceName@TableData@RequestID", "",
         obj_system::kFuncInProcessOnly, obj_system::kHandler<&Chart::SetIndiceData>}};
    static const obj_system::Func_Map map{0, invoke, 1};
    return &map;
  }
  const obj_system::Func_Map* GetCommandMap() override {
    static const obj_system::Func_Map map{0, nullptr, 0};
    return &map;
  }
};

}  // namespace qor_bench
