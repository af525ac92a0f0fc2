// Helpers with which qor_core and other modules give a logger its sinks: a
// file of their own under the executable's "log\" folder, the console, or a
// log configuration of "cfg\log\".
//
// The file and console sinks go to the logger's category "cat1" (made and
// attached when the logger has none of that name) and pass every level. The
// logger keeps what is attached until it is destroyed. Any thread may call
// these.
#pragma once

#include "base/log/qor_log.h"
#include "qor_core_export.h"

namespace qor_core {

class QOR_CORE_API LogHelper {
 public:
  // A file appender named "qor_core" writing "<exe folder>log\<name>.log",
  // kept within size_limit bytes.
  static void AttachFileAppender(qor_base::QorLog& log, const char* name, int size_limit);
  // A console appender named "console".
  static void AttachConsoleAppender(qor_base::QorLog& log);
  // qor_base::QorLog::AttachXml with the same arguments.
  static void AttachConfig(qor_base::QorLog& log, const char* file, const char* category, bool flag);
};

}  // namespace qor_core
