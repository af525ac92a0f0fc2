// A singleton made on first use under its own lock, destroyed when the module
// that holds it unloads.
#pragma once

#include <atomic>

#include "base/runtime/critical_section.h"
#include "base/runtime/module_teardown.h"

namespace qor_base {

// Declare it as a static object of the module that owns the instance. The
// lock is a static object made before the first call; the instance registers
// its teardown after it, so it is destroyed before its lock. T needs a default
// constructor that Get may reach (a friend declaration does).
template <typename T>
class LazySingleton {
 public:
  T* Get() {
    T* p = instance_.load(std::memory_order_acquire);
    if (p) return p;
    AutoLock hold(lock_);
    p = instance_.load(std::memory_order_relaxed);
    if (!p) {
      p = new T();
      instance_.store(p, std::memory_order_release);
      RegisterModuleTeardown(&LazySingleton::Teardown, this);
    }
    return p;
  }

 private:
  static void Teardown(void* self) {
    auto* s = static_cast<LazySingleton*>(self);
    delete s->instance_.exchange(nullptr);
  }

  CriticalSection lock_;
  std::atomic<T*> instance_{nullptr};
};

}  // namespace qor_base
