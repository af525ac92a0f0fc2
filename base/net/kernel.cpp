/*
 * Creates and tears down kernel instances and passes commands and messages into their executor. An
 * instance pairs an event thread, which watches sockets and timers, with an executor that runs the
 * resulting commands. The entry points taking a handle cast it back to the instance and give up on
 * null. Teardown stops the event thread before the records it uses are freed, and closes the
 * executor last.
 */
#include <cstdarg>
#include <cstdio>

#include "base/net/dm_kernel.h"
#include "base/net/kernel_cmds_internal.h"
#include "base/net/kernel_internal.h"
#include "base/net/socket_internal.h"
#include "base/runtime/module.h"

namespace qor_base {

namespace {

// 0 is high and 2 is low; any other value, such as 1, -1 or 7, becomes normal.
int ExecutorPriority(int priority) {
  if (priority == 0) return CCmdExecutor::PRIORITY_HIGH;
  if (priority == 2) return CCmdExecutor::PRIORITY_LOW;
  return CCmdExecutor::PRIORITY_NORMAL;
}

void* InitKernel(QorLog* log, int type) {
  auto* kernel = new CDMEvent(log ? log : QorLog::GetInstance());
  // A failed start here, or of the event thread below, still yields a non-null handle; without the
  // event thread `ready()` stays false.
  if (!kernel->executor.Start(type, kernel->log))
    kernel->Log(QorLog::kError, "couldn't start the command executor in mode %d", type);
  AutoLock lock(kernel->lock);
  if (!kernel->started) {
    auto thread = std::make_unique<CEventThread>(kernel->log);
    if (thread->SetUp() && thread->Start()) {
      kernel->event_thread = std::move(thread);
      kernel->started = true;
    }
  }
  return kernel;
}

}  // namespace

CDMEvent::CDMEvent(QorLog* log_in) : log(log_in), msg_proc(&DMDefMsgProc) {}

CDMEvent::~CDMEvent() = default;

void CDMEvent::Log(int level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it isn't formatted a second
  // time. Text beyond 1023 characters is cut.
  log->OutputA(LogFormat(level), "%s", text);
}

void CDMEvent::Queue(CmdBase* cmd, int priority) {
  if (executor.AsyncExeCmd(cmd, priority) != 0) return;
  Log(QorLog::kError, "the command executor took no command: an event of the kernel is dropped");
  delete cmd;
}

uint32_t CDMEvent::NewSocketId() {
  for (;;) {
    uint32_t id = next_socket_id++;
    // The unsigned counter wraps: after 0xFFFFFFFE, both 0xFFFFFFFF and 0 are skipped and the
    // search resumes at 1, passing ids still registered.
    if (id == 0 || id == 0xFFFFFFFFu) continue;
    if (sockets.find(id) == sockets.end()) return id;
  }
}

// The procedure is loaded when the command runs, so messages already queued go to whichever one is
// set by then.
int MsgCmd::Execute() { return kernel->msg_proc.load()(msg, wparam, lparam); }

void* DMInitKernel(QorLog* log, int mode) {
  return InitKernel(log, mode ? CCmdExecutor::WINDOW_MODE : CCmdExecutor::THREAD_MODE);
}

void* DMInitKernelConfig(QorLog* log, const dmkernel_config* config) {
  if (!config) return nullptr;
  // The IOCP back end and its processor hint are Windows'; epoll needs neither.
  return InitKernel(log, config->mode ? CCmdExecutor::WINDOW_MODE : CCmdExecutor::THREAD_MODE);
}

void DMUninitKernel(void* handle) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return;
  CancelLookups(*kernel);
  if (kernel->event_thread) kernel->event_thread->Stop();
  // The loop still runs: what it may touch (the instance, its thread and
  // records) is left, never freed under it, and what it still queues for
  // the delivery thread is dropped.
  const bool let_go = kernel->event_thread && kernel->event_thread->abandoned();
  {
    AutoLock lock(kernel->lock);
    if (!let_go) {
      CloseAllSockets(*kernel);
      FreeAllTimers(*kernel);
      FreeResolver(*kernel);
      kernel->event_thread.reset();
    }
    kernel->started = false;
  }
  // Closed after `lock` is released, because a command still running on the delivery thread may
  // need to take it.
  kernel->executor.Close();
  if (let_go) {
    kernel->Log(QorLog::kError, "the event thread did not stop: the kernel instance is left");
    KeepForLetGoThread(kernel);
    return;
  }
  delete kernel;
}

int DMKernelLoopOnce(void* handle, unsigned long ms) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  // Where unsigned long has 64 bits, a plain cast would turn 0x100000005 into a wait of 5; larger
  // values are clamped instead.
  return kernel->executor.DispatchOne(ms > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(ms));
}

int DMAsyncCommand(void* handle, CmdBase* cmd, int priority) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  return kernel->executor.AsyncExeCmd(cmd, ExecutorPriority(priority));
}

int DMSyncCommand(void* handle, CmdBase* cmd) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  return kernel->executor.SyncExeCmd(cmd);
}

int DMSetMsgProcFunc(void* handle, DMMsgProc proc) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  // Null restores the default, so MsgCmd::Execute always has a procedure to call.
  kernel->msg_proc.store(proc ? proc : &DMDefMsgProc);
  return 1;
}

int DMSendMessage(void* handle, unsigned int msg, unsigned int wparam, int32_t lparam) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  MsgCmd cmd(kernel, msg, wparam, lparam);
  return kernel->executor.SyncExeCmd(&cmd);
}

int DMPostMessage(void* handle, unsigned int msg, unsigned int wparam, int32_t lparam, int priority) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  auto* cmd = new MsgCmd(kernel, msg, wparam, lparam);
  int result = kernel->executor.AsyncExeCmd(cmd, ExecutorPriority(priority));
  // A result of 0 means the executor did not take the command, so it is still owned here;
  // otherwise it must not be touched again.
  if (result == 0) delete cmd;
  return result;
}

}  // namespace qor_base
