// A chart object for the tests of result delivery: its
// "OnInvoke_SetIndiceData" takes the posted table by its id and records the
// name, the table and the task id, on the thread the scheduler runs it on.
#pragma once

#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/func_info.h"
#include "core/tests/owned_object.h"
#include "core/value/value.h"
#include "formula/runtime/result_table.h"
#include "platform/win/thread.h"

namespace qor_formula_test {

struct Delivery {
  std::string name;
  int64_t table_id;
  int64_t task;
  int values;
  std::shared_ptr<table_t> table;  // null when the id was unknown
  win::DWORD thread;
};

class ChartObject : public qor_core_test::OwnedObject {
 public:
  ChartObject() { SetTemplateName("CFormulaChart"); }
  const obj_system::Func_Map* GetInvokeMap() override;

  void SetIndiceData(int count, qor_value::Value* params, qor_value::Value* result) {
    Delivery d{params[0].Str(), params[1].Int(), params[2].Int(),
               count,           nullptr,         win::GetCurrentThreadId()};
    if (table_t* table = qor_formula::TakeResultTable(static_cast<uint32_t>(d.table_id)))
      d.table = std::shared_ptr<table_t>(table, &table_destory);
    std::lock_guard<std::mutex> hold(mutex_);
    deliveries_.push_back(d);
    *result = 1;
  }
  void Seen(int, qor_value::Value*, qor_value::Value* result) { *result = 1; }

  std::vector<Delivery> Deliveries() {
    std::lock_guard<std::mutex> hold(mutex_);
    return deliveries_;
  }
  // Forgets the deliveries and their tables; the count stays.
  size_t Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    cleared_ += deliveries_.size();
    deliveries_.clear();
    return cleared_;
  }

 private:
  std::mutex mutex_;
  std::vector<Delivery> deliveries_;
  size_t cleared_ = 0;
};

// clang-format off
inline const char kSetIndiceDataParams[] = {static_cast<char>(qor_value::kString), static_cast<char>(qor_value::kInt),
                                            static_cast<char>(qor_value::kInt), 0};
inline obj_system::Func_Info g_chart_invoke[] = {
    {1, qor_value::kInt, 1, "OnInvoke_SetIndiceData", kSetIndiceDataParams, "name,table,task", "指标数据",
     obj_system::kFuncInProcessOnly, obj_system::kHandler<&ChartObject::SetIndiceData>},
    {1, qor_value::kInt, 2, "OnInvoke_Seen", nullptr, "", "次数", 0, obj_system::kHandler<&ChartObject::Seen>},
};
// clang-format on

inline const obj_system::Func_Map* ChartObject::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_chart_invoke,
                                        static_cast<int32_t>(std::size(g_chart_invoke))};
  return &map;
}

}  // namespace qor_formula_test
