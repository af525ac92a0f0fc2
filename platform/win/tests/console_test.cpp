// Console text and colours, and the debug output that tests read.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/console.h"
#include "platform/win/debug_output.h"

namespace {

TEST(Console, WritesUtf8WithColourEscapes) {
  std::string seen;
  // The sink appends to a local string by reference, so it has to be removed before the test
  // returns.
  qor_platform::SetConsoleSink([&](std::string_view bytes) { seen.append(bytes); });
  ASSERT_TRUE(win::AllocConsole());
  EXPECT_TRUE(win::SetConsoleTitle("Debug \xB4\xB0\xBF\xDA"));  // "Debug 窗口"
  EXPECT_TRUE(win::SetConsoleTextAttribute(win::FOREGROUND_RED));
  uint32_t written = 0;
  EXPECT_TRUE(win::WriteConsole("\xC7\xEB!\n", &written));  // "请!"
  // Characters are counted, not bytes: this text is 4 bytes in GBK and 5 in UTF-8, but 3
  // characters.
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(win::SetConsoleTextAttribute(win::FOREGROUND_RED | win::FOREGROUND_GREEN |
                                           win::FOREGROUND_BLUE));
  EXPECT_TRUE(win::WriteConsoleW(u"\u00E9", &written));
  EXPECT_EQ(written, 1u);
  EXPECT_TRUE(win::SetConsoleTextAttribute(win::FOREGROUND_BLUE | win::FOREGROUND_INTENSITY |
                                           win::BACKGROUND_GREEN));
  qor_platform::SetConsoleSink(nullptr);
  // Each colour escape starts with 0, which clears the colours before it. Red is 31, all three
  // colours together give 37, and bright blue on green gives 94 and 42.
  EXPECT_EQ(seen, std::string("\x1B]0;Debug \xE7\xAA\x97\xE5\x8F\xA3\x07") + "\x1B[0;31m" +
                      "\xE8\xAF\xB7!\n" + "\x1B[0;37m" + "\xC3\xA9" + "\x1B[0;94;42m");
}

TEST(DebugOutput, CapturesNestAndConvertToGbk) {
  qor_platform::DebugOutputCapture outer;
  win::OutputDebugString("one\n");
  {
    qor_platform::DebugOutputCapture inner;
    win::OutputDebugStringW(u"\u4E2D\n");
    EXPECT_EQ(inner.Text(), "\xD6\xD0\n");
  }
  win::OutputDebugString("two\n");
  // The text written while the inner capture lived went to that one alone; the outer capture
  // resumed when it ended.
  EXPECT_EQ(outer.Text(), "one\ntwo\n");
  outer.Clear();
  EXPECT_EQ(outer.Text(), "");
}

}  // namespace
