// The command that carries one answer to its caller's callback. Built on the
// kernel command thread, queued on the callback executor
// (callback_executor_internal.h), deleted by the executor after it has run.
//
// Execute runs in one of two passes. The send pass (send flag set, on the
// executor thread) sends the callback window a message that carries the
// command's id in the platform handle table (kind kCallback), never its
// address, and waits until the window's thread has run the delivery pass
// through proxyProcCallbackMessage. The delivery pass calls the callback
// only while the command's id is still registered (id_registry_internal.h),
// so a cancelled, destroyed or finished request, group or proxy gets
// nothing further.
//
// Locks: the delivery pass holds the callback lock (re-entrant, so a
// callback may call feedhub) for the whole pass and takes the registry lock
// inside it, never around the callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/net/cmd_base.h"
#include "feedhub/response/ds_response.h"
#include "platform/win/critical_section.h"
#include "platform/win/window_types.h"

namespace feedhub {

class CallbackCmd : public CmdBase {
 public:
  // kind: the registry kind of id. The response starts zeroed and owned.
  CallbackCmd(int32_t kind, int32_t id);
  // As above, with the response moved in from `from`, which is left zeroed
  // as an exchange with a zeroed record leaves it: the fresh record is only
  // written, never read.
  CallbackCmd(int32_t kind, int32_t id, DSResponse* from);
  // Destroys the response and its table.
  ~CallbackCmd() override;

  // The send pass returns 0; the delivery pass 0 when the callback was
  // called, -1 when the id was no longer registered.
  int Execute() override;

  // Through recycled blocks (callback_cmd_memory_internal.h).
  static void* operator new(size_t bytes);
  static void operator delete(void* block, size_t bytes);

  int32_t id;
  int32_t kind;
  DSResponse* response;  // the command's own record, made and freed with it
  DSResponseCallback callback = nullptr;
  void* user = nullptr;
  int32_t send = 0;  // 1 for a command to be sent to the window; cleared once sent
  win::HWND window = nullptr;
  uint32_t message = 0;
  // What PostCallback counted in the callback backlog
  // (callback_backlog_internal.h), counted out when the command goes.
  size_t backlog_bytes = 0;

 private:
  friend int ProcCallbackMessage(uintptr_t wparam, intptr_t lparam);

  int Deliver();

  DSResponse record_;
};

// The one callback lock. The exports that cancel or destroy enter and leave
// it after releasing ids, so that when they return no callback for a
// released id still runs.
win::CriticalSection& CallbackLock();

// What proxyProcCallbackMessage does: runs the delivery pass of the command
// whose handle-table id is wparam. -1, logged, for an unknown id. A nonzero
// lparam releases the id after the run, so a message cannot run a command
// twice; the command itself always stays its sender's.
int ProcCallbackMessage(uintptr_t wparam, intptr_t lparam);

}  // namespace feedhub
