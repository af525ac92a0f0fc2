// Console, debugger-output and callback appenders.
#include <cstring>
#include <string>
#include <vector>

#include "base/log/tests/log_fixture.h"
#include "platform/win/console.h"
#include "platform/win/debug_output.h"

using qor_base::Appender;
using qor_base::LogFormat;
using qor_base::QorLog;

namespace {

// The logger sits in an inner block, so it and its appender are gone before the sink is reset and
// the captured bytes are examined.
TEST(SinkAppender, TheConsoleIsGreetedOnceAndGetsEveryLine) {
  std::string bytes;
  qor_platform::SetConsoleSink([&](std::string_view b) { bytes += b; });
  {
    QorLog log;
    log.GetCategoryIns("c")->AttachAppender(qor_base::ConsoleAppender::CreateAppender("con", 0, true));
    log.OutputA(LogFormat(1), "first");
    log.OutputW(LogFormat(1), u"second");
    std::string long_line(2500, 'l');
    // The long text goes in as the argument of "%s", so it passes through the formatter too. The
    // last check wants all 2500 letters unbroken and directly followed by the line end.
    log.OutputA(LogFormat(1), "%s", long_line.c_str());
  }
  qor_platform::SetConsoleSink(nullptr);
  std::string greeting = u8"***请勿关闭控制台，否则将会退出进程！***\n";
  size_t at = bytes.find(greeting);
  ASSERT_NE(at, std::string::npos);
  // The second search starts one byte after the first hit, so npos means the greeting came exactly
  // once.
  EXPECT_EQ(bytes.find(greeting, at + 1), std::string::npos);
  EXPECT_NE(bytes.find(u8" 信息 - first\r\n"), std::string::npos);
  // The text was logged as UTF-16 and is looked for as UTF-8 bytes, so it must have been
  // converted. At level 1 the wide line has six blanks where the narrow one has its level name.
  EXPECT_NE(bytes.find(u8"      second\r\n"), std::string::npos);
  EXPECT_NE(bytes.find(std::string(2500, 'l') + "\r\n"), std::string::npos);
}

TEST(SinkAppender, BlocksWithoutBinTypeGoNowhereButTheDebugNote) {
  qor_platform::DebugOutputCapture debug;
  std::string bytes;
  qor_platform::SetConsoleSink([&](std::string_view b) { bytes += b; });
  Appender* con = qor_base::ConsoleAppender::CreateAppender("con", 0, true);
  const unsigned char block[] = {'a', 'b', 'c'};
  con->AppendBin(block, 3);
  qor_platform::SetConsoleSink(nullptr);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(debug.Text(), "Cannot output bytes data!\n");
  QorLog log;
  // Attached only after the checks, so that the logger deletes the appender when it ends.
  log.GetCategoryIns("c")->AttachAppender(con);
}

TEST(SinkAppender, DebugOutputTakesLinesAndCodedBlocks) {
  qor_platform::DebugOutputCapture debug;
  QorLog log;
  Appender* dbg = qor_base::COutputDebugAppender::CreateAppender("d", 1, false);
  auto data = std::make_shared<qor_base::App_Data>();
  data->Set("BinType", "base64");
  dbg->SetAppData(data);
  log.GetCategoryIns("c")->AttachAppender(dbg);
  // The appender was made for level 1, so this line must leave no trace in the exact comparison
  // below.
  log.OutputA(LogFormat(0), "not level 1");
  log.OutputA(LogFormat(1), "line");
  EXPECT_EQ(Body(debug.Text()), " 信息 - line\r\n");
  debug.Clear();
  const unsigned char block[] = {0xFF, 0x00, 0x10};
  log.OutputBin(LogFormat(1), block, 3);
  // FF 00 10 is 24 bits, cut into the 6-bit values 63, 48, 0 and 16, which base64 writes as / w A
  // Q. Three bytes fill four characters exactly, so no padding follows.
  EXPECT_EQ(debug.Text(), "/wAQ") << "4 characters, no line break";
  debug.Clear();
  log.OutputW(LogFormat(1), u"宽");
  EXPECT_EQ(Body(debug.Text()), "      宽\r\n");
}

TEST(SinkAppender, CallbacksGetNarrowAndWideLinesButNoBlocks) {
  // Declared before the logger and so destroyed after it: the appender keeps delivering to this
  // address while the logger lives.
  Received got;
  qor_platform::DebugOutputCapture debug;
  QorLog log;
  Appender* cb = qor_base::CallAppender::CreateAppender("cb", &Received::Take, &got);
  log.GetCategoryIns("c")->AttachAppender(cb);
  log.OutputA(LogFormat(3), "n");
  log.OutputW(LogFormat(3), u"w");
  const unsigned char block[] = {1};
  log.OutputBin(LogFormat(3), block, 1);
  EXPECT_EQ(got.narrow.size(), 1u);
  EXPECT_EQ(got.wide.size(), 1u);
  EXPECT_EQ(debug.Text(), "Cannot output bytes data!\n");
}

// A callback that logs through the logger delivering to it: the thread holds
// the logger's lock and enters it again, and both lines arrive.
TEST(SinkAppender, ACallbackMayLogThroughItsOwnLogger) {
  struct Echo {
    QorLog log;
    std::vector<std::string> lines;
    static void Take(const qor_base::LogRespond* respond, void* user) {
      auto* self = static_cast<Echo*>(user);
      self->lines.push_back(static_cast<const char*>(respond->text));
      // The size check ends the recursion. "first" is stored and makes the size 1, so "echo" is
      // logged from inside this call; the nested call makes it 2 and logs nothing more. Storing
      // before logging keeps "first" at index 0.
      if (self->lines.size() == 1) self->log.OutputA(LogFormat(1), "echo");
    }
  } echo;
  echo.log.GetCategoryIns("c")->AttachAppender(qor_base::CallAppender::CreateAppender("cb", &Echo::Take, &echo));
  echo.log.OutputA(LogFormat(1), "first");
  ASSERT_EQ(echo.lines.size(), 2u);
  EXPECT_NE(echo.lines[0].find("first"), std::string::npos);
  EXPECT_NE(echo.lines[1].find("echo"), std::string::npos);
}

}  // namespace
