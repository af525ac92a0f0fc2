#include "base/runtime/module.h"

#include <dlfcn.h>

#include <atomic>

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

int DMDefMsgProc(unsigned int, unsigned int, int32_t) { return 0; }

}  // namespace qor_base
