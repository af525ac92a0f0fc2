// The logger: an ordered list of named categories, each with parameters and
// appenders. One output call formats one line, "MM.DD hh:mm:ss.mmm |", a
// level marker, the text and "\r\n", and hands it to every category.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API LogFormat {
 public:
  LogFormat(int32_t level) : level_(level) {}
  int32_t GetLevel() const { return level_; }

 private:
  int32_t level_;
};

class QOR_BASE_API Category {
 public:
  const char* GetParameter(const char* name);
  void SetParameter(const char* name, const char* value);
  // Holds the appender once: an appender already here is not added again.
  void AttachAppender(Appender* appender);
  // The appender of that name held here, or null.
  Appender* FindAppender(const char* name);
  const std::string& GetName() const { return name_; }

  void OutputA(int level, const char* text);
  // The same for a line of known length (text[length] is its zero).
  void OutputA(int level, const char* text, size_t length);
  void OutputW(int level, const char16_t* text);
  void OutputBin(int level, const unsigned char* data, unsigned long len);

 private:
  friend class QorLog;
  explicit Category(const char* name);
  ~Category();
  void DeliverA(int level, const char* text, size_t length);
  Category(const Category&) = delete;
  Category& operator=(const Category&) = delete;

  std::string name_;
  std::vector<Appender*> appenders_;
  std::map<std::string, std::string> params_;
  win::CriticalSection cs_{4000};
};

// The time at the head of every line, "MM.DD hh:mm:ss.mmm |" in local time
// (kTimePrefixSize bytes, no zero), written into prefix; returns its length.
// Each thread keeps the text of the last millisecond it wrote.
constexpr size_t kTimePrefixSize = 20;
QOR_BASE_API size_t FormatTimePrefix(char* prefix);

class QOR_BASE_API QorLog {
 public:
  enum Level : int32_t { kDebug = 0, kMessage = 1, kWarning = 2, kError = 3 };

  QorLog();
  // An empty logger that then attaches the configuration (AttachXml).
  QorLog(const char* file, const char* name, bool flag);
  ~QorLog();

  // The process-wide default logger, empty until somebody configures it.
  static QorLog* GetInstance();

  // Attaches the categories `name` (comma-separated; null: the file's "load"
  // list) of the log configuration "cfg\log\<file>" beside libqor_base.so.
  // With `flag`, a list that cannot be attached falls back to "load".
  bool AttachXml(const char* file, const char* name, bool flag);

  Category* GetCategoryIns(const char* name);
  void AttachCategory(Category* category);
  bool ExsitCategory(const char* name);

  void OutputA(const LogFormat& format, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void OutputW(const LogFormat& format, const char16_t* fmt, ...);
  void OutputBin(const LogFormat& format, const unsigned char* data, unsigned long len);
  // Whether any category is attached: without one, a line goes nowhere, and
  // a caller that builds its own lines may leave them unbuilt.
  bool HasCategories() const;

  const char* GetParameter(const char* category, const char* name);

 private:
  QorLog(const QorLog&) = delete;
  QorLog& operator=(const QorLog&) = delete;

  struct Impl;
  bool Load(const char* list, const std::string& path);
  void DestroyCategories();
  Category* FindCategory(const char* name);

  std::unique_ptr<Impl> impl_;
};

}  // namespace qor_base
