// Class lookup for window creation. Not part of the interface.
#pragma once

#include "platform/win/window_internal.h"

namespace win {
namespace detail {

// Under the window lock; null when no such class is registered.
std::shared_ptr<WindowClassRecord> FindClassLocked(const char* name);

}  // namespace detail
}  // namespace win
