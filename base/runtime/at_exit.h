// A stack of callbacks run, newest first, when the current manager ends.
#pragma once

#include <utility>
#include <vector>

#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API AtExitManager {
 public:
  typedef void (*Callback)(void*);

  // Becomes the current manager, replacing any earlier one.
  AtExitManager();
  // Runs the current manager's callbacks (when there is one) and leaves none current.
  ~AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;

  // Ignored while no manager is current.
  static void RegisterCallback(Callback callback, void* param);
  static void ProcessCallbacksNow();

 private:
  CriticalSection lock_;
  std::vector<std::pair<Callback, void*>> stack_;
};

}  // namespace qor_base
