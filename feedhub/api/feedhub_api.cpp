/*
 * Exports the C entry points and turns each operation into a command for the data manager. An
 * export tests the initialised flag, packs its arguments as words and goes through Run or
 * RunOnProxy, which wait for the result. Calls that cancel or destroy then pass through Barrier,
 * so that the caller may free what its callback uses. Start and stop work on the shared module
 * state directly.
 */
#include "feedhub/api/feedhub_api.h"

#include <initializer_list>
#include <string>

#include "base/net/dm_kernel.h"
#include "base/table/table_spare_blocks.h"
#include "feedhub/api/proxy_api_cmd_internal.h"
#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "feedhub/request/request_internal.h"

namespace {

using feedhub::GetModuleState;
using feedhub::ProxyApiCmd;

bool Initialised() { return GetModuleState().initialised.load() != 0; }

// The command lives in this stack frame, which works because the call returns only when the
// command is done. One that was not executed still has its initial result, -1.
int Run(int32_t type, std::initializer_list<intptr_t> args) {
  ProxyApiCmd cmd(type, args);
  qor_base::DMSyncCommand(GetModuleState().kernel, &cmd);
  return cmd.result();
}

// An operation on the proxy of that id.
int RunOnProxy(int32_t type, int32_t proxy_id, std::initializer_list<intptr_t> rest) {
  ProxyApiCmd cmd(type, proxy_id, rest);
  qor_base::DMSyncCommand(GetModuleState().kernel, &cmd);
  return cmd.result();
}

intptr_t Word(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }
// A separate overload, because a function pointer does not convert implicitly to const void*.
intptr_t Word(DSResponseCallback callback) { return reinterpret_cast<intptr_t>(callback); }

// No callback for a released id runs once the caller returns.
void Barrier() {
  // Nothing is done under the lock: entering it waits until a callback that holds it has finished.
  win::CriticalSection& lock = feedhub::CallbackLock();
  lock.Enter();
  lock.Leave();
}

// The path form of the text, or the text as it stands.
const char* PathForm(const char* text, std::string* rewritten) {
  // The result may point into *rewritten, so that string has to outlive every use of it. A null
  // text is passed on for the operation to refuse.
  if (text && feedhub::ToPathForm(text, *rewritten)) return rewritten->c_str();
  return text;
}

}  // namespace

// A repeated call sets the log category and the mode anew but keeps an existing kernel and
// executor.
int FeedHubInitialize(const char* category, int mode) {
  feedhub::ModuleState& state = GetModuleState();
  feedhub::AttachModuleLog(category ? category : "FeedHub");
  state.window_mode = mode == 1;
  // An answer's table is made on the kernel's command thread and destroyed
  // on the callback executor's (or a window's) once its callback has run.
  qor_base::TableUseSpareBlocks();
  if (state.window_mode && !state.callback_executor) feedhub::EnsureCallbackExecutor();
  if (!state.kernel) state.kernel = qor_base::DMInitKernel(&feedhub::FeedHubLogger(), 0);
  // Set last, so that other threads pass the Initialised gate only once the kernel exists.
  return state.initialised.exchange(1);
}

void FeedHubUninitialize() {
  feedhub::ModuleState& state = GetModuleState();
  // Everything made through the API goes first, so that a later start is
  // clean.
  if (state.initialised.exchange(0) != 0 && state.kernel) {
    // The flag is already 0, so new API calls are turned away while this runs. Run does not test
    // the flag, which is why the shutdown command still gets through.
    Run(feedhub::kCmdShutdown, {});
    Barrier();
  }
  if (void* kernel = state.kernel) {
    state.kernel = nullptr;
    qor_base::DMUninitKernel(kernel);
  }
  // Destroyed after the kernel, whose command thread posts callbacks.
  if (state.callback_executor) feedhub::DestroyCallbackExecutor();
  state.window_mode = false;
}

void ProxySetTestHwnd() {}

int proxyCreateRoot(const char* config, DSResponseCallback callback, void* user) {
  if (!Initialised()) return -1;
  return Run(feedhub::kCmdCreateRoot, {Word(config), Word(callback), Word(user)});
}

int proxyCreateSub(int parent_id, const char* config) {
  if (!Initialised()) return -1;
  return RunOnProxy(feedhub::kCmdCreateSub, parent_id, {Word(config)});
}

int proxyCancelAllReq(int proxy_id) {
  if (!Initialised()) return -1;
  const int result = RunOnProxy(feedhub::kCmdCancelAll, proxy_id, {});
  // A negative result means that no proxy was found and nothing was cancelled, so there is no
  // callback to wait for.
  if (result >= 0) Barrier();
  return result;
}

int proxyDestroy(int proxy_id) {
  if (!Initialised()) return -1;
  const int result = RunOnProxy(feedhub::kCmdDestroy, proxy_id, {});
  if (result >= 0) Barrier();
  return result;
}

int syncReqData(int proxy_id, const char* request, DSResponse* response) {
  if (!Initialised()) return -1;
  // Declared here so that the rewritten text lives until the command has returned.
  std::string rewritten;
  const char* text = PathForm(request, &rewritten);
  return RunOnProxy(feedhub::kCmdSyncReq, proxy_id, {Word(text), Word(response)});
}

int asyncReqData(int proxy_id, const char* request, DSResponse* response, DSResponseCallback callback,
                 void* user) {
  if (!Initialised()) return -1;
  std::string rewritten;
  const char* text = PathForm(request, &rewritten);
  return RunOnProxy(feedhub::kCmdAsyncReq, proxy_id,
                    {Word(text), Word(response), Word(callback), Word(user)});
}

int cancelReq(int request_id) {
  if (!Initialised()) return -1;
  const int result = Run(feedhub::kCmdCancelReq, {request_id});
  // A result of 0 also covers a request that had already ended, whose last callback may still be
  // running, so that case waits too. A refused request waits if its id is still registered.
  if (result >= 0 ||
      feedhub::CIDRegistry::GetInstance().IsRegistered(request_id, feedhub::ID_KIND_REQUEST))
    Barrier();
  return result;
}

int groupCreate(int proxy_id, DSResponseCallback callback, void* user) {
  if (!Initialised()) return -1;
  return RunOnProxy(feedhub::kCmdGroupCreate, proxy_id, {Word(callback), Word(user)});
}

int groupAsyncReqData(int group_id, const char* request, DSResponse* response) {
  if (!Initialised()) return -1;
  std::string rewritten;
  const char* text = PathForm(request, &rewritten);
  // Group ids travel by value through Run, since no group operation rewrites them.
  return Run(feedhub::kCmdGroupReq, {group_id, Word(text), Word(response)});
}

int groupReqEnd(int group_id) {
  if (!Initialised()) return -1;
  return Run(feedhub::kCmdGroupEnd, {group_id});
}

int groupCancel(int group_id) {
  if (!Initialised()) return -1;
  const int result = Run(feedhub::kCmdGroupCancel, {group_id});
  if (result >= 0) Barrier();
  return result;
}

int groupDestroy(int group_id) {
  if (!Initialised()) return -1;
  const int result = Run(feedhub::kCmdGroupDestroy, {group_id});
  // After a successful destroy the caller may free the user pointer it gave to groupCreate.
  if (result >= 0) Barrier();
  return result;
}
