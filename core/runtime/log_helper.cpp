/*
 * Gives a caller's logger its sinks: file and console appenders are created first and, if that
 * succeeds, hung on one shared category, while a configuration goes straight to the logger's own
 * XML loader.
 */
#include "core/runtime/log_helper.h"

#include <string>

#include "base/fs/dir_helper.h"
#include "base/log/appender.h"

namespace qor_core {

namespace {

constexpr char kCategory[] = "cat1";

qor_base::Category* SinkCategory(qor_base::QorLog& log) {
  qor_base::Category* category = log.GetCategoryIns(kCategory);
  log.AttachCategory(category);
  return category;
}

}  // namespace

void LogHelper::AttachFileAppender(qor_base::QorLog& log, const char* name, int size_limit) {
  if (!name) return;
  std::string path;
  if (!qor_base::DirHelper::GetExeDir(path)) return;
  path += "log\\";
  path += name;
  path += ".log";
  // A limit of zero or less is passed on as 0, so a negative int cannot turn into a huge unsigned
  // one; 4096 stays 4096.
  qor_base::Appender* appender = qor_base::FileAppender::CreateAppender(
      "qor_core", 0, true, path.c_str(), size_limit > 0 ? static_cast<uint64_t>(size_limit) : 0);
  if (appender) SinkCategory(log)->AttachAppender(appender);
}

void LogHelper::AttachConsoleAppender(qor_base::QorLog& log) {
  qor_base::Appender* appender = qor_base::ConsoleAppender::CreateAppender("console", 0, true);
  if (appender) SinkCategory(log)->AttachAppender(appender);
}

void LogHelper::AttachConfig(qor_base::QorLog& log, const char* file, const char* category, bool flag) {
  log.AttachXml(file, category, flag);
}

}  // namespace qor_core
