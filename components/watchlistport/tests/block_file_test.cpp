// Block files read for page script and written from the page's groups.
#include <gtest/gtest.h>

#include <string>

#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/block_files_internal.h"
#include "platform/file/file_ops.h"
#include "watchlist_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using watchlistport::ReadBlockFile;
using watchlistport::WriteBlockFiles;
using watchlistport_test::BlockBytes;
using watchlistport_test::GbkFolder;

TEST(ReadBlockFile, CodesWithTheGroupOfTheFileName) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* json;
  } cases[] = {
      {"自选股2.BLK", BlockBytes({"SH600000"}), "[\"SH600000,2\"]\n"},
      {"A.BLK", BlockBytes({"SH600000"}), "[\"SH600000\"]\n"},
      {"自选股.BLK", BlockBytes({}), "null\n"},
      // Blanks around a code; a whole record without its zero; a piece
      // shorter than a record at the end.
      {"自选股3.BLK", BlockBytes({" \tSH600000  ", "ABCDEFGHIJKLMNOP"}) + "SZ00000",
       "[\"SH600000,3\",\"ABCDEFGHIJKLMNOP,3\"]\n"},
      // GBK bytes pass as they are, not as "\u" escapes of misread UTF-8.
      {"自选股9.BLK", BlockBytes({"浦发"}), "[\"浦发\"]\n"},
      // The older layout, another version, a cut header: null, and true.
      {"自选股1.BLK", BlockBytes({"SH600000"}, 0xFF5100A5, -1, 12), "null\n"},
      {"自选股4.BLK", BlockBytes({"SH600000"}, 0xFF5100A6, 2), "null\n"},
      {"自选股5.BLK", std::string("\xA6\x00\x51", 3), "null\n"},
  };
  GbkFolder dir;
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    std::string json = "junk";
    EXPECT_TRUE(ReadBlockFile(dir.Path(c.name), &json)) << c.name;
    EXPECT_EQ(json, c.json) << c.name;
  }
  // Both separators count.
  std::string json;
  EXPECT_TRUE(ReadBlockFile(dir.dir.path() + "/自选股2.BLK", &json));
  EXPECT_EQ(json, "[\"SH600000,2\"]\n");
}

TEST(ReadBlockFile, APathWithoutSeparatorReadsAsNull) {
  GbkFolder dir;
  dir.Write("自选股2.BLK", BlockBytes({"SH600000"}));
  std::string cwd = win::GetCurrentDirectory();
  ASSERT_TRUE(win::SetCurrentDirectory(dir.dir.path()));
  std::string json;
  bool ok = ReadBlockFile("自选股2.BLK", &json);
  ASSERT_TRUE(win::SetCurrentDirectory(cwd));
  EXPECT_TRUE(ok);
  EXPECT_EQ(json, "null\n");
}

TEST(ReadBlockFile, AFileThatCannotBeOpenedAnswersFalseAndSaysSo) {
  GbkFolder dir;
  std::string json = "junk";
  EXPECT_FALSE(ReadBlockFile("", &json));
  EXPECT_EQ(json, "");
  CaptureStdout();
  EXPECT_FALSE(ReadBlockFile(dir.Path("missing.BLK"), &json));
  std::string said = GetCapturedStdout();
  EXPECT_EQ(json, "");
  EXPECT_EQ(said.rfind("Couldn't open source file: ", 0), 0u) << said;
  EXPECT_NE(said.find("missing.BLK"), std::string::npos) << said;
}

TEST(WriteBlockFiles, OnlyWatchListGroupsAreWrittenRecordByRecord) {
  GbkFolder dir;
  ASSERT_TRUE(WriteBlockFiles(dir.dir.path() + "/",
                              R"({"自选股1":["SH600000.x","SZ000001"],"其他":["SH510300.x"]})"));
  EXPECT_TRUE(dir.Exists("自选股1.BLK"));
  EXPECT_FALSE(dir.Exists("其他.BLK"));
  // The bytes as xxd sees them: header, "SH600000" and eight zero bytes.
  std::string hex = watchlistport_test::CommandOutput("xxd -p '" + dir.dir.path() + "/" +
                                                      qor_platform::GbkToUtf8("自选股1.BLK") + "'");
  EXPECT_EQ(hex, "a60051ff0153483630303030300000000000000000\n");
}

