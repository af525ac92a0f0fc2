// A chart object of the object tree that draws nothing: the receiver of a
// data manager's answers where a program needs the charting plug-in only for
// them (the formula demo, the tests). It has the view interface, so the data
// proxy hands it the answers to the requests its manager sent in its name;
// each goes to the manager's DispatchResponse and is counted. The formula
// receiver also takes the calculation centre's posted
// "OnInvoke_SetIndiceData" to ReceiveIndiceData.
//
// The owner makes the manager (`dataman`) and calls its SetReceiver with the
// receiver, adds the receiver to the object tree, and removes it after
// resetting the manager. Everything runs on the UI thread (the one that
// handles the data proxy's callbacks and the scheduler's commands),
// counters included. The reference count never deletes it: its owner does.
#pragma once

#include <cstdint>
#include <memory>

#include "base/table/table.h"
#include "core/client/quiet_view.h"
#include "core/object/func_info.h"
#include "core/object/qor_base_object.h"
#include "plugin_view/chart_data/formula_dataman.h"

namespace qor_chart {

// Dataman: QorDataman or a class derived from it.
template <typename Dataman>
class ChartReceiver : public obj_system::QorBaseObject, public qor_core::QuietView {
 public:
  explicit ChartReceiver(const char* templateName) { SetTemplateName(templateName); }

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
  const obj_system::Func_Map* GetInvokeMap() override { return nullptr; }
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }
  void OnData(table_t** table, void* user) override { Deliver(*table, user); }
  void OnAsyncData(table_t** table, void* user) override { Deliver(*table, user); }

  std::unique_ptr<Dataman> dataman;
  int delivered = 0;  // answers DispatchResponse took
  int unmatched = 0;  // answers it refused
  int cleared = 0;    // answers with "DATA_CLEAR", with or without a manager

 private:
  // The user value of an answer is the sequence number of its request.
  void Deliver(table_t* table, void* user) {
    char clear[8];
    if (table && table_getkv_string(table, "DATA_CLEAR", clear, sizeof clear)) ++cleared;
    if (!dataman) return;
    if (dataman->DispatchResponse(static_cast<int32_t>(reinterpret_cast<intptr_t>(user)), table))
      ++delivered;
    else
      ++unmatched;
  }
};

// The parameters of "OnInvoke_SetIndiceData": indicator name, table id,
// task id.
inline constexpr char kSetIndiceDataParams[] = {static_cast<char>(qor_value::kString),
                                                static_cast<char>(qor_value::kInt),
                                                static_cast<char>(qor_value::kInt), 0};

// The "OnInvoke_SetIndiceData" entry of View's invoke map, for a View whose
// SetIndiceData takes the call (a FormulaChartReceiver or a class derived
// from one, which may give its map more entries).
template <typename View>
constexpr obj_system::Func_Info SetIndiceDataEntry() {
  return {1,
          qor_value::kInt,
          1,
          "OnInvoke_SetIndiceData",
          kSetIndiceDataParams,
          "IndiceName@TableData@RequestID",
          "设置指标数据",
          obj_system::kFuncInProcessOnly,
          obj_system::kHandler<&View::SetIndiceData>};
}

// Dataman: QorFormulaDataman or a class derived from it.
template <typename Dataman>
class FormulaChartReceiver : public ChartReceiver<Dataman> {
 public:
  using ChartReceiver<Dataman>::ChartReceiver;

  const obj_system::Func_Map* GetInvokeMap() override {
    static constexpr obj_system::Func_Info entries[] = {SetIndiceDataEntry<FormulaChartReceiver>()};
    static const obj_system::Func_Map map{0, entries, 1};
    return &map;
  }

  // A result the centre posted, taken into the manager (a result already
  // replaced by a newer one of its run is dropped there); answers 1.
  void SetIndiceData(int, qor_value::Value* params, qor_value::Value* result) {
    if (this->dataman)
      ReceiveIndiceData(*this->dataman, params[0].Str(), params[1].Int(), params[2].Int());
    *result = 1;
  }
};

}  // namespace qor_chart
