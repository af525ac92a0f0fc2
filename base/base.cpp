// libqor_base.so: the pieces live in the folders beside this file.
#include "qor_base_export.h"

extern "C" QOR_BASE_API const char* qor_base_version() { return "1.0"; }
