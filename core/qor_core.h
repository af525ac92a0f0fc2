// libqor_core.so: the object, command and value core.
#pragma once

// The module.
#include "core/runtime/log_helper.h"  // sinks for a logger: a file, the console, a configuration
#include "core/runtime/module_log.h"  // the module's own log
