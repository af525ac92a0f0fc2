// The log of libqor_formula.so: one logger, made when the module loads and
// attached to the configuration "cfg\log\qor_formula.xml" with its category
// "formula". Every line of the library goes through it, at level 1 (message)
// or 3 (error). It lives until the module unloads; any thread may log.
#pragma once

#include "base/log/qor_log.h"
#include "qor_formula_export.h"

namespace qor_formula {

QOR_FORMULA_API qor_base::QorLog& ModuleLog();

}  // namespace qor_formula

#define QOR_FORMULA_LOG(level, ...) \
  ::qor_formula::ModuleLog().OutputA(::qor_base::QorLog::level, __VA_ARGS__)
