/*
 * Walks a scratch folder with CFileFind and checks the order, kinds and paths of the entries and
 * what a failed search leaves behind.
 */
#include "platform/mfc/file_find.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(CFileFind, WalksInNameOrderKeepingTheGivenRoot) {
  qor_test::ScratchFolder scratch("qor_find");
  const std::string dir = scratch.path();
  // Made out of name order, so the sorted walk below cannot come from the order of creation.
  std::ofstream(dir + "/zeta.po") << "z";
  std::ofstream(dir + "/alpha.po") << "abc";
  mkdir((dir + "/mid").c_str(), 0700);

  mfc::CFileFind f;
  bool more = f.FindFile((dir + "\\*.*").c_str());
  std::vector<std::string> seen;
  while (more) {
    // FindFile only starts the search; this call makes an entry current and tells whether another
    // follows. The last entry therefore comes with false and is still recorded.
    more = f.FindNextFile();
    std::string tag = f.IsDots() ? "dots" : f.IsDirectory() ? "dir" : "file";
    seen.push_back(tag + ":" + f.GetFilePath());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "dots:" + dir + "\\.", "dots:" + dir + "\\..",
                      "file:" + dir + "\\alpha.po", "dir:" + dir + "\\mid",
                      "file:" + dir + "\\zeta.po"}));

  EXPECT_TRUE(f.FindFile((dir + "/alpha.*").c_str()));
  EXPECT_FALSE(f.FindNextFile());  // the last entry, still current
  EXPECT_EQ(f.GetFileName(), "alpha.po");
  EXPECT_EQ(f.GetLength(), 3u);
  EXPECT_FALSE(f.FindNextFile());

  EXPECT_FALSE(f.FindFile((dir + "/missing/*.*").c_str()));
  // The failed search also drops the entry left from the one before.
  EXPECT_EQ(f.GetFilePath(), "");
}

}  // namespace
