#include "script/calc/module_log.h"

#include "core/runtime/log_helper.h"

namespace qor_script {

namespace {

struct AttachedLog {
  AttachedLog() { qor_core::LogHelper::AttachConfig(log, "qor_script.xml", "script", true); }
  qor_base::QorLog log;
};

// Made during the module's static initialisation, before any singleton of
// the module, and destroyed after them.
AttachedLog g_module_log;

}  // namespace

qor_base::QorLog& ModuleLog() { return g_module_log.log; }

}  // namespace qor_script
