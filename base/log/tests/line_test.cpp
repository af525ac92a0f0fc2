// The lines a logger makes: time prefix, level marker, text, "\r\n".
#include <cstring>

#include "base/log/tests/log_fixture.h"
#include "platform/win/clock.h"

using qor_base::CallAppender;
using qor_base::LogFormat;
using qor_base::QorLog;

namespace {

// Checks the exact lines a logger builds by catching them in a callback appender instead of a
// file. Logged joins a logger with one category to a Received; a test sends lines through the
// first and compares what arrived in the narrow and wide lists of the second. Time prefixes are
// matched by shape, except in the test that stops the clock and can compare whole lines.
struct Logged {
  QorLog log;
  Received got;
  Logged() {
    // The callback is handed the address of `got` with each line, so a Logged has to stay where it
    // was built.
    qor_base::Appender* a = CallAppender::CreateAppender("cb", &Received::Take, &got);
    log.GetCategoryIns("Main")->AttachAppender(a);
  }
};

// The wall clock a case stops and moves is real again for the next one, also
// when the case ends early.
class LogLine : public ::testing::Test {
 protected:
  void TearDown() override { qor_platform::ResetClock(qor_platform::ClockKind::kWall); }
};

TEST_F(LogLine, NarrowLinesCarryTimeMarkerTextAndLineEnd) {
  Logged l;
  const char* markers[] = {" 调试 - ", " 信息 - ", " 警告 - ", " 错误 - "};
  for (int level = 0; level < 4; ++level) l.log.OutputA(LogFormat(level), "x=%d %s", 42, "中文");
  ASSERT_EQ(l.got.narrow.size(), 4u);
  for (int level = 0; level < 4; ++level) {
    const std::string& line = l.got.narrow[level];
    ASSERT_TRUE(HasTimePrefix(line)) << line;
    EXPECT_EQ(line.substr(20), std::string(markers[level]) + "x=42 中文\r\n");
  }
  // GBK bytes: " 信息 - " is 20 D0 C5 CF A2 20 2D 20.
  EXPECT_EQ(l.got.narrow[1].substr(20, 8), "\x20\xD0\xC5\xCF\xA2\x20\x2D\x20");
}

TEST_F(LogLine, TimePrefixIsTheLocalWallClock) {
  // Stop the wall clock at 2024-03-15 09:30:01.123 local time (01:30:01.123 UTC).
  qor_platform::ScaleClock(qor_platform::ClockKind::kWall, 0);
  // Read after the clock has been stopped; otherwise the time passing before the shift would be
  // added to the result.
  win::FILETIME now;
  win::GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100 ns steps from 1601. Taking off the steps up to 1970 and dividing by 10000
  // gives Unix milliseconds.
  int64_t now_ms = (static_cast<int64_t>(now) - 116444736000000000LL) / 10000;
  qor_platform::OffsetClock(qor_platform::ClockKind::kWall, 1710466201123LL - now_ms);
  Logged l;
  l.log.OutputA(LogFormat(1), "at %s", "open");
  l.log.OutputW(LogFormat(1), u"wide");
  qor_platform::ResetClock(qor_platform::ClockKind::kWall);
  ASSERT_EQ(l.got.narrow.size(), 1u);
  EXPECT_EQ(l.got.narrow[0], "03.15 09:30:01.123 | 信息 - at open\r\n");
  EXPECT_EQ(l.got.wide[0], u"03.15 09:30:01.123 |      wide\r\n");
}

TEST_F(LogLine, WideLinesUseTheirOwnMarkers) {
  Logged l;
  const char16_t* markers[] = {u"    调试-", u"      ", u"  警告-", u"错误-"};
  // In wide formats %s takes a char16_t string and %S a narrow one. 2.25 lies exactly between 2.2
  // and 2.3 and goes to the even digit; width 5 then puts two spaces before "2.2".
  for (int level = 0; level < 4; ++level)
    l.log.OutputW(LogFormat(level), u"%s|%S|%d|%5.1f|%c", u"宽", "窄", -7, 2.25, u'字');
  ASSERT_EQ(l.got.wide.size(), 4u);
  for (int level = 0; level < 4; ++level) {
    std::u16string line = l.got.wide[level];
    // The prefix is plain ASCII, so cutting each unit to a char loses nothing and the narrow check
    // can be used.
    std::string prefix(line.begin(), line.begin() + 20);
    EXPECT_TRUE(HasTimePrefix(prefix));
    EXPECT_EQ(line.substr(20), std::u16string(markers[level]) + u"宽|窄|-7|  2.2|字\r\n");
  }
}

TEST_F(LogLine, LevelsOutsideZeroToThreeWriteNothing) {
  Logged l;
  // -1 and 4 lie just outside the range; INT32_MIN would slip through a test of the upper bound
  // alone.
  for (int level : {-1, 4, 100, INT32_MIN}) {
    l.log.OutputA(LogFormat(level), "dropped");
    l.log.OutputW(LogFormat(level), u"dropped");
  }
  EXPECT_TRUE(l.got.narrow.empty());
  EXPECT_TRUE(l.got.wide.empty());
}

TEST_F(LogLine, LongTextIsDeliveredWhole) {
  Logged l;
  std::string text(3000, 'a');
  l.log.OutputA(LogFormat(0), "%s", text.c_str());
  ASSERT_EQ(l.got.narrow.size(), 1u);
  EXPECT_EQ(l.got.narrow[0].substr(20), " 调试 - " + text + "\r\n");

  std::string huge(9 * 1024 * 1024, 'b');
  l.log.OutputA(LogFormat(0), "%s", huge.c_str());
  ASSERT_EQ(l.got.narrow.size(), 2u);
  // One of the 8388608 bytes is the closing zero. Prefix and marker take 28 of the rest, so
  // 8388579 characters of the text survive.
  EXPECT_EQ(l.got.narrow[1].size(), 8388608u - 1) << "cut at the largest buffer, no line end";

  std::u16string wide(5000, u'w');
  l.log.OutputW(LogFormat(0), u"%s", wide.c_str());
  EXPECT_EQ(l.got.wide[0].substr(20), u"    调试-" + wide + u"\r\n");
}

TEST_F(LogLine, AnEmptyLoggerFormatsNothing) {
  QorLog empty;
  empty.OutputA(LogFormat(1), "%s", "x");
  empty.OutputW(LogFormat(1), u"x");
  unsigned char b = 1;
  empty.OutputBin(LogFormat(1), &b, 1);
  EXPECT_FALSE(empty.ExsitCategory("Main"));
}

}  // namespace
