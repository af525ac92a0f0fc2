// A script object as a calculation unit gives its script: a test-owned
// object of the tree with the invoke table that script calls ("FirstLoad",
// "LoadBuffer", "SaveBuffer", "GetPushData", "Send") and the client's
// "NotifyCommand" (it calls a hook of the test), each marked for in-process
// and script callers, and "TakeTable", marked in-process only as
// a method that takes a handle-table id. Every call is recorded with its
// thread and its arguments' text.
#pragma once

#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/func_info.h"
#include "core/tests/owned_object.h"
#include "core/value/matrix.h"
#include "core/value/value.h"
#include "platform/win/thread.h"

namespace qor_script_v2_test {

class ScriptObject : public qor_core_test::OwnedObject {
 public:
  ScriptObject() { SetTemplateName("QorScriptObject"); }
  const obj_system::Func_Map* GetInvokeMap() override;

  void FirstLoad(int, qor_value::Value*, qor_value::Value* result) {
    Note("FirstLoad");
    std::lock_guard<std::mutex> hold(mutex_);
    *result = first_load_ ? 1 : 0;
    first_load_ = false;
  }
  void LoadBuffer(int, qor_value::Value* params, qor_value::Value* result) {
    const std::string name = params[0].Str();
    Note("LoadBuffer:" + name);
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = buffers_.find(name);
    if (it != buffers_.end()) {
      *result = it->second;
    } else {
      result->ToMatrix(table_create("a:c", 0, "data"), true);
    }
  }
  void SaveBuffer(int, qor_value::Value* params, qor_value::Value* result) {
    const std::string name = params[1].Str();
    Note("SaveBuffer:" + name);
    qor_value::Value copy;
    if (!name.empty() && params[0].Clone(copy)) {
      std::lock_guard<std::mutex> hold(mutex_);
      buffers_[name] = std::move(copy);
    }
    *result = 1;
  }
  void GetPushData(int, qor_value::Value*, qor_value::Value* result) {
    Note("GetPushData");
    result->ToMatrix(table_create("0", 0, "0"), true);
  }
  void Send(int, qor_value::Value* params, qor_value::Value* result) {
    Note("Send");
    qor_value::Value copy;
    if (params[0].Clone(copy)) {
      std::lock_guard<std::mutex> hold(mutex_);
      sent_.push_back(std::move(copy));
    }
    *result = 1;
  }
  void NotifyCommand(int, qor_value::Value*, qor_value::Value*) {
    Note("NotifyCommand");
    if (on_notify_) on_notify_();
  }
  // Set before any run may call "NotifyCommand"; called on the UI thread.
  void OnNotify(std::function<void()> f) { on_notify_ = std::move(f); }
  void TakeTable(int, qor_value::Value*, qor_value::Value* result) {
    Note("TakeTable");
    *result = 1;
  }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  std::vector<win::DWORD> Threads() {
    std::lock_guard<std::mutex> hold(mutex_);
    return threads_;
  }
  // The matrices given to Send, as copies; read them on the UI thread or
  // once no run is left.
  std::vector<qor_value::Value>& Sent() { return sent_; }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.clear();
    threads_.clear();
    sent_.clear();
  }

 private:
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(call);
    threads_.push_back(win::GetCurrentThreadId());
  }

  std::mutex mutex_;
  bool first_load_ = true;
  std::map<std::string, qor_value::Value> buffers_;
  std::vector<qor_value::Value> sent_;
  std::vector<std::string> calls_;
  std::vector<win::DWORD> threads_;
  std::function<void()> on_notify_;
};

// clang-format off
inline const char kStringParam[] = {static_cast<char>(qor_value::kString), 0};
inline const char kMatrixParam[] = {static_cast<char>(qor_value::kMatrix), 0};
inline const char kMatrixString[] = {static_cast<char>(qor_value::kMatrix), static_cast<char>(qor_value::kString), 0};
inline const char kIntParam[] = {static_cast<char>(qor_value::kInt), 0};

inline const obj_system::Func_Info g_script_object_invoke[] = {
    {1, qor_value::kInt, 1, "FirstLoad", "", "", "首次加载", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::FirstLoad>},
    {1, qor_value::kMatrix, 2, "LoadBuffer", kStringParam, "val1", "加载数据 ", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::LoadBuffer>},
    {1, qor_value::kInt, 3, "SaveBuffer", kMatrixString, "val1@val2", "保存数据 ", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::SaveBuffer>},
    {1, qor_value::kMatrix, 4, "GetPushData", kStringParam, "val1", "获取推送数据 ", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::GetPushData>},
    {1, qor_value::kInt, 5, "Send", kMatrixParam, "val1", "发送数据 ", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::Send>},
    {1, qor_value::kNull, 6, "NotifyCommand", "", "", "通知命令", obj_system::kFuncInProcessOrScript, obj_system::kHandler<&ScriptObject::NotifyCommand>},
    {1, qor_value::kInt, 7, "TakeTable", kIntParam, "val1", "取表", obj_system::kFuncInProcessOnly, obj_system::kHandler<&ScriptObject::TakeTable>},
    {1, qor_value::kNull, 0, "null", nullptr, nullptr, "结束", 0, {nullptr}},
};
// clang-format on

inline const obj_system::Func_Map* ScriptObject::GetInvokeMap() {
  static const obj_system::Func_Map map{0, g_script_object_invoke,
                                        static_cast<int32_t>(std::size(g_script_object_invoke))};
  return &map;
}

}  // namespace qor_script_v2_test
