// Log configuration files in "cfg/log/" beside the library.
#include <climits>

#include "base/log/tests/log_fixture.h"
#include "platform/win/console.h"
#include "platform/win/debug_output.h"

using qor_base::LogFormat;
using qor_base::QorLog;

namespace {

using LogConfigTest = LogTest;

// Tests how a configuration file becomes categories, parameters and appenders of a logger. Each
// test writes XML into the fixture's cfg/log folder and attaches it by file name; where delivery
// matters, it sends lines and looks at the log files, the captured debug output or the console.
// This text is shared by several tests: categories refer to appenders by name, A has one file, and
// B has a file plus debug output for warnings and above.
const char kTwoCategories[] = R"(<?xml version="1.0"?>
<log>
  <load>A,B</load>
  <category name="A"><appender>fa</appender><params><Port>1</Port></params></category>
  <category name="B"><appender>fb</appender><appender>dbg</appender>
    <params><Port>2</Port></params><PARAMS><Host>h</Host></PARAMS></category>
  <appender name="fa" type="file" path="a.log" size="0"/>
  <appender name="fb" type="file" path="\sub\b.log"/>
  <appender name="dbg" type="debugview" minlevel="warning"/>
</log>)";

TEST_F(LogConfigTest, AttachesTheLoadListWithParametersAndAppenders) {
  Config("two.xml", kTwoCategories);
  QorLog log;
  qor_platform::DebugOutputCapture debug;
  // The null list selects the file's own load list, "A,B".
  ASSERT_TRUE(log.AttachXml("two.xml", nullptr, false));
  EXPECT_TRUE(log.ExsitCategory("a"));
  EXPECT_STREQ(log.GetParameter("A", "Port"), "1");
  EXPECT_STREQ(log.GetParameter("B", "Port"), "2");
  // Host stands in a second block spelled PARAMS: the blocks of a category add up, and the element
  // name is matched without case.
  EXPECT_STREQ(log.GetParameter("B", "Host"), "h");
  log.OutputA(LogFormat(1), "one");
  log.OutputA(LogFormat(2), "two");
  std::string a = Read("log/a.log");
  // fa names no level, so a.log also holds "two"; only its first line is cut out here.
  EXPECT_EQ(Body(a.substr(0, a.find("\r\n") + 2)), " 信息 - one\r\n");
  // The leading backslash in the configured path does not make it absolute: "\sub\b.log" still
  // lands below the log folder.
  EXPECT_NE(Read("log/sub/b.log").find("two"), std::string::npos);
  EXPECT_EQ(Body(debug.Text()), " 警告 - two\r\n") << "minlevel warning: warnings and above";
}

TEST_F(LogConfigTest, ALeadingBackslashNamesTheSameFileAndADriveIsRefused) {
  Config("two.xml", kTwoCategories);
  QorLog log;
  EXPECT_TRUE(log.AttachXml("\\two.xml", "A", false));
  EXPECT_FALSE(log.AttachXml("C:\\two.xml", "A", false));
  EXPECT_FALSE(log.AttachXml("missing.xml", "A", false));
  EXPECT_TRUE(log.ExsitCategory("A")) << "a refused attach leaves the logger as it was";
}

TEST_F(LogConfigTest, ListOrderIsDeliveryOrder) {
  Config("order.xml", R"(<log>
    <category name="A"><appender>dA</appender></category>
    <category name="B"><appender>cB</appender></category>
    <appender name="dA" type="debugview"/><appender name="cB" type="console"/>
  </log>)");
  QorLog log;
  // The configuration has no load list, so the names come from the call. The order is the opposite
  // of categories made one by one with GetCategoryIns, where the latest receives first.
  ASSERT_TRUE(log.AttachXml("order.xml", "A,B", false));
  qor_platform::DebugOutputCapture debug;
  bool a_first = false, b_got = false;
  // Runs while B's console appender is writing. If the debug output already holds the line at that
  // moment, A was served before B.
  qor_platform::SetConsoleSink([&](std::string_view bytes) {
    if (bytes.find("x\r\n") == std::string_view::npos) return;
    b_got = true;
    a_first = debug.Text().find("x\r\n") != std::string::npos;
  });
  log.OutputA(LogFormat(0), "x");
  // The sink refers to local variables, so it is taken out before they go out of scope.
  qor_platform::SetConsoleSink(nullptr);
  EXPECT_TRUE(b_got);
  EXPECT_TRUE(a_first) << "A is named first and receives first";
}

