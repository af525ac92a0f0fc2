// The log of libqor_core.so: one logger for the whole module, made when the
// module loads and attached to the configuration "cfg\log\qor_core.xml" with
// its category "core" (every category of the file when "core" cannot be
// attached). Every log line of qor_core goes through it; other modules may
// attach further sinks to it (qor_core::LogHelper).
//
// It lives until the module unloads, after every singleton of the module,
// which are all made after it. Any thread may log.
#pragma once

#include "base/log/qor_log.h"
#include "qor_core_export.h"

namespace qor_core {

QOR_CORE_API qor_base::QorLog& ModuleLog();

}  // namespace qor_core

// The levels of the module's lines.
#define QOR_CORE_LOG(level, ...) ::qor_core::ModuleLog().OutputA(::qor_base::QorLog::level, __VA_ARGS__)
