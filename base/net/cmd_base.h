// The command: the one way work reaches the delivery thread of a command
// executor (cmd_executor.h) or of a network kernel instance (dm_kernel.h).
// Every socket, timer and name-resolution event of a kernel instance becomes
// a command that runs there, and users run their own code there the same way.
//
// Ownership: a command handed to an asynchronous queue belongs to the
// executor from then on and is deleted after it has run (or when it is
// dropped unrun); a command run synchronously stays with its caller, so it
// may live on the caller's stack.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/event.h"
#include "qor_base_export.h"

class QOR_BASE_API CmdBase {
 public:
  CmdBase();
  virtual ~CmdBase();
  CmdBase(const CmdBase&) = delete;
  CmdBase& operator=(const CmdBase&) = delete;

  // Runs on the delivery thread; a synchronous caller gets the result.
  virtual int Execute() = 0;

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