TEST_F(LogConfigTest, AnUnknownCategoryEmptiesTheLoggerUnlessItFallsBack) {
  Config("two.xml", kTwoCategories);
  QorLog log;
  log.GetCategoryIns("Earlier");
  EXPECT_FALSE(log.AttachXml("two.xml", "A,Nope", false));
  // One unknown name fails the whole list, and even categories that were there before the call are
  // gone. A file that cannot be found, by contrast, leaves the logger untouched.
  EXPECT_FALSE(log.ExsitCategory("Earlier"));
  EXPECT_FALSE(log.ExsitCategory("A"));
  // With the flag set, the same list ends in "A,B" from the load element, so B is attached
  // although the call did not name it.
  EXPECT_TRUE(log.AttachXml("two.xml", "A,Nope", true)) << "falls back to the load list";
  EXPECT_TRUE(log.ExsitCategory("A"));
  EXPECT_TRUE(log.ExsitCategory("B"));
}

TEST_F(LogConfigTest, LevelWords) {
  Config("levels.xml", R"(<log><load>c</load>
    <category name="c"><appender>w</appender><appender>all</appender><appender>never</appender>
      <appender>missing</appender><appender>odd</appender></category>
    <appender name="w" type="debugview" level="Warning" minlevel="debug"/>
    <appender name="all" type="file" path="all.log"/>
    <appender name="never" type="file" path="never.log" level="loud"/>
    <appender name="odd" type="printer"/>
  </log>)");
  QorLog log;
  qor_platform::DebugOutputCapture debug;
  // Succeeds although "missing" is declared nowhere and "odd" has an unknown type: such entries do
  // not stop the other appenders of the category from being attached.
  ASSERT_TRUE(log.AttachXml("levels.xml", nullptr, false));
  for (int level = 0; level < 4; ++level) log.OutputA(LogFormat(level), "L%d", level);
  // w sets both level and minlevel. The exact level wins, since minlevel "debug" would have let
  // all four lines through; "Warning" also shows that case does not matter.
  EXPECT_EQ(Body(debug.Text()), " 警告 - L2\r\n") << "exact level 2 only";
  std::string all = Read("log/all.log");
  for (const char* l : {"L0", "L1", "L2", "L3"}) EXPECT_NE(all.find(l), std::string::npos);
  // "loud" is no level word, and an appender with such a level receives none of the levels 0 to 3,
  // unlike one with no level at all.
  EXPECT_EQ(Read("log/never.log"), "");
}

TEST_F(LogConfigTest, PathsAndSizes) {
  std::string abs = Path("elsewhere/abs.log");
  Config("paths.xml", "<log><load>c</load><category name=\"c\"><appender>abs</appender>"
                      "<appender>rel</appender></category>"
                      "<appender name=\"abs\" type=\"file\" path=\"" + abs + "\" size=\" +2\"/>"
                      "<appender name=\"rel\" type=\"file\" path=\"x\\y.log\" size=\"zero\"/></log>");
  QorLog log;
  ASSERT_TRUE(log.AttachXml("paths.xml", nullptr, false));
  log.OutputA(LogFormat(0), "p");
  EXPECT_NE(Read("elsewhere/abs.log").find("p"), std::string::npos);
  EXPECT_NE(Read("log/x/y.log").find("p"), std::string::npos);
  // "zero" has no digits: 0 MB, so the file rolls at its minimum of 1024 bytes.
  std::string big(1100, 'b');
  // "p" took 31 bytes and this line adds 1130, which puts y.log at 1161, past 1024, so the next
  // line rolls it over. The size " +2" is read as 2 MB despite the space and the sign, so abs.log
  // stays far below its limit.
  log.OutputA(LogFormat(0), "%s", big.c_str());
  log.OutputA(LogFormat(0), "after");
  EXPECT_TRUE(Exists("log/x/y_last.log"));
  EXPECT_FALSE(Exists("elsewhere/abs_last.log"));
}

