// feedhub's process-wide module state: whether it is initialised, its
// network kernel, the callback executor and whether callbacks go through a
// window of feedhub's own. Initialisation and uninitialisation write it on
// their caller's thread; every other part of feedhub only reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace feedhub {

class CallbackExecutor;

struct ModuleState {
  // 0 until initialised; changed with an atomic exchange. Every proxy,
  // request and group export refuses to run (-1) while it is 0.
  std::atomic<int32_t> initialised{0};
  // The kernel instance (qor_base::DMInitKernel with FeedHubLogger() and the
  // worker-thread mode), or null; owned by the module state.
  void* kernel = nullptr;
  // Set by initialising in mode 1: the callback executor makes a window.
  bool window_mode = false;
  // The executor of callbacks, or null; owned by the module state. Made on
  // the first posted answer (kernel thread) or by initialising, and read
  // for every answer without the lock that guards its making.
  std::atomic<CallbackExecutor*> callback_executor{nullptr};
  // The log category that initialisation attached ("FeedHub" by default).
  std::string log_category;
};

// The one instance, made before first use and never moved.
ModuleState& GetModuleState();

// What initialisation does for the log: sets the module default mask to 14,
// attaches "datamodule.xml" under the category (null: "FeedHub") to
// FeedHubLogger() and keeps the name, then makes the feedhub log when it
// does not exist yet and gives it a fresh line buffer. Caller's thread.
void AttachModuleLog(const char* category);

}  // namespace feedhub
