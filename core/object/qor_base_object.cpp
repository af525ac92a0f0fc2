/*
 * Runs an object's methods by name from the tables its derived class supplies, and takes the
 * object out of the tree when it is destroyed. Invoke and DoCommand go the same way: they find the
 * entry for the command's method name, compare the parameter counts, then call the handler with
 * this object. Invoke answers with a result and a bool, while DoCommand gives its caller nothing
 * back. The table searches are free functions, which the object manager also uses to check a
 * caller against a method's mark.
 */
#include "core/object/qor_base_object.h"

#include <cstring>

#include "core/object/object_registry_internal.h"
#include "core/runtime/module_log.h"

IQorObject::~IQorObject() = default;

namespace obj_system {

const Func_Info* FindFuncEntry(const Func_Map* map, const char* name) {
  if (!map || !map->entries || !name) return nullptr;
  for (int32_t i = 0; i < map->count; ++i) {
    const Func_Info& e = map->entries[i];
    if (e.name && std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

const Func_Info* FindFuncEntry(const Func_Map* map, uint32_t id) {
  if (!map || !map->entries) return nullptr;
  for (int32_t i = 0; i < map->count; ++i) {
    if (static_cast<uint32_t>(map->entries[i].id) == id) return &map->entries[i];
  }
  return nullptr;
}

QorBaseObject::QorBaseObject() = default;

// The derived part is already destroyed here, so the removal may use the object only as an address
// to look up and must not call its methods.
QorBaseObject::~QorBaseObject() { RemoveFromTree(this); }

void QorBaseObject::SetTemplateName(const char* name) {
  if (name) template_name_ = name;
}

const char* QorBaseObject::GetTemplateName() { return template_name_.c_str(); }

const Func_Info* QorBaseObject::GetInvokeEntry(const char* name) {
  return FindFuncEntry(GetInvokeMap(), name);
}
const Func_Info* QorBaseObject::GetInvokeEntry(uint32_t id) { return FindFuncEntry(GetInvokeMap(), id); }
const Func_Info* QorBaseObject::GetCommandEntry(const char* name) {
  return FindFuncEntry(GetCommandMap(), name);
}
const Func_Info* QorBaseObject::GetCommandEntry(uint32_t id) {
  return FindFuncEntry(GetCommandMap(), id);
}

bool QorBaseObject::Invoke(IQorCommand* command, qor_value::Value* result) {
  qor_value::Value scratch;
  if (!result) result = &scratch;
  const char* name = command->GetFuncName();
  const Func_Info* entry = GetInvokeEntry(name);
  if (!entry) {
    *result = 5;
    QOR_CORE_LOG(kError, "对象实例：调用方法失败，不存在%s!", name);
    return false;
  }
  qor_value::Value* params = nullptr;
  const int count = command->GetParams(&params);
  // The params string has one character per parameter: a string of length 2 accepts 2 values and
  // refuses 3. A null string turns the check off.
  if (entry->params && std::strlen(entry->params) != static_cast<size_t>(count)) {
    *result = 7;
    QOR_CORE_LOG(kError, "对象实例：调用方法(%s)失败，参数数量不正确!", name);
    return false;
  }
  // An entry without a handler counts as success and leaves the result unchanged.
  if (!entry->handler.call) return true;
  try {
    entry->handler.call(this, count, params, result);
  } catch (const cmd_system::RuntimeError& e) {
    QOR_CORE_LOG(kError, "对象实例：调用方法(%s)异常, %s", name, e.Message().c_str());
    return false;
  }
  return true;
}

void QorBaseObject::DoCommand(IQorCommand* command) {
  const char* name = command->GetFuncName();
  const Func_Info* entry = GetCommandEntry(name);
  if (!entry) return;
  qor_value::Value* params = nullptr;
  const int count = command->GetParams(&params);
  if (entry->params && std::strlen(entry->params) != static_cast<size_t>(count)) {
    QOR_CORE_LOG(kError, "对象实例：调用命令(%s)失败，参数数量不正确!", name);
    return;
  }
  if (!entry->handler.call) return;
  try {
    // Commands have no result, so a handler listed in the command table must cope with a null one.
    entry->handler.call(this, count, params, nullptr);
  } catch (const cmd_system::RuntimeError& e) {
    QOR_CORE_LOG(kError, "对象实例：调用命令(%s)异常, %s", name, e.Message().c_str());
  }
}

}  // namespace obj_system
