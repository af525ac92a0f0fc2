// Captures the lines of qor_core's module log for a test: every line written
// while a LogCapture lives, without its time prefix and line break. One
// capture at a time.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "base/log/qor_log.h"
#include "core/runtime/module_log.h"

namespace qor_core_test {

class LogCapture {
 public:
  LogCapture() {
    static bool attached = [] {
      qor_base::Category* category = qor_core::ModuleLog().GetCategoryIns("test_capture");
      category->AttachAppender(qor_base::CallAppender::CreateAppender("test_capture", &Take, nullptr));
      return true;
    }();
    (void)attached;
    std::lock_guard<std::mutex> lock(Mutex());
    Live() = this;
  }
  ~LogCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Live() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(Mutex());
    return lines_;
  }
  // How many lines hold the text.
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(Mutex());
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
  bool Has(const std::string& text) { return Count(text) > 0; }
  void Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    lines_.clear();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static LogCapture*& Live() {
    static LogCapture* live = nullptr;
    return live;
  }
  static void Take(const qor_base::LogRespond* respond, void*) {
    if (respond->kind != 1) return;
    std::lock_guard<std::mutex> lock(Mutex());
    if (!Live()) return;
    std::string line(static_cast<const char*>(respond->text));
    // "MM.DD hh:mm:ss.mmm |", the level marker, the text, "\r\n".
    size_t bar = line.find('|');
    if (bar != std::string::npos) line = line.substr(bar + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    Live()->lines_.push_back(line);
  }

  std::vector<std::string> lines_;
};

}  // namespace qor_core_test
