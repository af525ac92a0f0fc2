// The system colours: the classic defaults of a Windows 7 desktop, fixed
// (nothing here changes them).
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

// The colour of COLOR_* index; 0 for an unknown index.
QOR_PLATFORM_API COLORREF GetSysColor(int index);
// A stock solid brush of that system colour (never deleted); null for an
// unknown index.
QOR_PLATFORM_API HBRUSH GetSysColorBrush(int index);

}  // namespace gdi
