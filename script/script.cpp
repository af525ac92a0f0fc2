// libqor_script.so: its entry does nothing; the centre starts with Init.
#include "qor_script_export.h"

extern "C" QOR_SCRIPT_API const char* qor_script_version() { return "1.0"; }
