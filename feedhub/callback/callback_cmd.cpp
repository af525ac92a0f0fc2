#include "feedhub/callback/callback_cmd_internal.h"

#include <memory>
#include <utility>

#include "feedhub/callback/callback_backlog_internal.h"
#include "feedhub/callback/callback_cmd_memory_internal.h"
#include "feedhub/callback/callback_message.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/win/handle_table.h"
#include "platform/win/message_queue.h"

namespace feedhub {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

win::CriticalSection& CallbackLock() {
  // A line of its own: the executor takes it for every answer, and what
  // the linker would put beside it is read by the thread that makes them.
  struct alignas(64) Padded {
    win::CriticalSection lock{4000};
  };
  static Padded padded;
  return padded.lock;
}

CallbackCmd::CallbackCmd(int32_t kind_in, int32_t id_in) : id(id_in), kind(kind_in), response(&record_) {}

CallbackCmd::CallbackCmd(int32_t kind_in, int32_t id_in, DSResponse* from) : CallbackCmd(kind_in, id_in) {
  record_.type = std::exchange(from->type, 0);
  record_.id = std::exchange(from->id, 0);
  record_.count = std::exchange(from->count, 0);
  record_.flags = std::exchange(from->flags, 0u);
  record_.data = std::exchange(from->data, nullptr);
}

void* CallbackCmd::operator new(size_t bytes) {
  return bytes == sizeof(CallbackCmd) ? TakeCommandBlock() : ::operator new(bytes);
}

void CallbackCmd::operator delete(void* block, size_t bytes) {
  if (bytes == sizeof(CallbackCmd)) {
    GiveCommandBlock(block);
  } else {
    ::operator delete(block);
  }
}

CallbackCmd::~CallbackCmd() {
  if (backlog_bytes) CallbackBacklog::Instance().Done(backlog_bytes);
}

int CallbackCmd::Execute() {
  if (send == 1) {
    // The table does not own the command: the executor deletes it once this
    // returns, and the send returns only after the window has run it. An
    // entry that owns nothing has no count for the table to keep.
    std::shared_ptr<void> entry(std::shared_ptr<void>(), static_cast<void*>(this));
    qor_platform::HandleId handle = HandleTable::Instance().Add(HandleKind::kCallback, std::move(entry));
    if (handle != 0) {
      win::SendMessage(window, message, handle, 0);
      HandleTable::Instance().Release(handle, HandleKind::kCallback);
    }
    // Cleared once sent, not before: the line was the kernel thread's, and
    // taking it over before the send would hold the send up. The window runs
    // the delivery pass without looking at the flag.
    send = 0;
    return 0;
  }
  return Deliver();
}

int CallbackCmd::Deliver() {
  win::CriticalSectionLock hold(CallbackLock());
  CIDRegistry& ids = CIDRegistry::GetInstance();
  if (!ids.IsRegistered(id, kind)) return -1;
  if (callback) callback(response, user);
  if (kind == ID_KIND_REQUEST && (response->flags & DSR_FLAG_LAST)) ids.Remove(id, ID_KIND_REQUEST);
  return 0;
}

int ProcCallbackMessage(uintptr_t wparam, intptr_t lparam) {
  auto handle = static_cast<qor_platform::HandleId>(wparam);
  // No reference taken: the table's entry never owned the command, whose
  // sender waits in the send until this returns.
  CallbackCmd* cmd = nullptr;
  if (wparam != 0 && wparam == handle)
    cmd = HandleTable::Instance().PeekAs<CallbackCmd>(handle, HandleKind::kCallback);
  if (!cmd) {
    QOR_FEEDHUB_LOG(kLogError, "error callback message.");
    return -1;
  }
  // Only the send pass gives a command an id, for the time of its send: this
  // is the delivery pass, run without reading the send flag's line, which
  // the executor has just read.
  int result = cmd->Deliver();
  if (lparam != 0) HandleTable::Instance().Release(handle, HandleKind::kCallback);
  return result;
}

}  // namespace feedhub

int proxyProcCallbackMessage(uintptr_t wparam, intptr_t lparam) {
  return feedhub::ProcCallbackMessage(wparam, lparam);
}
