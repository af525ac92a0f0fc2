// The qor_skin module: its handle, recorded when the library loads, is the
// resource module while the library shows its own dialog; its dialog
// resources (the style dialog, 311) are registered under it at the same time.
#pragma once

#include "platform/win/window_types.h"
#include "qor_skin_export.h"

namespace qor_skin {

// The library's own module (the program's, when the library's code is
// linked into it); never null once loaded.
QOR_SKIN_API win::HINSTANCE SkinModule();

}  // namespace qor_skin
