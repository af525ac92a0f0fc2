/*
 * Serves the calls a unit's script makes by name: g_invoke maps each name to a handler, and
 * GetInvokeMap gives out that table. Matrices that pass between script and object are cloned or
 * handed over, not shared. The end of a run arrives through NotifyCommand in NextRun, which drops
 * it from the client's queue and has the owner start the next one. Handlers that reach the unit
 * test owner first, as it may have been cleared.
 */
#include "plugin_view/calc_units/script_object.h"

#include <iterator>

#include "core/object/func_info.h"
#include "core/object/object_manager.h"
#include "core/object/template_manager.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/calc_units/script_client.h"

namespace qor_chart {

namespace {

std::atomic<int> g_objectCount{0};

using obj_system::Func_Info;
using obj_system::kFuncInProcessOrScript;
using obj_system::kHandler;

// Parameter types are listed one code per character with a closing 0, so kMatrixString means a
// matrix followed by a string.
constexpr char kString[] = {static_cast<char>(qor_value::kString), 0};
constexpr char kMatrix[] = {static_cast<char>(qor_value::kMatrix), 0};
constexpr char kMatrixString[] = {static_cast<char>(qor_value::kMatrix),
                                  static_cast<char>(qor_value::kString), 0};

// Not const: the template manager may adjust a template's tables.
// clang-format off
Func_Info g_invoke[] = {
    {1, qor_value::kInt, 1, "FirstLoad", "", "", "首次加载", kFuncInProcessOrScript, kHandler<&QorScriptObject::FirstLoad>},
    {1, qor_value::kMatrix, 2, "LoadBuffer", kString, "val1", "加载数据 ", kFuncInProcessOrScript, kHandler<&QorScriptObject::LoadBuffer>},
    {1, qor_value::kInt, 3, "SaveBuffer", kMatrixString, "val1@val2", "保存数据 ", kFuncInProcessOrScript, kHandler<&QorScriptObject::SaveBuffer>},
    {1, qor_value::kMatrix, 4, "GetPushData", kString, "val1", "获取推送数据 ", kFuncInProcessOrScript, kHandler<&QorScriptObject::GetPushData>},
    {1, qor_value::kInt, 5, "Send", kMatrix, "val1", "发送数据 ", kFuncInProcessOrScript, kHandler<&QorScriptObject::Send>},
    {1, qor_value::kNull, 6, "NotifyCommand", "", "", "通知命令", kFuncInProcessOrScript, kHandler<&QorScriptObject::NotifyCommand>},
    {1, qor_value::kNull, 0, "null", nullptr, nullptr, "结束", 0, {nullptr}},
};
// clang-format on

const obj_system::Func_Map g_invokeMap{0, g_invoke, static_cast<int32_t>(std::size(g_invoke))};
const obj_system::Func_Map g_commandMap{0, nullptr, 0};

IQorObject* CreateFromTemplate(const char* templateName) {
  auto* object = new QorScriptObject(nullptr);
  object->SetTemplateName(templateName);
  return object;
}
// The count includes the closing "null" row: 7 for the six handlers.
Func_Info* InvokeTable(int* count) {
  *count = static_cast<int>(std::size(g_invoke));
  return g_invoke;
}
Func_Info* CommandTable(int* count) {
  *count = 0;
  return nullptr;
}

const obj_system::Obj_Template_Info g_template[] = {
    {1, "QorScriptObject", &CreateFromTemplate, 0, &InvokeTable, &CommandTable}};
// Initialising this constant is what registers the template.
const bool g_templateAdded = obj_system::TemplateManager::GetInstance()->Add(g_template, 1);

}  // namespace

QorScriptObject::QorScriptObject(ICalculateUnit* owner) : owner(owner), number_(++g_objectCount) {
  SetTemplateName("QorScriptObject");
  // Without an object manager the object is simply left out of the tree.
  if (obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance())
    tree->AddNode(static_cast<IQorObject*>(nullptr), this,
                  ("QorCommonDataManObj" + std::to_string(number_)).c_str());
}

QorScriptObject::~QorScriptObject() {
  if (obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance()) tree->DelNode(this);
  if (pushData_) table_destory(pushData_);
}

com::HRESULT QorScriptObject::QueryInterface(com::REFIID iid, void** out) {
  if (!out) return com::E_POINTER;
  if (com::IsEqualIID(iid, com::IID_IUnknown) || com::IsEqualIID(iid, IID_IQorObject)) {
    *out = static_cast<IQorObject*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

com::ULONG QorScriptObject::AddRef() { return static_cast<com::ULONG>(++references_); }

com::ULONG QorScriptObject::Release() {
  // Kept in a local because the member is gone after the delete.
  const int left = --references_;
  if (left == 0) delete this;
  return static_cast<com::ULONG>(left);
}

const obj_system::Func_Map* QorScriptObject::GetInvokeMap() { return &g_invokeMap; }
const obj_system::Func_Map* QorScriptObject::GetCommandMap() { return &g_commandMap; }

void QorScriptObject::FirstLoad(int, qor_value::Value*, qor_value::Value* result) {
  std::lock_guard<std::mutex> hold(lock_);
  *result = firstLoad_ != 0 ? 1 : 0;
  // Cleared under the same lock as the read, so one call gets 1 and later ones get 0.
  firstLoad_ = 0;
}

void QorScriptObject::LoadBuffer(int, qor_value::Value* params, qor_value::Value* result) {
  const std::string name = params[0].Str();
  std::lock_guard<std::mutex> hold(lock_);
  auto it = buffers_.find(name);
  *result = qor_value::Value();  // ToMatrix keeps a matrix the Value holds
  // The script gets a clone, so its changes don't reach the stored table until it saves them. An
  // unknown name or a failed clone gives a newly created table instead.
  if (it == buffers_.end() || !it->second.Clone(*result))
    result->ToMatrix(table_create("a:c", 0, "data"), true);
}

void QorScriptObject::SaveBuffer(int, qor_value::Value* params, qor_value::Value* result) {
  const std::string name = params[1].Str();
  qor_value::Value copy;
  // Cloning before taking the lock keeps the locked part down to the map update. An empty name, a
  // non-matrix or a failed clone stores nothing, and the result is 1 either way.
  if (!name.empty() && params[0].IsMatrix() && params[0].Clone(copy)) {
    std::lock_guard<std::mutex> hold(lock_);
    buffers_[name] = std::move(copy);
  }
  *result = 1;
}

void QorScriptObject::GetPushData(int, qor_value::Value*, qor_value::Value* result) {
  table_t* table = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Swapping in null gives up ownership, so neither the destructor nor SetPushData can free a
    // table already handed out.
    std::swap(table, pushData_);
  }
  *result = qor_value::Value();
  result->ToMatrix(table ? table : table_create("0", 0, "0"), true);
}

void QorScriptObject::Send(int, qor_value::Value* params, qor_value::Value* result) {
  *result = 1;
  if (!owner) return;
  qor_value::Value copy;
  // Cloned into a local first, so a failed clone leaves the owner's previous result in place.
  if (!params[0].Clone(copy)) return;
  owner->scriptResult = std::move(copy);
  owner->Redraw();
}

void QorScriptObject::NotifyCommand(int, qor_value::Value*, qor_value::Value*) { NextRun(); }

void QorScriptObject::NextRun() {
  if (!owner) return;
  QorScriptClient* client = owner->scriptClient;
  // The task that ended is no longer cancelled by the unit.
  owner->taskIds.erase(owner->runningTask);
  owner->runningTask = -1;
  if (!client) return;
  // The front entry belongs to the run that just ended: with A and B queued, A goes here and
  // StartQueuedRun finds B in front.
  if (!client->queue.empty()) client->queue.pop_front();
  owner->StartQueuedRun();
}

void QorScriptObject::SetPushData(table_t* table) {
  std::lock_guard<std::mutex> hold(lock_);
  // An unfetched table is replaced, not queued: after two pushes in a row GetPushData returns the
  // second.
  if (pushData_) table_destory(pushData_);
  pushData_ = table;
}

}  // namespace qor_chart
