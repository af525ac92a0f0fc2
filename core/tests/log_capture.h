// Captures the lines of a module's log for a test: every line written while
// a capture lives, without its time prefix and line break. One capture of a
// log at a time. LogCapture captures qor_core's log; a library above names
// its own log's accessor (ModuleLogCapture<&qor_script::ModuleLog>).
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "base/log/qor_log.h"
#include "core/runtime/module_log.h"

namespace qor_core_test {

template <qor_base::QorLog& (*Log)()>
class ModuleLogCapture {
 public:
  ModuleLogCapture() {
    static bool attached = [] {
      qor_base::Category* category = Log().GetCategoryIns("test_capture");
      category->AttachAppender(qor_base::CallAppender::CreateAppender("test_capture", &Take, nullptr));
      return true;
    }();
    (void)attached;
    std::lock_guard<std::mutex> lock(Mutex());
    Live() = this;
  }
  ~ModuleLogCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Live() = nullptr;
  }
  ModuleLogCapture(const ModuleLogCapture&) = delete;
  ModuleLogCapture& operator=(const ModuleLogCapture&) = delete;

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
  static ModuleLogCapture*& Live() {
    static ModuleLogCapture* live = nullptr;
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

using LogCapture = ModuleLogCapture<&qor_core::ModuleLog>;

}  // namespace qor_core_test
