// libqor_core.so: its entry does nothing; everything is made on first use.
#include "qor_core_export.h"

extern "C" QOR_CORE_API const char* qor_core_version() { return "1.0"; }
