// QorScriptObject: what a unit's script calls back by name. It keeps named
// tables between runs ("SaveBuffer", "LoadBuffer"), tells the script whether
// this is its first load, hands it pushed data, and takes the script's
// result matrix to its unit ("Send", which redraws the unit's chart). The
// client's "NotifyCommand" starts the unit's next queued run. Every method is
// one the object offers its own script: in-process or script callers only.
//
// The object is an object of the tree (registered without parent under
// "QorCommonDataManObj<n>", n from a process-wide counter) and the template
// "QorScriptObject" (registered at load; such objects have no owner). Its
// reference count starts at 1 and deletes it at 0; `owner` is the unit that
// made it, cleared by that unit's destructor, so a late call reaches no unit.
//
// Threads: the methods run on the UI thread (the scheduler brings them
// there); firstLoad, pushData and buffers are guarded by the object's lock;
// "Send" and "NotifyCommand" touch the owner, on the UI thread only.
// AddRef and Release are atomic and may come from any thread.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "base/table/table.h"
#include "core/object/qor_base_object.h"
#include "core/value/value.h"

namespace qor_chart {

class ICalculateUnit;

class QorScriptObject : public obj_system::QorBaseObject {
 public:
  explicit QorScriptObject(ICalculateUnit* owner);
  QorScriptObject(const QorScriptObject&) = delete;
  QorScriptObject& operator=(const QorScriptObject&) = delete;

  com::HRESULT QueryInterface(com::REFIID iid, void** out) override;
  com::ULONG AddRef() override;
  com::ULONG Release() override;
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override;

  // The invoke handlers.
  void FirstLoad(int count, qor_value::Value* params, qor_value::Value* result);
  void LoadBuffer(int count, qor_value::Value* params, qor_value::Value* result);
  void SaveBuffer(int count, qor_value::Value* params, qor_value::Value* result);
  void GetPushData(int count, qor_value::Value* params, qor_value::Value* result);
  void Send(int count, qor_value::Value* params, qor_value::Value* result);
  void NotifyCommand(int count, qor_value::Value* params, qor_value::Value* result);
  // Ends the run that finished and starts the owner's next queued one.
  void NextRun();

  // The table "GetPushData" hands out next; the object takes it.
  void SetPushData(table_t* table);
  // The number in the object's tree name.
  int Number() const { return number_; }

  ICalculateUnit* owner;  // not owned; UI thread only

 private:
  ~QorScriptObject() override;

  std::atomic<int> references_{1};
  std::mutex lock_;  // guards firstLoad_, pushData_, buffers_
  int firstLoad_ = 1;
  table_t* pushData_ = nullptr;
  std::map<std::string, qor_value::Value> buffers_;
  int number_;
};

}  // namespace qor_chart
