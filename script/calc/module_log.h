// The log of libqor_script.so: one logger, made when the module loads and
// attached to the configuration "cfg\log\qor_script.xml" with its category
// "script" (every category of the file when "script" cannot be attached).
// The calculation centre and the default client write to it; the script
// languages report to their task's client instead. It lives until the module
// unloads, after every singleton of the module; any thread may log.
#pragma once

#include "base/log/qor_log.h"
#include "qor_script_export.h"

namespace qor_script {

QOR_SCRIPT_API qor_base::QorLog& ModuleLog();

}  // namespace qor_script

#define QOR_SCRIPT_LOG(level, ...) \
  ::qor_script::ModuleLog().OutputA(::qor_base::QorLog::level, __VA_ARGS__)
