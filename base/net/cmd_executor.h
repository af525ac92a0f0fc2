// The command executor: queues commands (cmd_base.h) and runs them, one at a
// time, on one delivery thread. Two modes:
// - THREAD_MODE: a worker thread of its own with four queues: synchronous
//   commands first, then priorities HIGH, NORMAL and LOW. In one pass the
//   worker runs at most 1000000 synchronous commands and 20 of each priority
//   before the lower queues get their turn, so a busy priority never starves
//   the others.
// - WINDOW_MODE: a hidden window "dmkernel_cmd_window" of the thread that
//   calls Start, fed by message 0x3B66 (DMKERNEL_CMD_MSG); that thread must
//   pump messages. The message carries the command's id in the platform
//   handle table (wParam), never its address, and lParam 1 when the executor
//   deletes the command after it has run, 0 when the sender keeps it.
//
// Threads: any thread may queue, run synchronously or cancel. A synchronous
// command issued on the delivery thread itself runs at once, inside the call,
// in both modes. Start and Close of a window-mode executor belong to the
// thread that owns the window. No lock is held while a command runs, so a
// command may queue further commands or call DispatchOne while it waits.
//
// Copies share the same worker or window. Close stops it for every copy; the
// destructor closes it only when no other copy is left.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/net/cmd_base.h"
#include "qor_base_export.h"

namespace qor_base {
class QorLog;
}

constexpr unsigned int DMKERNEL_CMD_MSG = 0x3B66;

class QOR_BASE_API CCmdExecutor {
 public:
  enum TYPE { THREAD_MODE = 0, WINDOW_MODE = 1 };
  enum PRIORITY { PRIORITY_HIGH = 0, PRIORITY_NORMAL = 1, PRIORITY_LOW = 2 };

  CCmdExecutor();
  CCmdExecutor(const CCmdExecutor& other);
  CCmdExecutor& operator=(const CCmdExecutor& other);
  virtual ~CCmdExecutor();

  // false when already started or for an unknown type; also when the worker
  // thread or the window cannot be made (logged; nothing is kept). A null
  // logger is the process's default one.
  bool Start(int type, qor_base::QorLog* log);
  // Stops the worker (the command running now finishes; every queued one is
  // dropped, synchronous callers return 0) or destroys the window (commands
  // posted but not delivered are deleted unrun). false when not started.
  bool Close();

  // Queues the command; from then on the executor owns it. Thread mode: its
  // sequence number; window mode: nonzero when posted. 0 when it was not
  // queued: the command then stays the caller's.
  int AsyncExeCmd(CmdBase* cmd, int priority);
  // Runs the command on the delivery thread and returns what Execute
  // returned; 0 without running it when the executor is not running. The
  // caller keeps the command. Thread mode returns before the command's tail
  // (cmd_base.h) has run; window mode, and a call on the delivery thread
  // itself, after it.
  int SyncExeCmd(CmdBase* cmd);
  // Thread mode: deletes the queued asynchronous command of that sequence
  // number unrun and returns 1; 0 when none is queued, and in window mode.
  int CancelCmd(int seq_no);
  // Runs at most one queued command on the calling thread, waiting up to ms
  // for one: 1 when one ran. Thread mode: only on the worker thread (from a
  // running command); elsewhere 0 at once. Window mode: only on the window's
  // thread, pumping the window's messages meanwhile.
  int DispatchOne(uint32_t ms);

  // -1 not started (or closed), else the TYPE.
  int mode() const { return mode_.load(); }

  // The worker or window; opaque outside the library.
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::atomic<int> mode_;
  // Set by Start and kept until the next Start or the end, so that threads
  // still queueing while Close runs find a stopped executor, not freed memory.
  std::shared_ptr<Impl> impl_;
};
