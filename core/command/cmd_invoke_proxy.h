// cmd_system::CmdInvokeProxy, the front end through which views, scripts,
// the calculation centre and the C API send a command and wait for its
// result, or post it. One proxy is one transaction of the scheduler: its
// source object (may be null) becomes the lock object of every command it
// makes, and its destructor ends the transaction, releasing the locks at
// once. Every command of a proxy is queued at priority 1.
//
// The caller (core/object/caller.h): a proxy sends for one caller, in-process
// unless its maker says otherwise (a script runtime's proxy is kScript), and
// every command it makes carries it. A command the caller made and sends or
// posts through the proxy takes the proxy's caller when it is in-process; one
// that came from elsewhere keeps its own, so a proxy never widens what a
// command may call. A method that refuses the caller answers false with the
// int 6 in the result.
//
// Parameters: a command holds copies of the caller's Values that share no
// matrix cells with them (a matrix is copied whole), since it runs on
// another thread; the caller's Values are only read, on the caller's thread.
//
// Results a caller may find as an int in its result Value: 0 the send
// failed and nothing else was written, 1 the wait timed out, 2 a remote
// command could not be sent, 5 no such method, 6 the command could not be
// run, 7 a wrong parameter count. Sending never throws.
//
// Threads: a proxy belongs to the thread that sends through it, except
// Cancel and IsCancelled, which any thread may call while the proxy lives
// (a task's cancel flag calls Cancel from the cancelling thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/command/qor_command.h"
#include "core/object/object_manager.h"
#include "core/object/qor_object.h"
#include "core/value/value.h"
#include "platform/win/event.h"
#include "qor_core_export.h"

namespace cmd_system {

class QOR_CORE_API CmdInvokeProxy {
 public:
  static constexpr unsigned long kInfinite = 0xFFFFFFFFul;

  explicit CmdInvokeProxy(IQorObject* source, obj_system::Caller caller = obj_system::Caller::kInProcess);
  ~CmdInvokeProxy();
  CmdInvokeProxy(const CmdInvokeProxy&) = delete;
  CmdInvokeProxy& operator=(const CmdInvokeProxy&) = delete;

  // Waits up to timeout_ms (kInfinite: no limit) for the command to run;
  // its result goes to *result. A command with an empty application name is
  // posted instead and its result not written. Null parameters are skipped.
  bool SendCommand(const char* app_name, const char* path, const char* func_name,
                   const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                   unsigned long timeout_ms);
  // For the target's registration now.
  bool SendCommand(IQorObject* target, const char* func_name,
                   const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                   unsigned long timeout_ms);
  // For a registration the caller kept while it held the object across a
  // queue: an object that left the tree since (or another made at its
  // address) is not called, and the send fails with the int 6.
  bool SendCommand(const obj_system::Registration& target, const char* func_name,
                   const std::vector<qor_value::Value*>* params, qor_value::Value* result,
                   unsigned long timeout_ms);
  // The command stays the caller's (the scheduler takes its own reference).
  bool SendCommand(QorCommand* command, qor_value::Value* result, unsigned long timeout_ms);

  // Queues without waiting; true when queued.
  bool PostCommand(QorCommand* command);
  bool PostCommand(const char* app_name, const char* path, const char* func_name,
                   const std::vector<qor_value::Value*>* params);
  bool PostCommand(IQorObject* target, const char* func_name,
                   const std::vector<qor_value::Value*>* params);
  bool PostCommand(const obj_system::Registration& target, const char* func_name,
                   const std::vector<qor_value::Value*>* params);

  // Every later send and post fails at once, writing nothing into its
  // result; posted commands stay queued. A send waiting now ends as its
  // time-out would, except that its result Value is left as it is: its
  // queue entry is marked and never runs (one that is running already
  // finishes, but its result is dropped). Any thread; idempotent.
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  obj_system::Caller caller() const { return caller_; }

 private:
  QorCommand* MakeCommand(const char* app_name, const char* path, const char* func_name,
                          const std::vector<qor_value::Value*>* params);
  QorCommand* MakeLocalCommand(const obj_system::Registration& target, const char* func_name,
                               const std::vector<qor_value::Value*>* params);
  static void ReleaseCommand(QorCommand* command);
  // Detached copies of the non-null parameters; false when one cannot be made.
  static bool AddParams(QorCommand* command, const std::vector<qor_value::Value*>* params);
  void Stamp(QorCommand* command) const;
  uint32_t Transaction();

  uint32_t transaction_ = 0;
  IQorObject* source_;
  const obj_system::Caller caller_;
  std::atomic<bool> cancelled_{false};
  // Set by Cancel (manual reset): wakes a waiting send.
  win::Event cancel_event_{true, false};
};

}  // namespace cmd_system
