// How the window layer gives each new window the drawing layer's surface.
#pragma once

#include <memory>

#include "platform/win/window.h"

namespace qor_platform {

std::shared_ptr<WindowSurface> MakeGdiWindowSurface();

}  // namespace qor_platform
