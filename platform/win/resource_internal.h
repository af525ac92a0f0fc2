// What the module layer tells the resource registry.
#pragma once

#include "platform/win/types.h"

namespace qor_platform {
namespace detail {

// Forgets every resource the module registered, once FreeLibrary has
// unloaded it. Bytes already handed out (LockResource) stay valid.
void ForgetModuleResources(win::HMODULE module);

}  // namespace detail
}  // namespace qor_platform
