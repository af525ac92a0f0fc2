// The interfaces of the object model: IQorObject, which every addressable
// object implements (views, panels, chart objects, the host's container), and
// IQorCommand, the named command with its parameters that objects receive.
//
// Interface ids of the object model share all but their last byte
// (obj_system::QorInterfaceId): 0x00 IQorObject, 0x03 the module, 0x08 the
// event source, 0x09 the container, 0x0B the event target, 0x0C the view.
//
// Objects are used on the thread that runs their commands (the UI thread
// when commands come through the scheduler).
#pragma once

#include <cstdint>

#include "core/object/func_info.h"
#include "core/value/value.h"
#include "platform/com/guid.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "qor_core_export.h"

namespace obj_system {

constexpr com::IID QorInterfaceId(uint8_t last) {
  return com::IID{0x6A1C52E0, 0x3F7B, 0x4C19, {0x8E, 0x2D, 0x5B, 0x90, 0x47, 0xA3, 0xD1, last}};
}

}  // namespace obj_system

inline constexpr com::IID IID_IQorObject = obj_system::QorInterfaceId(0x00);

class IQorCommand;

class QOR_CORE_API IQorObject : public com::IUnknown {
 public:
  static constexpr const com::IID& kIid = IID_IQorObject;

  virtual void SetTemplateName(const char* name) = 0;
  // Never null.
  virtual const char* GetTemplateName() = 0;
  // Runs the invoke method the command names; result is the caller's Value.
  virtual bool Invoke(IQorCommand* command, qor_value::Value* result) = 0;
  // Runs the command method the command names; nothing is answered.
  virtual void DoCommand(IQorCommand* command) = 0;
  virtual ~IQorObject();
  virtual const obj_system::Func_Map* GetInvokeMap() = 0;
  virtual const obj_system::Func_Map* GetCommandMap() = 0;
};

class QOR_CORE_API IQorCommand : public com::IUnknown {
 public:
  // The three texts are never null.
  virtual const char* GetAppName() = 0;
  virtual const char* GetPath() = 0;
  virtual const char* GetFuncName() = 0;
  // The parameters are consecutive Values from *first; *first is null when
  // there are none. Valid until the command changes or ends.
  virtual int GetParams(qor_value::Value** first) = 0;

 protected:
  ~IQorCommand() = default;
};
