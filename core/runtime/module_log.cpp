#include "core/runtime/module_log.h"

namespace qor_core {

namespace {

// Made during the module's static initialisation, so before any singleton of
// the module and destroyed after them.
qor_base::QorLog g_module_log("qor_core.xml", "core", true);

}  // namespace

qor_base::QorLog& ModuleLog() { return g_module_log; }

}  // namespace qor_core
