#include "base/runtime/module.h"

#include "platform/win/module.h"

#include <atomic>

namespace qor_base {

namespace {

std::atomic<void*> g_module{nullptr};

// Stands for the library's entry point: records the handle when the process
// attaches it and clears it when it detaches.
struct ModuleEntry {
  ModuleEntry() {
    if (void* base = qor_platform::ModuleBaseAddress(reinterpret_cast<const void*>(&GetModuleHandle)))
      g_module.store(base);
  }
  ~ModuleEntry() { g_module.store(nullptr); }
};

ModuleEntry g_entry __attribute__((init_priority(101)));

}  // namespace

void* GetModuleHandle() { return g_module.load(); }

int DMDefMsgProc(unsigned int, unsigned int, int32_t) { return 0; }

}  // namespace qor_base
