#include "platform/file/dir_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/file/file_ops.h"
#include "platform/testing/scratch_folder.h"

namespace {

TEST(DirList, SortsByNameWithDotsFirstAndFilters) {
  qor_test::ScratchFolder scratch("qor_dirlist");
  const std::string dir = scratch.path();
  for (const char* name : {"b.po", "A.po", "c.txt", "a.PO"}) std::ofstream(dir + "/" + name) << name;
  mkdir((dir + "/sub").c_str(), 0700);

  std::vector<qor_platform::DirEntry> all;
  ASSERT_TRUE(qor_platform::ListDirectory(dir, "*.*", &all));
  std::vector<std::string> names;
  for (const auto& e : all) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.po", "a.PO", "b.po", "c.txt", "sub"}));
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all[0].directory);
  EXPECT_TRUE(all.back().directory);
  EXPECT_EQ(all[2].size, 4u);

  std::vector<qor_platform::DirEntry> po;
  // The backslash form of the folder works too.
  std::string backslashed = dir;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  ASSERT_TRUE(qor_platform::ListDirectory(backslashed, "*.po", &po));
  ASSERT_EQ(po.size(), 3u);
  EXPECT_EQ(po[0].name, "A.po");

  std::vector<qor_platform::DirEntry> none;
  EXPECT_FALSE(qor_platform::ListDirectory(dir + "/missing", "*.*", &none));
}

// Files, folders and links to each, and a link that leads nowhere: every
// entry is reported as a look-up of the name it leads to gives it (a link
// is followed and marked a reparse point; a dangling one keeps the default
// record), whichever way the listing learns an entry's type.
TEST(DirList, ReportsFilesFoldersAndLinksAsTheirTargets) {
  qor_test::ScratchFolder scratch("qor_dirlist");
  const std::string dir = scratch.path();
  scratch.Write("f.txt", "12345");
  scratch.Write(".hidden", "");
  scratch.Write("ro.txt", "xy");
  chmod((dir + "/ro.txt").c_str(), 0444);
  mkdir((dir + "/sub").c_str(), 0700);
  ASSERT_EQ(symlink("f.txt", (dir + "/to_file").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir + "/to_sub").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir + "/dangling").c_str()), 0);
  using namespace win;
  const std::map<std::string, DWORD> expected = {
      {".", FILE_ATTRIBUTE_DIRECTORY},
      {"..", FILE_ATTRIBUTE_DIRECTORY},
      {".hidden", FILE_ATTRIBUTE_HIDDEN},
      {"dangling", FILE_ATTRIBUTE_NORMAL},
      {"f.txt", FILE_ATTRIBUTE_NORMAL},
      {"ro.txt", FILE_ATTRIBUTE_READONLY},
      {"sub", FILE_ATTRIBUTE_DIRECTORY},
      {"to_file", FILE_ATTRIBUTE_REPARSE_POINT},
      {"to_sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
  };

  std::vector<qor_platform::DirEntry> all;
  ASSERT_TRUE(qor_platform::ListDirectory(dir, "*", &all));
  std::vector<std::string> names;
  for (const auto& e : all) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hidden", "dangling", "f.txt", "ro.txt", "sub",
                                             "to_file", "to_sub"}));
  for (const qor_platform::DirEntry& e : all) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(expected.count(e.name), 1u);
    EXPECT_EQ(e.attributes, expected.at(e.name));
    struct stat st;
    if (stat((dir + "/" + e.name).c_str(), &st) != 0) {
      // Nothing to follow: the record stays as it was made.
      const qor_platform::DirEntry blank;
      EXPECT_FALSE(e.directory);
      EXPECT_EQ(e.size, 0u);
      EXPECT_EQ(e.modified, blank.modified);
      EXPECT_EQ(e.creation, blank.creation);
      EXPECT_EQ(e.access, blank.access);
      EXPECT_EQ(e.write, blank.write);
      continue;
    }
    EXPECT_EQ(e.directory, S_ISDIR(st.st_mode));
    EXPECT_EQ(e.size, S_ISDIR(st.st_mode) ? 0u : static_cast<uint64_t>(st.st_size));
    // The parent is the shared scratch root: other tests change its times.
    if (e.name == "..") continue;
    EXPECT_EQ(e.write, qor_platform::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    EXPECT_EQ(e.access, qor_platform::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec));
    EXPECT_EQ(e.modified, st.st_mtim.tv_sec);
    FileInfo info;
    ASSERT_TRUE(GetFileAttributesEx(dir + "/" + e.name, &info));
    EXPECT_EQ(e.creation, info.creation);
  }
}

}  // namespace
