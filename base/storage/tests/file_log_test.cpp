// The file layer's messages reach the log configuration that the runtime
// tree ships, "cfg/log/qorfilesystemlog.xml", and its file appender. Linked
// with libqor_base.so, whose module folder QOR_MODULE_DIR gives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/storage/qor_file.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

namespace {

// The file layer's log reads its configuration once per process.
QOR_OWN_PROCESS("FileLogTest.*");

using FileLogTest = qor_test::ScratchTest;

TEST_F(FileLogTest, MessagesGoToTheShippedConfiguration) {
  setenv("QOR_EXE_DIR", (dir_ + "/").c_str(), 1);
  setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1);
  std::ifstream shipped(QOR_SOURCE_DIR "/demo/cfg/log/qorfilesystemlog.xml", std::ios::binary);
  Write("cfg/log/qorfilesystemlog.xml", std::string(std::istreambuf_iterator<char>(shipped), {}));

  EXPECT_FALSE(qor_base::CQorFile::Remove("\xd5\xc5.txt"));  // 张.txt
  EXPECT_FALSE(qor_base::CQorFile().Open("none.txt", qor_base::CQorFile::modeRead));
  const std::string log = Read("log/qorfilesystem.log");
  // " 错误 - 删除文件"张.txt"失败;" in code page 936.
  EXPECT_NE(
      log.find(
          " \xb4\xed\xce\xf3 - \xc9\xbe\xb3\xfd\xce\xc4\xbc\xfe\"\xd5\xc5.txt\"\xca\xa7\xb0\xdc;\r\n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("\"none.txt\""), std::string::npos) << "attached once, it stays attached";
}

}  // namespace
