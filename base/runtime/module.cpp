#include "base/runtime/module.h"

#include <dlfcn.h>

#include <cstdlib>

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso);

namespace qor_base {

namespace {

std::atomic<void*> g_module{nullptr};

// Stands for the library's entry point: records the handle when the process
// attaches it and clears it when it detaches.
struct ModuleEntry {
  ModuleEntry() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&GetModuleHandle), &info) && info.dli_fbase) {
      g_module.store(info.dli_fbase);
    }
  }
  ~ModuleEntry() { g_module.store(nullptr); }
};

ModuleEntry g_entry __attribute__((init_priority(101)));

}  // namespace

void* GetModuleHandle() { return g_module.load(); }

std::string GetModuleFile() {
  Dl_info info;
  std::string path;
  if (dladdr(reinterpret_cast<void*>(&GetModuleHandle), &info) && info.dli_fname) {
    path = info.dli_fname;
  }
  const char* dir = std::getenv("QOR_MODULE_DIR");
  if (dir && *dir) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string folder = dir;
    if (folder.back() != '/') folder += '/';
    return folder + (base.empty() ? "libqor_base.so" : base);
  }
  return path;
}

void RegisterModuleTeardown(void (*callback)(void*), void* param) {
  // Registered against this library, so the teardown runs when it unloads.
  __cxa_atexit(callback, param, &__dso_handle);
}

int DMDefMsgProc(unsigned int, unsigned int, int32_t) { return 0; }

}  // namespace qor_base
