// The command: the one way work reaches the delivery thread of a command
// executor (cmd_executor.h) or of a network kernel instance (dm_kernel.h).
// Every socket, timer and name-resolution event of a kernel instance becomes
// a command that runs there, and users run their own code there the same way.
//
// Ownership: a command handed to an asynchronous queue belongs to the
// executor from then on and is deleted after it has run (or when it is
// dropped unrun); a command run synchronously stays with its caller, so it
// may live on the caller's stack.
//
// A command's tail: work that changes nothing its caller gets (releasing
// what the command held, say), which the executor runs on the delivery
// thread after Execute and before anything else runs there. A thread-mode
// executor first releases a synchronous caller (or deletes a queued
// command), so the caller does not wait for it; every later command still
// finds it done.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/event.h"
#include "qor_base_export.h"

// A tail touches neither its command nor anything of the command's caller:
// a synchronous command may be gone with its caller's stack by then.
using CmdTail = void (*)();

class QOR_BASE_API CmdBase {
 public:
  CmdBase();
  virtual ~CmdBase();
  CmdBase(const CmdBase&) = delete;
  CmdBase& operator=(const CmdBase&) = delete;

  // Runs on the delivery thread; a synchronous caller gets the result.
  virtual int Execute() = 0;
  // Asked once, right after Execute, before the result is handed over: the
  // tail to run then, or null (the default).
  virtual CmdTail TakeTail();

  // Kept in the layout for commands made elsewhere; no executor sets it:
  // a synchronous caller waits on a record of its own (cmd_thread_internal.h),
  // and what an executor deletes is decided by the queue a command came by.
  win::Event* wait_event;
  // Given when the command is queued asynchronously in thread mode (never 0
  // there); 0 otherwise.
  int32_t seq_no;
  // Where a synchronous caller takes the result; null for asynchronous ones.
  int* result_out;
};

// A command with a kind and arguments appended in order. The arguments are
// pointer-wide, so a command may carry its caller's argument addresses.
class QOR_BASE_API CmdBaseEx : public CmdBase {
 public:
  CmdBaseEx();
  explicit CmdBaseEx(int type_in);
  ~CmdBaseEx() override;

  int type;
  std::vector<intptr_t> args;
};
