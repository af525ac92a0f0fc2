// The modules that MFC code takes its resources from. The program's own
// module is null, as the module functions take it (platform/win/module.h).
// The resource module is where resources are looked for first: a library
// that shows its own dialog sets it to itself for the time and gives the
// previous one back. Process-wide; set it from the UI thread.
#pragma once

#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace mfc {

QOR_PLATFORM_API win::HINSTANCE AfxGetInstanceHandle();
// The instance until set.
QOR_PLATFORM_API win::HINSTANCE AfxGetResourceHandle();
QOR_PLATFORM_API void AfxSetResourceHandle(win::HINSTANCE module);
// The resource module when it holds that resource, else the program's.
QOR_PLATFORM_API win::HINSTANCE AfxFindResourceHandle(const char* name, const char* type);

}  // namespace mfc
