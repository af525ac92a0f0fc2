// libqor_skin.so: the pieces live in the folders beside this file.
#include "qor_skin_export.h"

extern "C" QOR_SKIN_API const char* qor_skin_version() { return "1.0"; }
