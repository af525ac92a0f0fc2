/*
 * Checks that log lines arrive where they are sent: in a file written by an appender attached to a
 * local QorLog, and in a LogCapture listening to the module's own log. The fixture points
 * QOR_EXE_DIR at its scratch directory, so the file test can read the result back from there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/runtime/log_helper.h"
#include "core/runtime/module_log.h"
#include "core/tests/log_capture.h"
#include "platform/testing/scratch_test.h"

namespace {

class LogHelperTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override { setenv("QOR_EXE_DIR", dir_.c_str(), 1); }
  void TearDown() override { unsetenv("QOR_EXE_DIR"); }
};

TEST_F(LogHelperTest, AFileAppenderWritesUnderTheExecutablesLogFolder) {
  qor_base::QorLog log;
  qor_core::LogHelper::AttachFileAppender(log, "demo_app", 2097152);
  EXPECT_TRUE(log.ExsitCategory("cat1"));
  log.OutputA(qor_base::QorLog::kDebug, "line %d", 1);
  log.OutputA(qor_base::QorLog::kError, "line %d", 2);
  // Read follows the writes with no flush or close between, so both lines must already be in the
  // file.
  std::string text = Read("log/demo_app.log");
  EXPECT_NE(text.find("line 1"), std::string::npos) << text;
  EXPECT_NE(text.find("line 2"), std::string::npos) << text;
}

TEST_F(LogHelperTest, TheModuleLogCarriesTheLinesOfTheModule) {
  qor_core_test::LogCapture capture;
  QOR_CORE_LOG(kWarning, "core %s", "ready");
  EXPECT_EQ(capture.Count("core ready"), 1);
  // The capture must go on receiving lines after this call, so attaching a configuration must not
  // drop appenders already in place.
  qor_core::LogHelper::AttachConfig(qor_core::ModuleLog(), "no_such_file.xml", "core", true);
  QOR_CORE_LOG(kError, "still %d", 2);
  EXPECT_EQ(capture.Count("still 2"), 1);
}

}  // namespace
