/*
 * Turns a call into a QorCommand and hands it to the CmdScheduler under one transaction number.
 * The overloads that take a name, a target or a registration build the command with detached
 * parameters, pass it to the overload for a finished command, and then drop their own reference.
 * The number is drawn when the first command is handed over and is shared by the later ones until
 * the destructor ends it. Cancellation is a flag checked before a command is built and again
 * before it is handed over, plus an event that wakes a send already waiting.
 */
#include "core/command/cmd_invoke_proxy.h"

#include <utility>

#include "core/command/cmd_scheduler.h"
#include "core/command/scheduler_internal.h"
#include "core/runtime/module_log.h"

namespace cmd_system {

namespace {

constexpr CmdScheduler::Priority kPriority = CmdScheduler::kNormal;

// A result left null (directly or through its references) by a failed send.
void MarkSendFailed(qor_value::Value* result) {
  // Only a null result becomes 0, so a code the scheduler has already written, such as 1 for a
  // time-out, survives.
  if (result && result->IsNull()) *result = 0;
}

}  // namespace

CmdInvokeProxy::CmdInvokeProxy(IQorObject* source, obj_system::Caller caller)
    : source_(source), caller_(caller) {}

void CmdInvokeProxy::Stamp(QorCommand* command) const {
  // Stamping twice is harmless, which matters because a send that turns into a post passes through
  // here again.
  if (command->GetCaller() == obj_system::Caller::kInProcess) command->SetCaller(caller_);
}

void CmdInvokeProxy::Cancel() {
  // The flag must be set before the event. A send woken by the event then finds cancelled_ true
  // and leaves its result alone; in the other order it could still read false and write 0.
  cancelled_.store(true, std::memory_order_release);
  cancel_event_.Set();
}

CmdInvokeProxy::~CmdInvokeProxy() {
  // Zero means that no command was ever handed over, so there is no transaction to end. Otherwise
  // the end is requested without waiting, and posted commands may still be queued at this point.
  if (transaction_ == 0) return;
  CmdScheduler::GetInstance()->EndTransaction(transaction_, 0);
  transaction_ = 0;
}

uint32_t CmdInvokeProxy::Transaction() {
  if (transaction_ == 0) transaction_ = CmdScheduler::GetInstance()->BeginTransaction();
  return transaction_;
}

QorCommand* CmdInvokeProxy::MakeCommand(const char* app_name, const char* path, const char* func_name,
                                        const std::vector<qor_value::Value*>* params) {
  auto* command = new QorCommand(app_name, path, func_name);
  // This is the reference that ReleaseCommand drops after the send or post. The scheduler's entry
  // takes its own, so a posted command outlives the call that made it.
  command->AddRef();
  command->SetLockObj(source_);
  command->SetCaller(caller_);
  if (!AddParams(command, params)) {
    command->Release();
    return nullptr;
  }
  return command;
}

QorCommand* CmdInvokeProxy::MakeLocalCommand(const obj_system::Registration& target,
                                             const char* func_name,
                                             const std::vector<qor_value::Value*>* params) {
  auto* command = new QorCommand(target, func_name);
  command->AddRef();
  command->SetLockObj(source_);
  command->SetCaller(caller_);
  if (!AddParams(command, params)) {
    command->Release();
    return nullptr;
  }
  return command;
}

bool CmdInvokeProxy::AddParams(QorCommand* command, const std::vector<qor_value::Value*>* params) {
  if (!params) return true;
  for (const qor_value::Value* p : *params) {
    // A skipped null closes the gap: the list {a, null, b} gives the command two parameters, with
    // b in second place.
    if (!p) continue;
    qor_value::Value copy;
    if (!Detach(*p, &copy)) {
      QOR_CORE_LOG(kError, "命令调度：命令(%s)的参数无法复制！", command->GetFuncName());
      // The command may already hold some of the parameters here. Both makers release it and
      // return null, so a partly filled command is never queued.
      return false;
    }
    command->AddParam(std::move(copy));
  }
  return true;
}

void CmdInvokeProxy::ReleaseCommand(QorCommand* command) {
  if (command) command->Release();
}

bool CmdInvokeProxy::SendCommand(const char* app_name, const char* path, const char* func_name,
                                 const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                                 unsigned long timeout_ms) {
  if (cancelled_) return false;
  QorCommand* command = MakeCommand(app_name, path, func_name, params);
  if (!command) {
    MarkSendFailed(result);
    return false;
  }
  const bool ok = SendCommand(command, result, timeout_ms);
  ReleaseCommand(command);
  return ok;
}

bool CmdInvokeProxy::SendCommand(IQorObject* target, const char* func_name,
                                 const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                                 unsigned long timeout_ms) {
  return SendCommand(obj_system::ObjectManager::GetRegistration(target), func_name, params, result,
                     timeout_ms);
}

bool CmdInvokeProxy::SendCommand(const obj_system::Registration& target, const char* func_name,
                                 const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                                 unsigned long timeout_ms) {
  if (cancelled_) return false;
  QorCommand* command = MakeLocalCommand(target, func_name, params);
  if (!command) {
    MarkSendFailed(result);
    return false;
  }
  const bool ok = SendCommand(command, result, timeout_ms);
  ReleaseCommand(command);
  return ok;
}

bool CmdInvokeProxy::SendCommand(QorCommand* command, qor_value::Value* result,
                                 unsigned long timeout_ms) {
  if (!command) return false;
  Stamp(command);
  bool ok;
  if (command->GetAppName()[0] != '\0') {
    // Callers can reach this overload directly with their own command, so the checks in the
    // building overloads do not cover it.
    if (cancelled_) return false;
    ok = CmdScheduler::GetInstance()->InvokeSyncCommand(
        command, result, Transaction(), static_cast<uint32_t>(timeout_ms), kPriority, &cancel_event_);
    if (!ok && cancelled_) return false;  // a cancelled send writes nothing
  } else {
    ok = PostCommand(command);
  }
  if (!ok) MarkSendFailed(result);
  return ok;
}

bool CmdInvokeProxy::PostCommand(QorCommand* command) {
  if (cancelled_ || !command) return false;
  Stamp(command);
  return CmdScheduler::GetInstance()->InvokeAsyncCommand(command, Transaction(), kPriority);
}

bool CmdInvokeProxy::PostCommand(const char* app_name, const char* path, const char* func_name,
                                 const std::vector<qor_value::Value*>* params) {
  if (cancelled_) return false;
  QorCommand* command = MakeCommand(app_name, path, func_name, params);
  // A null command from a failed copy needs no check here: PostCommand answers false for it and
  // ReleaseCommand ignores it.
  const bool ok = PostCommand(command);
  ReleaseCommand(command);
  return ok;
}

bool CmdInvokeProxy::PostCommand(IQorObject* target, const char* func_name,
                                 const std::vector<qor_value::Value*>* params) {
  return PostCommand(obj_system::ObjectManager::GetRegistration(target), func_name, params);
}

bool CmdInvokeProxy::PostCommand(const obj_system::Registration& target, const char* func_name,
                                 const std::vector<qor_value::Value*>* params) {
  if (cancelled_) return false;
  QorCommand* command = MakeLocalCommand(target, func_name, params);
  const bool ok = PostCommand(command);
  ReleaseCommand(command);
  return ok;
}

}  // namespace cmd_system
