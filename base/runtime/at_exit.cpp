#include "base/runtime/at_exit.h"

#include <atomic>

namespace qor_base {

namespace {
std::atomic<AtExitManager*> g_current{nullptr};
}

AtExitManager::AtExitManager() { g_current.store(this); }

AtExitManager::~AtExitManager() {
  if (g_current.load()) {
    ProcessCallbacksNow();
    g_current.store(nullptr);
  }
}

void AtExitManager::RegisterCallback(Callback callback, void* param) {
  AtExitManager* manager = g_current.load();
  if (!manager) return;
  AutoLock lock(manager->lock_);
  manager->stack_.emplace_back(callback, param);
}

void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager = g_current.load();
  if (!manager) return;
  // The lock admits this thread again, so a callback may register more; those
  // run before the older ones still waiting.
  AutoLock lock(manager->lock_);
  while (!manager->stack_.empty()) {
    std::pair<Callback, void*> top = manager->stack_.back();
    manager->stack_.pop_back();
    top.first(top.second);
  }
}

}  // namespace qor_base
