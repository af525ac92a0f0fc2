// What a command executor holds: its worker in thread mode, its window in
// window mode.
#pragma once

#include <atomic>
#include <memory>

#include "base/net/cmd_executor.h"
#include "base/net/cmd_thread_internal.h"
#include "base/net/cmd_window_internal.h"

struct CCmdExecutor::Impl {
  std::unique_ptr<qor_base::CCmdThread> thread;
  std::shared_ptr<qor_base::CmdWindow> window;
  // Once Close has run for one copy, every copy sees the executor closed.
  std::atomic<bool> closed{false};
};

namespace qor_base {
// For tests: the worker of a thread-mode executor, null otherwise.
CCmdThread* WorkerOf(CCmdExecutor& executor);
}  // namespace qor_base
