// Each test gets an executable's folder of its own (QOR_EXE_DIR), so that its
// store lies in its scratch folder, and sees the messages of the file layer
// through a callback appender on the "QorFileSystem" category.
//
// The store of the process is made once, for the folder of the first test
// that uses it, and nothing resets it: every case runs in a process of its
// own, under CTest and when a program runs whole (own_process.h).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log/appender.h"
#include "base/storage/file_log_internal.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

QOR_OWN_PROCESS("*");

// Messages of the file layer as their texts: the level marker and the text,
// without the time prefix and the line end (" 错误 - 删除文件\"a\"失败;").
class FileMessages {
 public:
  static FileMessages& Get() {
    static FileMessages* messages = new FileMessages;
    return *messages;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }
  bool Has(const std::string& text) {
    for (const std::string& line : Lines())
      if (line == text) return true;
    return false;
  }
  // The line as the appender received it, time prefix and line end included.
  std::vector<std::string> Raw() {
    std::lock_guard<std::mutex> hold(lock_);
    return raw_;
  }

 private:
  FileMessages() {
    qor_base::FileSystemLog()
        ->GetCategoryIns("QorFileSystem")
        ->AttachAppender(qor_base::CallAppender::CreateAppender("file_store_test", &Take, this));
  }
  static void Take(const qor_base::LogRespond* r, void* user) {
    if (r->kind != 1) return;
    auto* self = static_cast<FileMessages*>(user);
    std::string line = static_cast<const char*>(r->text);
    std::lock_guard<std::mutex> hold(self->lock_);
    self->raw_.push_back(line);
    if (line.size() >= 22) line = line.substr(20, line.size() - 22);
    self->lines_.push_back(line);
  }

  std::mutex lock_;
  std::vector<std::string> lines_, raw_;
};

inline std::string Error(const std::string& text) { return " 错误 - " + text; }
inline std::string Warning(const std::string& text) { return " 警告 - " + text; }

class StoreTest : public qor_test::ScratchTest {
 protected:
  StoreTest() : exe_(dir_ + "/") {
    setenv("QOR_EXE_DIR", exe_.c_str(), 1);
    FileMessages::Get().Clear();
  }

  // The folder standing in for the executable's, ending with "/".
  const std::string exe_;
};
