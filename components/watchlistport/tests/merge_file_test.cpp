// The merge file: written owner-only into the temporary folder, read back
// once and deleted.
#include "components/watchlistport/merge_file_internal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/file/native_path.h"
#include "watchlist_fixture.h"

namespace {

using watchlistport::GroupSet;
using watchlistport::ReadMergeFile;
using watchlistport::WriteMergeFile;

// Points the temporary folder at a scratch folder for one test.
class MergeFileTest : public testing::Test {
 protected:
  // Whether TMPDIR was set is kept apart from its value, so that TearDown can tell an unset
  // variable from an empty one.
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  qor_test::ScratchFolder dir_{"qor_merge"};
  bool had_ = false;
  std::string old_;
};

// Takes the path in the form WriteMergeFile hands out, which has to be made native before stat can
// use it.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(qor_platform::NativePath(path).c_str(), &st) == 0;
}

TEST_F(MergeFileTest, WritesOneLinePerCodeAndReadsBackOnce) {
  GroupSet set;
  set[0].Insert("SH600000", 0);
  set[2].Insert("SZ000001", 2);
  set[2].Insert("SH600000", 2);
  set[5].Insert("SH510300", 0);  // the value, not the group, gives the suffix
  std::string path;
  ASSERT_TRUE(WriteMergeFile(set, &path));
  const std::string native = qor_platform::NativePath(path);
  // rfind with position 0 can match only at the start, so this tests the prefix: the scratch
  // folder and "sel".
  EXPECT_EQ(native.rfind(dir_.path() + "/sel", 0), 0u) << native;
  EXPECT_EQ(native.substr(native.size() - 4), ".TMP");
  struct stat st;
  ASSERT_EQ(stat(native.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The 1 skips the separator, as Read takes a name relative to the scratch folder.
  EXPECT_EQ(dir_.Read(native.substr(dir_.path().size() + 1)),
            "ver=1.0\nSH600000\nSZ000001,2\nSH600000,2\nSH510300\n");

  std::string json;
  ASSERT_TRUE(ReadMergeFile(path, &json));
  EXPECT_EQ(json, "[\"SH600000\",\"SZ000001,2\",\"SH600000,2\",\"SH510300\"]\n");
  EXPECT_FALSE(Exists(path));
  // The first read deleted the file, so a second one fails and also clears the text left in json.
  EXPECT_FALSE(ReadMergeFile(path, &json));
  EXPECT_EQ(json, "");
}

// The case of "ver" does not matter but the number does. A file of another version, or an empty
// one, reads as null with the answer true, and is deleted like the rest.
TEST_F(MergeFileTest, TheVersionLineDecides) {
  struct Case {
    std::string text;
    const char* json;
  } cases[] = {
      {"VER=1.0\r\nSH600000\r\nSZ000001,2\r\n", "[\"SH600000\",\"SZ000001,2\"]\n"},
      {"Ver=1.0\nSH600000", "[\"SH600000\"]\n"},
      {"ver=1.0\n", "null\n"},
      {"ver=2.0\nSH600000\n", "null\n"},
      {"", "null\n"},
  };
  for (const Case& c : cases) {
    dir_.Write("m.TMP", c.text);
    std::string json;
    EXPECT_TRUE(ReadMergeFile(dir_ / "m.TMP", &json)) << c.text;
    EXPECT_EQ(json, c.json) << c.text;
    EXPECT_FALSE(dir_.Exists("m.TMP")) << c.text;
  }
  // Starting from "junk" proves that a failed read empties the text instead of leaving it alone.
  std::string json = "junk";
  EXPECT_FALSE(ReadMergeFile("", &json));
  EXPECT_EQ(json, "");
}

TEST_F(MergeFileTest, NoTemporaryFolderAnswersFalse) {
  // TearDown puts TMPDIR back, so the test may point it at a folder that does not exist.
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  GroupSet set;
  set[0].Insert("SH600000", 0);
  std::string path = "junk";
  EXPECT_FALSE(WriteMergeFile(set, &path));
  EXPECT_EQ(path, "");
}

}  // namespace
