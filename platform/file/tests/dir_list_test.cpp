#include "platform/file/dir_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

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

}  // namespace
