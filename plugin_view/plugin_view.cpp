// libqor_plugin_view.so: the pieces live in the folders beside this file.
// The module's one export, its entry for the host, comes with the plug-in
// module; until then the library exports nothing.
#include "qor_plugin_view_export.h"
