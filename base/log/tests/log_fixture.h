// Each test gets a module folder of its own (QOR_MODULE_DIR), with
// "cfg/log/" for configurations and "log/" for relative log files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/log/qor_log.h"
#include "platform/testing/scratch_test.h"

class LogTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    mkdir((dir_ + "/cfg").c_str(), 0700);
    mkdir((dir_ + "/cfg/log").c_str(), 0700);
  }
  void TearDown() override { unsetenv("QOR_MODULE_DIR"); }

  void Config(const std::string& name, const std::string& xml) const { Write("cfg/log/" + name, xml); }
};

// Lines a callback appender received.
struct Received {
  std::vector<std::string> narrow;
  std::vector<std::u16string> wide;
  static void Take(const qor_base::LogRespond* r, void* user) {
    auto* self = static_cast<Received*>(user);
    if (r->kind == 1) self->narrow.push_back(static_cast<const char*>(r->text));
    if (r->kind == 2) self->wide.push_back(static_cast<const char16_t*>(r->text));
  }
};

// The time prefix of a narrow line: "MM.DD hh:mm:ss.mmm |".
inline bool HasTimePrefix(const std::string& line) {
  static const std::regex prefix(R"(^\d\d\.\d\d \d\d:\d\d:\d\d\.\d\d\d \|)");
  return std::regex_search(line, prefix);
}

// The text of a line behind its time prefix.
inline std::string Body(const std::string& line) { return line.size() < 20 ? line : line.substr(20); }
