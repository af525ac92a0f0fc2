// libqor_base.so itself: its handle while it is loaded, teardowns at unload,
// and the singletons made on first use. Its folder comes from qor_base::ModuleFolder.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

namespace qor_base {

// The base address of libqor_base.so, recorded at load and cleared at unload.
QOR_BASE_API void* GetModuleHandle();

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso) noexcept;

// Runs callback(param) when the module that calls this unloads (or at exit),
// in reverse order of registration, interleaved with the teardown of that
// module's static objects. Inline, so that it names the caller's module.
inline void RegisterModuleTeardown(void (*callback)(void*), void* param) {
  __cxa_atexit(callback, param, &__dso_handle);
}

QOR_BASE_API int DMDefMsgProc(unsigned int message, unsigned int wparam, int32_t lparam);

// A singleton made on first use under its own lock, destroyed at unload. The
// lock is a static object made before the first call; the instance registers
// its teardown after it, so it is destroyed before its lock.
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
