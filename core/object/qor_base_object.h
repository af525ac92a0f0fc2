// obj_system::QorBaseObject, the base of plug-in objects: it keeps the
// template name and runs named methods from the tables that the derived class
// gives (GetInvokeMap, GetCommandMap), catching what their handlers throw. The
// IUnknown operations are the derived class's.
//
// Method names are matched byte for byte. Failures are logged on qor_core's
// log and reported in the result Value: the int 5 for no such method, 7 for
// a wrong parameter count (only the count is checked, never the types). A
// cmd_system::RuntimeError of a handler never leaves Invoke or DoCommand.
//
// Destroying the object removes it from the object tree, registered or not.
#pragma once

#include <cstdint>
#include <string>

#include "core/object/func_info.h"
#include "core/object/qor_object.h"
#include "qor_core_export.h"

namespace obj_system {

class QOR_CORE_API QorBaseObject : public IQorObject {
 public:
  QorBaseObject();
  ~QorBaseObject() override;

  // A null name keeps the old one.
  void SetTemplateName(const char* name) override;
  const char* GetTemplateName() override;
  bool Invoke(IQorCommand* command, qor_value::Value* result) override;
  void DoCommand(IQorCommand* command) override;

 protected:
  const Func_Info* GetInvokeEntry(const char* name);
  const Func_Info* GetInvokeEntry(uint32_t id);
  const Func_Info* GetCommandEntry(const char* name);
  const Func_Info* GetCommandEntry(uint32_t id);

 private:
  std::string template_name_;
};

}  // namespace obj_system
