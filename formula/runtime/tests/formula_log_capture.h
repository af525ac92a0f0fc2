// The lines written to qor_formula's module log while a capture lives. The
// appender stays attached for the process; with no capture alive it keeps
// nothing, so the log of other tests never grows the heap that tests of
// memory measure.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "formula/runtime/module_log.h"

namespace qor_formula_test {

class FormulaLogCapture {
 public:
  FormulaLogCapture() {
    static bool attached = [] {
      qor_base::Category* category = qor_formula::ModuleLog().GetCategoryIns("test_capture");
      category->AttachAppender(qor_base::CallAppender::CreateAppender("test_capture", &Take, nullptr));
      return true;
    }();
    (void)attached;
    std::lock_guard<std::mutex> lock(Mutex());
    ++Live();
    Lines().clear();
  }
  ~FormulaLogCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    if (--Live() == 0) std::vector<std::string>().swap(Lines());
  }
  FormulaLogCapture(const FormulaLogCapture&) = delete;
  FormulaLogCapture& operator=(const FormulaLogCapture&) = delete;
  bool Has(const std::string& text) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines().size();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static int& Live() {  // under Mutex()
    static int live = 0;
    return live;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Take(const qor_base::LogRespond* respond, void*) {
    if (respond->kind != 1) return;
    std::lock_guard<std::mutex> lock(Mutex());
    if (Live() > 0) Lines().push_back(static_cast<const char*>(respond->text));
  }
};

}  // namespace qor_formula_test
