/*
 * Checks the log end to end: all tests but the macro's write a configuration into a scratch module
 * folder, attach it, log through the real singleton and read the appenders' files back. Lines
 * splits a file at its line ends and Body strips the time prefix, so that expectations compare
 * only marker and text. The mask, the logger and the instance are process-wide, so a test that ran
 * after another in the same process would start with its settings.
 */
#include "feedhub/module/feedhub_log_internal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "feedhub/module/module_state_internal.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

namespace {

// feedhub's log reads its configuration once per process, and the cases
// check it from before that read.
QOR_OWN_PROCESS("FeedHubLogTest.*");

using feedhub::FeedHubLog;
using feedhub::kLogDebug;
using feedhub::kLogError;
using feedhub::kLogInfo;
using feedhub::kLogWarning;

// Each test gets its own module folder with "cfg/log/datamodule.xml", whose
// appenders write into the scratch folder.
class FeedHubLogTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    // mkdir makes one level at a time, so "cfg" has to come before "cfg/log".
    mkdir((dir_ + "/cfg").c_str(), 0700);
    mkdir((dir_ + "/cfg/log").c_str(), 0700);
  }
  void TearDown() override { unsetenv("QOR_MODULE_DIR"); }

  // A configuration of category "FeedHub" with the given appender lines.
  void Configure(const std::string& appenders, const std::string& refs) const {
    Write("cfg/log/datamodule.xml",
          "<?xml version=\"1.0\"?>\n<log><load>FeedHub</load>"
          "<category name=\"FeedHub\">" +
              refs + "</category>" + appenders + "</log>\n");
  }
  std::string FileAppender(const std::string& name, const std::string& file,
                           const std::string& level_attribute = "") const {
    return "<appender name=\"" + name + "\" type=\"file\" path=\"" + dir_ + "/" + file + "\" " +
           level_attribute + "/>";
  }
  std::vector<std::string> Lines(const std::string& file) const {
    std::ifstream in(dir_ + "/" + file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "a line without its \\r\\n";
      // Without this break, npos + 2 would wrap round to 1 and the loop could scan the same text
      // again without end.
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
};

// "MM.DD hh:mm:ss.mmm |" and the rest of the line.
std::string Body(const std::string& line) {
  static const std::regex prefix(R"(^\d\d\.\d\d \d\d:\d\d:\d\d\.\d\d\d \|)");
  EXPECT_TRUE(std::regex_search(line, prefix)) << line;
  // The prefix is 5 + 1 + 12 + 2 = 20 characters. A shorter line is returned whole, because substr
  // would throw for a start beyond the end.
  return line.size() < 20 ? line : line.substr(20);
}

// Four writes give three lines: 14 is 8 + 4 + 2, so the debug bit 1 is missing and that call
// returns before a line is built.
TEST_F(FeedHubLogTest, TheDefaultMaskWritesInfoWarningAndErrorButNoDebug) {
  Configure(FileAppender("all", "all.log"), "<appender>all</appender>");
  feedhub::AttachModuleLog(nullptr);
  FeedHubLog* log = FeedHubLog::GetInstance();
  EXPECT_EQ(log->mask(), 14u);
  log->Write(kLogDebug, "debug %d", 1);
  log->Write(kLogInfo, "info %d", 2);
  log->Write(kLogWarning, "warning %s", "3");
  log->Write(kLogError, "error %s", "四");
  std::vector<std::string> lines = Lines("all.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Body(lines[0]), " 信息 - info 2");
  EXPECT_EQ(Body(lines[1]), " 警告 - warning 3");
  EXPECT_EQ(Body(lines[2]), " 错误 - error 四");
}

TEST_F(FeedHubLogTest, EachLevelReachesTheLoggerAtItsOwnLevel) {
  // Four appenders that each take exactly one logger level.
  Configure(
      FileAppender("d", "d.log", "level=\"debug\"") + FileAppender("m", "m.log", "level=\"message\"") +
          FileAppender("w", "w.log", "level=\"warning\"") + FileAppender("e", "e.log", "level=\"error\""),
      "<appender>d</appender><appender>m</appender><appender>w</appender><appender>e</appender>");
  feedhub::AttachModuleLog("FeedHub");
  // 15 is the default 14 plus the debug bit, so all four writes below pass the mask.
  feedhub::SetLogMaskForTest(15);
  FeedHubLog* log = FeedHubLog::GetInstance();
  log->Write(kLogDebug, "d");
  log->Write(kLogInfo, "i");
  log->Write(kLogWarning, "w");
  log->Write(kLogError, "e");
  struct Case {
    const char* file;
    const char* body;
  } cases[] = {
      {"d.log", " 调试 - d"}, {"m.log", " 信息 - i"}, {"w.log", " 警告 - w"}, {"e.log", " 错误 - e"}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines(c.file);
    // Exactly one line in each file shows that no appender also took another level's line.
    ASSERT_EQ(lines.size(), 1u) << c.file;
    EXPECT_EQ(Body(lines[0]), c.body);
  }
  // With the mask back at 14 the debug line is gone again.
  feedhub::SetLogMaskForTest(14);
  log->Write(kLogDebug, "d2");
  // The file still holds the first debug line, so an unchanged count of 1 means that "d2" was
  // dropped.
  EXPECT_EQ(Lines("d.log").size(), 1u);
}

TEST_F(FeedHubLogTest, ALineBeforeTheConfigurationGoesNowhere) {
  Configure(FileAppender("all", "all.log"), "<appender>all</appender>");
  // This call already makes the log, but the logger has no category yet, so the line is dropped
  // and not kept for later. Attaching then has to work on a log that exists.
  FeedHubLog::GetInstance()->Write(kLogError, "too early");
  feedhub::AttachModuleLog(nullptr);
  FeedHubLog::GetInstance()->Write(kLogError, "in time");
  std::vector<std::string> lines = Lines("all.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Body(lines[0]), " 错误 - in time");
  EXPECT_EQ(feedhub::GetModuleState().log_category, "FeedHub");
}

TEST_F(FeedHubLogTest, LongLinesGrowTheBufferAndAFreshBufferStillWrites) {
  Configure(FileAppender("all", "all.log"), "<appender>all</appender>");
  feedhub::AttachModuleLog(nullptr);
  std::string long_text(5000, 'x');
  // 5000 characters do not fit the 1024-byte first buffer, so formatting the text has to grow it.
  FeedHubLog::GetInstance()->Write(kLogInfo, "%s", long_text.c_str());
  // Swaps the grown buffer for a fresh one; the next line must hold nothing of the long one.
  FeedHubLog::GetInstance()->ResetBuffer();
  FeedHubLog::GetInstance()->Write(kLogInfo, "short");
  std::vector<std::string> lines = Lines("all.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Body(lines[0]), " 信息 - " + long_text);
  EXPECT_EQ(Body(lines[1]), " 信息 - short");
}

int g_evaluated = 0;
// Counts its calls, which shows whether the macro evaluated its argument.
int Evaluated() { return ++g_evaluated; }

TEST_F(FeedHubLogTest, TheMacroEvaluatesItsArgumentsOnlyForALevelThatIsOn) {
  feedhub::SetLogMaskForTest(14);
  QOR_FEEDHUB_LOG(kLogDebug, "%d", Evaluated());
  EXPECT_EQ(g_evaluated, 0);
  // No configuration is attached here, and none is needed: the macro asks only Enabled, so the
  // argument is evaluated although Write then drops the line.
  QOR_FEEDHUB_LOG(kLogInfo, "%d", Evaluated());
  EXPECT_EQ(g_evaluated, 1);
}

TEST_F(FeedHubLogTest, TwoThreadsWriteWholeLines) {
  Configure(FileAppender("all", "all.log"), "<appender>all</appender>");
  feedhub::AttachModuleLog(nullptr);
  constexpr int kLines = 1500;
  // Lines longer than the first buffer, so that growth happens under the lock too.
  const std::string a(1500, 'a'), b(700, 'b');
  auto writer = [](const std::string* text, char tag) {
    for (int i = 0; i < kLines; ++i)
      FeedHubLog::GetInstance()->Write(kLogInfo, "%c%d %s", tag, i, text->c_str());
  };
  // The threads get pointers to a and b, which stay valid because both threads are joined before
  // the strings are destroyed.
  std::thread first(writer, &a, 'A'), second(writer, &b, 'B');
  first.join();
  second.join();
  std::vector<std::string> lines = Lines("all.log");
  ASSERT_EQ(lines.size(), 2u * kLines);
  int next[2] = {0, 0};
  for (const std::string& line : lines) {
    std::string body = Body(line);
    const std::string marker = " 信息 - ";
    ASSERT_EQ(body.compare(0, marker.size(), marker), 0) << line.substr(0, 40);
    std::string text = body.substr(marker.size());
    // The tag after the marker picks the writer's counter. The first 'A' line must read "A0 " and
    // then all of a, the next one "A1 "; a torn, lost or reordered line fails the comparison.
    int which = text[0] == 'A' ? 0 : 1;
    ASSERT_EQ(text, std::string(1, text[0]) + std::to_string(next[which]) + " " + (which ? b : a));
    ++next[which];  // each writer's lines come in its own order
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

}  // namespace
