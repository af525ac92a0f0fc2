// cmd_system::QorCommand, the one implementation of IQorCommand: an
// application name, an object path (or a target object), a function name and
// parameter Values. Its targets are resolved in the object tree when it is
// made; the scheduler later runs it on them (Invoke), on the UI thread.
//
// Application names: "@" and the process's own name (ObjectManager::
// GetAppName, compared byte for byte) mean this process; any other name, the
// empty one included, another process reached through the command centre.
//
// A command carries its caller (core/object/caller.h): in-process when made,
// set where the call came in (the proxy that sends it, the link), and kept
// through posting, the scheduler and every target it fans out to; a method
// whose mark does not admit it is refused.
//
// A command lives while referenced (qor_com::CUnknown); its maker takes the
// first reference. Targets are not referenced: each is kept with the
// registration it had when the command was made (obj_system::Registration)
// and is called only while that registration holds. A target that left the
// tree, or was replaced by another object made at its address, is not
// called, as an unregistered one is not; so is a target object that was not
// registered when the command was made, whatever registers later. One thread
// uses a command at a time; the scheduler hands commands between threads
// with their references.
#pragma once

#include <string>
#include <vector>

#include "core/message/messages.h"
#include "core/object/caller.h"
#include "core/object/object_manager.h"
#include "core/object/qor_com.h"
#include "core/object/qor_object.h"
#include "qor_core_export.h"

namespace cmd_system {

class CmdScheduler;
class ProxyRegister;

class QOR_CORE_API QorCommand : public qor_com::CUnknown, public IQorCommand {
 public:
  enum Kind : int32_t { kUnresolved = 0, kSingle = 1, kSeveral = 2, kNothingToDo = 3, kRemote = 4 };

  // Null texts become "". Resolves the targets: the object registered under
  // exactly the path; else, at any depth under the path's parent (the whole
  // tree for none), the objects whose template name is the path's last
  // segment ("*": all); else nothing to do when the parent is registered.
  QorCommand(const char* app_name, const char* path, const char* func_name);
  // For one object ("@", no path) in that registration, kept by a caller
  // that holds the object across a queue; a null object addresses every
  // object ("*").
  QorCommand(const obj_system::Registration& target, const char* func_name);
  // The same for the object's registration now.
  QorCommand(IQorObject* target, const char* func_name);
  ~QorCommand() override;

  // IUnknown, through the owner: only IID_IUnknown is answered.
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override;
  com::ULONG AddRef() override;
  com::ULONG Release() override;

  const char* GetAppName() override;
  const char* GetPath() override;
  const char* GetFuncName() override;
  int GetParams(qor_value::Value** first) override;

  void AddParam(const qor_value::Value& value);
  // Takes the Value's payload (a matrix without a sub-matrix over it).
  void AddParam(qor_value::Value&& value);
  void SetCaller(obj_system::Caller caller) { caller_ = caller; }
  obj_system::Caller GetCaller() const { return caller_; }
  std::vector<IQorObject*> GetQorObjs() const;
  Kind GetKind() const { return kind_; }
  void SetLockObj(IQorObject* object) { lock_object_ = object; }
  IQorObject* GetLockObj() const { return lock_object_; }

 private:
  friend class CmdScheduler;
  friend class ProxyRegister;
  friend struct CommandTestAccess;

  bool IsLocal() const { return kind_ != kRemote; }
  const core_message::MSG_CMD_INVOKE_REQUEST& GetRequest() const { return request_; }
  // Runs the command on its targets for its caller; the result starts as the
  // int 6. Several targets leave their successful results in an n-by-1
  // matrix. Targets whose method refuses the caller run nothing, and the
  // refusal is logged once.
  bool Invoke(qor_value::Value* result);
  void Resolve();

  core_message::MSG_CMD_INVOKE_REQUEST request_;
  std::vector<obj_system::Registration> targets_;
  Kind kind_ = kUnresolved;
  IQorObject* lock_object_ = nullptr;
  obj_system::Caller caller_ = obj_system::Caller::kInProcess;
};

}  // namespace cmd_system
