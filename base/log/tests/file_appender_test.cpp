// File appenders: one per file, roll-over, files held elsewhere, encodings.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log/tests/log_fixture.h"

using qor_base::Appender;
using qor_base::FileAppender;
using qor_base::LogFormat;
using qor_base::QorLog;

namespace {

using FileAppenderTest = LogTest;

// Drives file appenders against real files in the test's own folder: an appender is created for a
// path, written to through a logger or directly, and the file's bytes are read back. Creation goes
// through a registry that hands out the appender already open for a path, so asking twice gives
// one object. The tests attach what they get to a local logger, whose end releases it.
TEST_F(FileAppenderTest, OneAppenderPerFileAndRelativePathsBesideTheLibrary) {
  Appender* a = FileAppender::CreateAppender("f", 1, false, "log\\sub\\a.log", 0);
  ASSERT_NE(a, nullptr);
  Appender* again = FileAppender::CreateAppender("g", 3, true, "log\\sub\\a.log", 0);
  EXPECT_EQ(again, a) << "the registry gives the first appender";
  EXPECT_EQ(again->GetLevel(), 1);
  EXPECT_STREQ(again->GetName(), "f");
  QorLog log, other;
  log.GetCategoryIns("c")->AttachAppender(a);
  other.GetCategoryIns("c")->AttachAppender(again);  // as a second configuration of the file does
  log.OutputA(LogFormat(1), "hello %s", "文件");
  // The appender kept the first call's level 1 with exact matching. Had the second call's settings
  // won, level 3 and above, the line before this one would be missing.
  log.OutputA(LogFormat(2), "not this level");
  std::string text = Read("log/sub/a.log");
  EXPECT_TRUE(HasTimePrefix(text));
  EXPECT_EQ(Body(text), " 信息 - hello 文件\r\n");
}

TEST_F(FileAppenderTest, AnAppenderHandedOutOutlivesItsOtherHoldersUntilAttached) {
  // The registry hands out the appender another logger holds; that logger
  // goes before the caller attaches what it was given.
  Appender* given;
  {
    QorLog first;
    first.GetCategoryIns("c")->AttachAppender(
        FileAppender::CreateAppender("f", 0, true, Path("handed.log").c_str(), 0));
    first.OutputA(LogFormat(0), "first");
    // Asked for while `first` still holds the appender, so the registry returns that same one.
    // Between the end of this block and the attach below, no logger holds it.
    given = FileAppender::CreateAppender("f", 0, true, Path("handed.log").c_str(), 0);
    ASSERT_NE(given, nullptr);
  }
  QorLog second;
  second.GetCategoryIns("c")->AttachAppender(given);
  second.OutputA(LogFormat(0), "second");
  std::string text = Read("handed.log");
  size_t end = text.find("\r\n");
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_EQ(Body(text.substr(0, end + 2)), " 调试 - first\r\n");
  EXPECT_EQ(Body(text.substr(end + 2)), " 调试 - second\r\n");
  EXPECT_FALSE(Exists("handed_001.log")) << "one file, one appender";
}

TEST_F(FileAppenderTest, RollsOverToLastAtTheLimit) {
  Write("old_last.log", "older");
  Appender* a = FileAppender::CreateAppender("f", 0, true, Path("old.log").c_str(), 1 << 20);
  ASSERT_NE(a, nullptr);
  QorLog log;
  log.GetCategoryIns("c")->AttachAppender(a);
  std::string chunk(1000, 'x');
  // Lines of 1000 + 30 bytes (the time prefix has a fixed width) until the
  // file reaches 1 MB: the first line gives the size, the rest is counted.
  log.OutputA(LogFormat(0), "%s", chunk.c_str());
  const size_t line = Read("old.log").size();
  // Rounded up: 1048576 / 1030 is 1018 whole lines with 36 bytes to go, so 1019 lines give 1049570
  // bytes, the first size not below the limit.
  const size_t lines = ((1u << 20) + line - 1) / line;
  for (size_t i = 1; i < lines; ++i) log.OutputA(LogFormat(0), "%s", chunk.c_str());
  size_t full = Read("old.log").size();
  // The line that crosses the limit still goes into the current file; only the next one causes the
  // roll-over. A file can therefore end up larger than its limit by part of a line.
  EXPECT_EQ(full, lines * line) << "no roll-over below the limit";
  EXPECT_EQ(Read("old_last.log"), "older");
  log.OutputA(LogFormat(0), "after");
  EXPECT_EQ(Read("old_last.log").size(), full) << "the full file replaced the older one";
  EXPECT_EQ(Body(Read("old.log")), " 调试 - after\r\n");
  EXPECT_GT(lines, 1000u);
}

TEST_F(FileAppenderTest, SmallLimitsBecomeTheMinimumAndNamesWithoutDotGetTheTagAtTheEnd) {
  Appender* a = FileAppender::CreateAppender("f", 0, true, Path("plain").c_str(), 10);
  ASSERT_NE(a, nullptr);
  QorLog log;
  log.GetCategoryIns("c")->AttachAppender(a);
  std::string line(600, 'p');
  log.OutputA(LogFormat(0), "%s", line.c_str());
  log.OutputA(LogFormat(0), "%s", line.c_str());
  // Each line is 630 bytes. The second one finds 630 in the file, which would already be over a
  // limit of 10 but is under 1024. The third finds 1260 and rolls the file over.
  EXPECT_FALSE(Exists("plain_last")) << "1024 bytes are allowed, not 10";
  log.OutputA(LogFormat(0), "%s", line.c_str());
  EXPECT_TRUE(Exists("plain_last"));
}

TEST_F(FileAppenderTest, AFileHeldByAnotherProcessGivesTheNextNumber) {
  Write("held.log", "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // A real second process is needed: within one process the registry would return the existing
  // appender instead of opening the file again.
  pid_t child = fork();
  if (child == 0) {
    // The other process opens the file the way a file appender does and keeps it.
    Appender* holder = FileAppender::CreateAppender("h", 0, true, Path("held.log").c_str(), 0);
    char c = holder ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // Keeps the file open until the parent kills the child. Leaving by _exit skips the exit
    // handlers copied from the test program.
    pause();
    _exit(0);
  }
  char c = 0;
  // Blocks until the child reports, so the file is certainly held before the parent asks for it.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Appender* a = FileAppender::CreateAppender("f", 0, true, Path("held.log").c_str(), 0);
  // The child is ended and reaped before `a` is tested, so a null result does not leave it
  // running.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_NE(a, nullptr);
  QorLog log;
  log.GetCategoryIns("c")->AttachAppender(a);
  log.OutputA(LogFormat(0), "numbered");
  EXPECT_EQ(Read("held.log"), "");
  EXPECT_EQ(Body(Read("held_001.log")), " 调试 - numbered\r\n");
}

// Low byte first: U+4E2D becomes 2D 4E and 'a' becomes 61 00. The braces build a string of two
// chars, so zero bytes are kept.
std::string Le16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += std::string{char(c & 0xFF), char(c >> 8)};
  return out;
}
// High byte first: U+4E2D becomes 4E 2D and 'a' becomes 00 61.
std::string Be16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += std::string{char(c >> 8), char(c & 0xFF)};
  return out;
}

