// libqor_base.so itself: its handle while it is loaded, and the default
// message procedure of the network kernel. Its folder comes from
// qor_base::ModuleFolder; teardowns at unload are in module_teardown.h and
// singletons in lazy_singleton.h.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

namespace qor_base {

// The base address of libqor_base.so, recorded at load and cleared at unload.
QOR_BASE_API void* GetModuleHandle();

QOR_BASE_API int DMDefMsgProc(unsigned int message, unsigned int wparam, int32_t lparam);

}  // namespace qor_base
