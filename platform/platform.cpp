// libqor_platform.so: the pieces live in win/, file/ and mfc/.
#include "qor_platform_export.h"

extern "C" QOR_PLATFORM_API const char* qor_platform_version() { return "1.0"; }
