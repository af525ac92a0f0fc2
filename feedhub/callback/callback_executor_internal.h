// The callback executor: one worker thread (a CCmdExecutor in thread mode)
// that runs every CallbackCmd in queue order, and, in window mode, a hidden
// window "callback_queue_cmd" of the thread that made it, to which commands
// go with message 13385 when no proxy names a window of its own.
//
// Threads: responses are posted on the kernel command thread; the executor
// is made by the first post (or by initialisation in window mode, on the
// initialising thread, which then owns the window and must pump messages)
// and destroyed by uninitialisation on that same thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/net/cmd_executor.h"
#include "base/table/table.h"
#include "platform/win/window_types.h"

namespace feedhub {

class CallbackCmd;
class DataRequestContainer;

constexpr uint32_t kCallbackQueueMessage = 13385;  // 0x3449
constexpr const char* kCallbackQueueClass = "callback_queue_cmd";

class CallbackExecutor {
 public:
  CCmdExecutor executor;
  win::HWND window = nullptr;  // window mode only
};

// The module's executor, made when there is none (with its window when the
// module is in window mode). Null when its thread cannot start.
CallbackExecutor* EnsureCallbackExecutor();
// Closes and frees the module's executor; its window and class go with it.
void DestroyCallbackExecutor();

// The buffer size of the table an answer packet just brought, known from
// the packet, so that posting that table's answers need not measure it
// again: noted for the life of the object by the code that read the table,
// on the kernel command thread. A table of another address is measured. The
// size is only the backlog's measure, counted out as it was counted in, so
// a copy made at the address of the freed original may take it too.
class KnownTableBytes {
 public:
  KnownTableBytes(const table_t* table, size_t bytes);
  ~KnownTableBytes();
  KnownTableBytes(const KnownTableBytes&) = delete;
  KnownTableBytes& operator=(const KnownTableBytes&) = delete;

  // The noted size of `table`, or its buffer size (table_size).
  static size_t Of(table_t* table);

 private:
  const KnownTableBytes* outer_;
  const table_t* table_;
  size_t bytes_;
};

// Posts an answer: gives the response an empty table when it has none, asks
// the container where its callbacks go (the callback window, else the
// executor's window in window mode, else the executor thread) and queues the
// command at priority 1. AsyncExeCmd's result; on 0 the command has been
// deleted and its answer is lost. Kernel command thread.
int PostCallback(CallbackCmd* cmd, DataRequestContainer* container);

}  // namespace feedhub
