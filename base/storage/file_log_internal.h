// The file layer's own logger: one logger of the module, attached on first
// use (once per process) to the log configuration "qorfilesystemlog.xml"
// with its category "QorFileSystem". The store, the file objects and the
// transfers write their messages here; any thread may.
#pragma once

#include "base/log/qor_log.h"

namespace qor_base {

// Made and attached on first use; lives until the module unloads.
QorLog* FileSystemLog();

// One message of the file layer, printf-style, at `level` (QorLog::Level).
void LogFileSystem(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qor_base
