// The demo's chart: an object of the tree with the view interface, standing
// in for the charting plug-in. Its data answers go to its formula data
// manager, the posted "OnInvoke_SetIndiceData" goes to ReceiveIndiceData,
// and the manager keeps a copy of the bars of its K-line answers, which the
// plain computations read.
#pragma once

#include <iterator>
#include <map>
#include <memory>

#include "core/client/qor_plugin.h"
#include "core/object/func_info.h"
#include "core/object/qor_base_object.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "plugin_view/demo/plain_indicators_internal.h"

namespace formula_demo {

class DemoDataman : public qor_chart::QorFormulaDataman {
 public:
  void OnRawData(const qor_chart::PendingRequest& request, table_t* table,
                 const std::string& code) override {
    if (request.kind == qor_chart::kReqKline && table && code == MainCode()) {
      const int t = table_col_index(table, "time"), h = table_col_index(table, "high"),
                l = table_col_index(table, "low"), c = table_col_index(table, "close");
      if (request.answers == 0) bars_.clear();
      for (int row = 0; t >= 0 && h >= 0 && l >= 0 && c >= 0 && row < table_rows(table); ++row)
        bars_[table_get_int(table, row, t)] = {table_get_float(table, row, h),
                                               table_get_float(table, row, l),
                                               table_get_float(table, row, c)};
    }
    QorFormulaDataman::OnRawData(request, table, code);
  }
  // The answer's bars, oldest first.
  Bars AnswerBars() const {
    Bars b;
    for (const auto& entry : bars_) {
      b.time.push_back(entry.first);
      b.high.push_back(entry.second.high);
      b.low.push_back(entry.second.low);
      b.close.push_back(entry.second.close);
    }
    return b;
  }

 private:
  struct Bar {
    float high, low, close;
  };
  std::map<int, Bar> bars_;  // by time: a pushed bar replaces its day's
};

class DemoChart : public obj_system::QorBaseObject, public IQorPlugin {
 public:
  DemoChart() { SetTemplateName("CFormulaDemoChart"); }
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

  void SetIndiceData(int, qor_value::Value* params, qor_value::Value* result) {
    if (dataman)
      qor_chart::ReceiveIndiceData(*dataman, params[0].Str(), params[1].Int(), params[2].Int());
    *result = 1;
  }

  std::unique_ptr<DemoDataman> dataman;

 private:
  void Deliver(table_t* table, void* user) {
    if (dataman) dataman->DispatchResponse(static_cast<int32_t>(reinterpret_cast<intptr_t>(user)), table);
  }
};

// clang-format off
inline const char kSetIndiceDataParams[] = {static_cast<char>(qor_value::kString), static_cast<char>(qor_value::kInt),
                                            static_cast<char>(qor_value::kInt), 0};
inline obj_system::Func_Info g_demo_chart_invoke[] = {
    {1, qor_value::kInt, 1, "OnInvoke_SetIndiceData", kSetIndiceDataParams, "IndiceName@TableData@RequestID",
     "设置指标数据", obj_system::kFuncInProcessOnly, obj_system::kHandler<&DemoChart::SetIndiceData>},
};
// clang-format on

inline const obj_system::Func_Map* DemoChart::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_demo_chart_invoke,
                                        static_cast<int32_t>(std::size(g_demo_chart_invoke))};
  return &map;
}

}  // namespace formula_demo