TEST_F(FileAppenderTest, FilesReceiveTextInTheirOwnEncoding) {
  struct {
    const char* name;
    std::string bom;
    int code_type;
    std::string narrow;  // what "中a\r\n" narrow, then wide, becomes
  } cases[] = {
      {"ansi.log", "", 1, "\xD6\xD0" "a\r\n"},
      {"le.log", "\xFF\xFE", 2, Le16(u"中a\r\n")},
      {"be.log", "\xFE\xFF", 3, Be16(u"中a\r\n")},
      {"utf8.log", "\xEF\xBB\xBF", 4, u8"中a\r\n"},
      {"ef.log", "\xEF\x00", 1, "\xD6\xD0" "a\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes must be on disk before the appender is created, because the start of an existing
    // file decides its encoding. A start that is no complete mark counts as ANSI, code type 1.
    Write(c.name, c.bom);
    auto* a = static_cast<FileAppender*>(
        FileAppender::CreateAppender("f", 0, true, Path(c.name).c_str(), 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCodeType(), c.code_type);
    // Called on the appender itself, so no time prefix or marker is added and the file can be
    // compared byte for byte.
    a->AppendA("中a\r\n");
    a->AppendW(u"中a\r\n");
    EXPECT_EQ(Read(c.name), c.bom + c.narrow + c.narrow);
    QorLog log;
    log.GetCategoryIns("c")->AttachAppender(a);  // the logger closes it
  }
}

TEST_F(FileAppenderTest, ByteBlocksFollowTheBinType) {
  struct { const char* bintype; std::string written; } cases[] = {
      {nullptr, std::string("\x01\x02\x03", 3)},
      {"BASE64", "AQID"},
      {"mbcs", std::string("\x01\x02\x03", 3)},
      {"unicode", "?"},  // one UTF-16 unit, U+0201, which ANSI cannot hold; the odd byte is cut
      {"other", std::string("\x01\x02\x03", 3)},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "bin" + std::to_string(n++) + ".log";
    Appender* a = FileAppender::CreateAppender("f", 0, true, Path(name).c_str(), 0);
    ASSERT_NE(a, nullptr);
    if (c.bintype) {
      auto data = std::make_shared<qor_base::App_Data>();
      data->Set("bintype", c.bintype);
      // The type travels with the appender as application data, so it has to be set before the
      // block is written.
      a->SetAppData(data);
    }
    const unsigned char block[] = {1, 2, 3};
    a->AppendBin(block, 3);
    EXPECT_EQ(Read(name), c.written) << (c.bintype ? c.bintype : "(none)");
    QorLog log;
    log.GetCategoryIns("c")->AttachAppender(a);
  }
}

}  // namespace
