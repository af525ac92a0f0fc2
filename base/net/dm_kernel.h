// The network kernel instance: one libevent event base with an event thread
// that does all socket input and output, and the delivery thread of a
// command executor (cmd_executor.h) on which every callback of the
// instance's users runs: sockets (dm_socket.h), timers (dm_timer.h) and name
// resolutions (dm_dns.h) turn each event into a command for it, so a user
// that keeps its state on the delivery thread needs no locks for it.
//
// The instance is an opaque handle, the first argument of every DM function.
// Every function may be called from any thread, but DMUninitKernel, which
// must not race with other calls on the same instance, and in window mode
// belongs to the thread that made the instance. No user callback ever runs
// on the event thread.
//
// When the event thread cannot be set up (logged), the instance still
// comes back and runs commands and messages; its socket, timer and
// resolution calls fail.
#pragma once

#include <cstdint>

#include "base/net/cmd_base.h"
#include "qor_base_export.h"

namespace qor_base {

class QorLog;

// The argument of DMInitKernelConfig.
struct dmkernel_config {
  int32_t mode;   // 0: the executor runs a worker thread; any other value: a window of the caller
  int32_t flags;  // bit 0 asked Windows for the IOCP back end: accepted and ignored
  int32_t cpus;   // the IOCP processor hint: accepted and ignored
};

// The message procedure of an instance (DMSendMessage, DMPostMessage); the
// default is DMDefMsgProc (base/runtime/module.h), which returns 0.
using DMMsgProc = int (*)(unsigned int msg, unsigned int wparam, int32_t lparam);

// mode 0: the delivery thread is a worker of the instance's own; nonzero:
// the caller's thread, through a hidden window, and the caller must pump
// messages. A null logger is the process's default one.
QOR_BASE_API void* DMInitKernel(QorLog* log, int mode);
// Null for a null configuration; otherwise as DMInitKernel with its mode.
QOR_BASE_API void* DMInitKernelConfig(QorLog* log, const dmkernel_config* config);
// Stops the event thread, closes every socket and listener and frees every
// timer and pending resolution without calling back, then closes the
// executor (queued commands are dropped, synchronous callers get 0). The
// handle is invalid afterwards. Not from a callback of the instance. An
// event thread that does not end within the stop's wait is let go: the
// instance and its records are left, never freed, and nothing more of that
// thread reaches a user.
QOR_BASE_API void DMUninitKernel(void* kernel);

// Runs at most one queued command on the calling thread, waiting up to ms:
// 1 when one ran. In thread mode only from a command on the delivery thread.
QOR_BASE_API int DMKernelLoopOnce(void* kernel, unsigned long ms);
// Queues the command; priority 0 is high, 2 low, every other value normal.
// The sequence number (thread mode), nonzero (window mode), or 0 when it was
// not queued and stays the caller's. The instance deletes it after it has run.
QOR_BASE_API int DMAsyncCommand(void* kernel, CmdBase* cmd, int priority);
// Runs the command on the delivery thread and returns Execute's result (at
// once when called there); 0 when the executor does not run. The caller
// keeps the command.
QOR_BASE_API int DMSyncCommand(void* kernel, CmdBase* cmd);

// Replaces the message procedure (null restores the default); 1.
QOR_BASE_API int DMSetMsgProcFunc(void* kernel, DMMsgProc proc);
// Calls the message procedure on the delivery thread and returns its result;
// 0 when the executor does not run.
QOR_BASE_API int DMSendMessage(void* kernel, unsigned int msg, unsigned int wparam, int32_t lparam);
// Queues a call of the message procedure; priorities as DMAsyncCommand.
QOR_BASE_API int DMPostMessage(void* kernel, unsigned int msg, unsigned int wparam, int32_t lparam,
                               int priority);

}  // namespace qor_base
