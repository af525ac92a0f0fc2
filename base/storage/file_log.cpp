/*
 * Formats printf-style messages of the file layer and passes them to one shared logger, created on
 * first use.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/runtime/lazy_singleton.h"
#include "base/storage/file_log_internal.h"

namespace qor_base {

namespace {

class FileSystemLogger : public QorLog {
 public:
  FileSystemLogger() : QorLog("qorfilesystemlog.xml", "QorFileSystem", true) {}
};

LazySingleton<FileSystemLogger> g_file_system_log;

}  // namespace

QorLog* FileSystemLog() { return g_file_system_log.Get(); }

void LogFileSystem(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  // The first vsnprintf consumes args, so a second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  // n excludes the terminator: 511 characters fit, 512 need the second pass.
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  // Passed through "%s" because the finished text may itself contain percent signs.
  FileSystemLog()->OutputA(LogFormat(level), "%s", text.c_str());
}

}  // namespace qor_base