TEST(WriteBlockFiles, RecordsReadBackAsWritten) {
  GbkFolder dir;
  // A 16-byte code fills its record; a 17-byte one would be cut into another
  // code and is skipped; a non-string is skipped too.
  ASSERT_TRUE(WriteBlockFiles(
      dir.dir.path() + "\\",
      R"({"自选股":["SH600000.stk","ABCDEFGHIJKLMNOP.x","ABCDEFGHIJKLMNOPQ.x",7,"SZ000001.stk"],)"
      R"("自选股3":[]})"));
  std::string json;
  ASSERT_TRUE(ReadBlockFile(dir.Path("自选股.BLK"), &json));
  EXPECT_EQ(json, "[\"SH600000\",\"ABCDEFGHIJKLMNOP\",\"SZ000001\"]\n");
  ASSERT_TRUE(ReadBlockFile(dir.Path("自选股3.BLK"), &json));
  EXPECT_EQ(json, "null\n");
  EXPECT_EQ(dir.Read("自选股3.BLK"), std::string("\xA6\x00\x51\xFF\x01", 5));
}

TEST(WriteBlockFiles, NamesThatLeaveTheFolderAreNotWritten) {
  GbkFolder dir;
  const std::string folder = dir.dir.path() + "/out/";
  ASSERT_TRUE(win::CreateDirectory(folder));
  ASSERT_TRUE(win::CreateDirectory(folder + "自选股"));  // so that "自选股/.." resolves
  const char* names[] = {"自选股/../../x", "..自选股", "自选股\\\\x", "自选\\u0000股"};
  for (const char* name : names) {
    CaptureStdout();
    std::string groups = std::string("{\"") + name + "\":[\"SH600000.x\"],\"自选股2\":[\"SZ000001.x\"]}";
    EXPECT_FALSE(WriteBlockFiles(folder, groups)) << name;
    std::string said = GetCapturedStdout();
    EXPECT_EQ(said.rfind("Couldn't open source file: ", 0), 0u) << said;
    // The other group is still written; nothing lands anywhere else.
    EXPECT_TRUE(dir.Exists("out/自选股2.BLK")) << name;
    EXPECT_EQ(dir.dir.Shell("test $(find . -type f | wc -l) -eq 1"), 0) << name;
  }
}

TEST(WriteBlockFiles, FailuresAnswerFalse) {
  GbkFolder dir;
  const std::string folder = dir.dir.path() + "/";
  EXPECT_FALSE(WriteBlockFiles(folder, "{\"自选股1\":["));
  EXPECT_FALSE(WriteBlockFiles(folder, "[\"SH600000.x\"]"));
  // A member that is no array is not written; the others are.
  EXPECT_FALSE(WriteBlockFiles(folder, R"({"自选股1":"SH600000.x","自选股2":["SZ000001.x"]})"));
  EXPECT_FALSE(dir.Exists("自选股1.BLK"));
  EXPECT_TRUE(dir.Exists("自选股2.BLK"));

  // A file that cannot be created stops the writer: earlier files stay,
  // later groups are not written.
  ASSERT_TRUE(win::CreateDirectory(dir.Path("自选股4.BLK")));
  CaptureStdout();
  EXPECT_FALSE(WriteBlockFiles(
      folder, R"({"自选股3":["SH600000.x"],"自选股4":["SH600000.x"],"自选股5":["SH600000.x"]})"));
  EXPECT_NE(GetCapturedStdout().find("Couldn't open source file: "), std::string::npos);
  EXPECT_TRUE(dir.Exists("自选股3.BLK"));
  EXPECT_FALSE(dir.Exists("自选股5.BLK"));
}

TEST(BlockGroupNumber, FirstDigitOneToEightAfterTheLastSeparator) {
  struct Case {
    const char* path;
    int group;
  } cases[] = {
      {"C:\\自选股3.BLK", 3},
      {"/a9/b2/自选股.BLK", 0},
      {"/a/自选股09.BLK", 0},
      {"/a\\x8y1.BLK", 8},
      {"\\自选股5.BLK", 5},
      {"自选股7.BLK", 7},
      {"/4", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(watchlistport::BlockGroupNumber(c.path), c.group) << c.path;
}

}  // namespace