TEST_F(LogConfigTest, AttachingAgainAddsNoSecondCopy) {
  Config("two.xml", kTwoCategories);
  QorLog log;
  qor_platform::DebugOutputCapture debug;
  ASSERT_TRUE(log.AttachXml("two.xml", nullptr, false));
  ASSERT_TRUE(log.AttachXml("two.xml", nullptr, false));
  ASSERT_TRUE(log.AttachXml("two.xml", "B", false));
  log.OutputA(LogFormat(3), "once");
  // The whole captured text is compared, so a second copy of the appender would show up as a
  // second line.
  EXPECT_EQ(Body(debug.Text()), " 错误 - once\r\n");
  std::string b = Read("log/sub/b.log");
  // The first and the last match are at the same place, so the word is in the file exactly once.
  EXPECT_EQ(b.find("once"), b.rfind("once"));
}

TEST_F(LogConfigTest, MalformedOrIncompleteFilesAttachNothing) {
  struct { const char* xml; } cases[] = {
      {"<log><load>c</load><category name=\"c\">"},           // malformed
      {""},                                                    // no root
      {"<log><category name=\"c\"/><appender name=\"a\" type=\"file\" path=\"a\"/></log>"},  // no list
      {"<log><load>c</load><appender name=\"a\" type=\"file\" path=\"a\"/></log>"},  // no category
      {"<log><load>c</load><category name=\"c\"/></log>"},  // no appender
  };
  for (const auto& c : cases) {
    // The same file name is rewritten for each case, so each attach has to read the file anew.
    Config("bad.xml", c.xml);
    QorLog log;
    EXPECT_FALSE(log.AttachXml("bad.xml", nullptr, false)) << c.xml;
    EXPECT_FALSE(log.ExsitCategory("c"));
  }
  // A constructor returns no result, so failure shows only in the missing category. The file still
  // holds the last case, a category without appenders, and falling back to its load list does not
  // help.
  QorLog constructed("bad.xml", nullptr, true);
  EXPECT_FALSE(constructed.ExsitCategory("c"));
}

}  // namespace

namespace {

// The configurations the runtime tree ships attach as they are.
TEST_F(LogConfigTest, TheShippedConfigurationsAttach) {
  for (const char* name : {"qorfilesystemlog.xml", "qorbase.xml"}) {
    std::ifstream in(std::string(QOR_SOURCE_DIR) + "/demo/cfg/log/" + name, std::ios::binary);
    // Copied into the test's folder so that the relative log paths of these files end up there and
    // not in the source tree.
    Config(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  QorLog fs;
  ASSERT_TRUE(fs.AttachXml("qorfilesystemlog.xml", "QorFileSystem", false));
  fs.OutputA(LogFormat(0), "not written");
  fs.OutputA(LogFormat(1), "written");
  // The exact match shows that the level 0 line was held back by the configured level.
  EXPECT_EQ(Body(Read("log/qorfilesystem.log")), " 信息 - written\r\n");

  QorLog base;
  ASSERT_TRUE(base.AttachXml("qorbase.xml", "Default,Bytes", false));
  EXPECT_STREQ(base.GetParameter("default", "Module"), "qor_base");
  const unsigned char block[] = {'q', 'o', 'r'};
  base.OutputBin(LogFormat(0), block, 3);
  // A byte block gets no time prefix, marker or line end, so the file holds just the BASE64 text:
  // 71 6F 72 splits into 28, 22, 61 and 50, which are c, W, 9 and y.
  EXPECT_EQ(Read("log/bytes/qorbytes.log"), "cW9y");
}

}  // namespace
