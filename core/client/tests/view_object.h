// A view of the tests: an object of the tree with the view interface, which
// records every data call and every "OnInvoke_SetState" it receives. It may
// keep the tables it is handed. Its reference count does not delete it: a
// test owns it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/table/table.h"
#include "core/client/quiet_view.h"
#include "core/object/func_info.h"
#include "core/object/qor_base_object.h"
#include "platform/win/thread.h"

namespace qor_client_test {

struct DataCall {
  bool first;         // OnAsyncData, else OnData
  int rows;           // of the table, -1 without one
  std::string clear;  // its "DATA_CLEAR", empty without
  void* user;
  win::DWORD thread;
};

class ViewObject : public obj_system::QorBaseObject, public qor_core::QuietView {
 public:
  ViewObject() { SetTemplateName("CTestView"); }
  ~ViewObject() override {
    for (table_t* t : kept_) table_destory(t);
  }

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
    AddRef();
    return com::S_OK;
  }
  com::ULONG AddRef() override { return static_cast<com::ULONG>(++references_); }
  com::ULONG Release() override { return static_cast<com::ULONG>(--references_); }
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }

  void OnData(table_t** table, void* user) override { Note(false, table, user); }
  void OnAsyncData(table_t** table, void* user) override { Note(true, table, user); }

  void SetState(int count, qor_value::Value* params, qor_value::Value*) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (count == 2) states_.emplace_back(params[0].Int(), params[1].Int());
  }

  // The next tables handed over are kept (the field set to null).
  void TakeTables(bool take) { take_ = take; }
  std::vector<DataCall> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  std::vector<std::pair<int64_t, int64_t>> States() {
    std::lock_guard<std::mutex> hold(mutex_);
    return states_;
  }
  std::vector<table_t*> Kept() {
    std::lock_guard<std::mutex> hold(mutex_);
    return kept_;
  }
  int References() const { return references_; }

 private:
  void Note(bool first, table_t** table, void* user) {
    DataCall call{first, *table ? table_rows(*table) : -1, std::string(), user,
                  win::GetCurrentThreadId()};
    char clear[16];
    if (*table && table_getkv_string(*table, "DATA_CLEAR", clear, sizeof clear)) call.clear = clear;
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(call);
    if (take_ && *table) {
      kept_.push_back(*table);
      *table = nullptr;
    }
  }

  std::atomic<int> references_{1};
  std::atomic<bool> take_{false};
  std::mutex mutex_;
  std::vector<DataCall> calls_;
  std::vector<std::pair<int64_t, int64_t>> states_;
  std::vector<table_t*> kept_;
};

// clang-format off
inline const char kStateParams[] = {static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt), 0};
inline obj_system::Func_Info g_view_invoke[] = {
    {1, 0, 1, "OnInvoke_SetState", kStateParams, "state,number", "连接状态", 0,
     obj_system::kHandler<&ViewObject::SetState>},
};
// clang-format on

inline const obj_system::Func_Map* ViewObject::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_view_invoke, 1};
  return &map;
}

}  // namespace qor_client_test
