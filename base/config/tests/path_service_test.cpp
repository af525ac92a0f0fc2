// The configuration folders: the root and category folders as stored, the
// category of a path, and a node's full path in each category.
#include "base/config/path_service.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config/config_text_internal.h"

namespace {

// The cases build a CPathService with a root and two category folders, then compare the strings
// and category numbers it returns. Folders go in with either separator and come out with
// backslashes and one trailing separator, and the lookups and the mapping of nodes rest on that
// form. The last test covers the text helpers, which must step over double-byte characters whole,
// because the trail byte of such a character can equal a backslash.
const std::string kRoot = "\\opt\\qor\\";

// The root and the user folder lack a trailing separator and use "/", while the system folder is
// already in the stored form, so both spellings are covered.
CPathService Service() {
  CPathService service;
  service.SetRootPath("/opt/qor");
  service.SetUnifiedPath(kPathSystem, "cfg\\system\\");
  service.SetUnifiedPath(kPathUser, "cfg/user");
  return service;
}

TEST(PathService, FoldersAreKeptWithBackslashes) {
  CPathService service = Service();
  EXPECT_EQ(service.GetRootPath(), kRoot);
  std::string out;
  ASSERT_TRUE(service.GetUnifiedPath(out, kPathUser));
  EXPECT_EQ(out, "cfg\\user\\");
  // Category 2 has no folder until the next line sets one, so the lookup reports failure first.
  EXPECT_FALSE(service.GetUnifiedPath(out, 2));
  service.SetUnifiedPath(2, "/extra/dir");
  ASSERT_TRUE(service.GetUnifiedPath(out, 2));
  EXPECT_EQ(out, "extra\\dir\\");
  // An empty folder does not clear the stored one: the full path below is still
  // "\opt\qor\extra\dir\". SetRootPath treats an empty root the same way.
  service.SetUnifiedPath(2, "");
  ASSERT_TRUE(service.GetUnifiedRootPath(out, 2));
  EXPECT_EQ(out, kRoot + "extra\\dir\\");
  service.SetRootPath("");
  EXPECT_EQ(service.GetRootPath(), kRoot);
  // A root ending in a double-byte character whose trail byte is "\" gets its separator.
  service.SetRootPath("/opt/\x95\x5c");
  EXPECT_EQ(service.GetRootPath(), "\\opt\\\x95\x5c\\");
}

// Relative paths are compared with the category folders directly, absolute ones after the root. A
// path below the root but in neither folder, such as "log\a.xml", yields -1.
TEST(PathService, CategoryOfAPath) {
  CPathService service = Service();
  // clang-format off
  struct Case { std::string path; int category; } cases[] = {
      {kRoot + "CFG\\USER\\a\\b.xml",     kPathUser},
      {"/OPT/qor/cfg/user/a.xml",         kPathUser},  // the root in any letter case
      {"cfg/system/x.xml",                kPathSystem},
      {"Cfg\\System\\x.xml",              kPathSystem},
      {"x.xml",                           -1},
      {"\\elsewhere\\cfg\\system\\x.xml", -1},
      {kRoot + "log\\a.xml",              -1},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(service.GetPathCat(c.path), c.category) << c.path;
}

TEST(PathService, FullPathOfANodeInEachCategory) {
  CPathService service = Service();
  const std::string colors = kRoot + "cfg\\system\\skin\\colors.xml";
  // clang-format off
  struct Case { sPathNode node; int category; bool found; std::string expected; } cases[] = {
      {{colors.c_str(), kPathSystem},               kPathUser,   true,  kRoot + "cfg\\user\\skin\\colors.xml"},
      {{colors.c_str(), kPathSystem},               kPathSystem, true,  colors},
      {{"a\\b.xml", kPathUser},                     kPathSystem, true,  kRoot + "cfg\\system\\a\\b.xml"},
      {{"a/b.xml", kPathUser},                      kPathSystem, true,  kRoot + "cfg\\system\\a\\b.xml"},
      {{"a\\b.xml", kPathUser},                     kPathUser,   true,  kRoot + "cfg\\user\\a\\b.xml"},
      {{"c:\\x\\a.xml", kPathSystem},               kPathSystem, true,  "c:\\x\\a.xml"},
      {{"/x/a.xml", kPathSystem},                   kPathSystem, true,  "/x/a.xml"},
      {{"/x/a.xml", kPathSystem},                   kPathUser,   false, ""},  // outside the root
      {{(kRoot + "log\\a.xml").c_str(), kPathSystem}, kPathUser, false, ""},  // outside the folder
      {{"a.xml", kPathSystem},                      5,           false, ""},  // no such folder
      {{"a.xml", 5},                                5,           false, ""},
      {{"a.xml", -1},                               kPathUser,   false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The marker is set again for each case, so that a call that leaves the string alone can be
    // told from one that clears it.
    std::string out = "untouched";
    EXPECT_EQ(service.GetUnifiedFullPath(out, c.node, c.category), c.found) << c.node.path;
    // A failed call clears the string only when the node's category equals the requested one:
    // category 5 to 5 gives "", while system to 5 leaves "untouched".
    EXPECT_EQ(out, c.found ? c.expected : (c.node.category == c.category ? "" : "untouched"))
        << c.node.path;
  }
  EXPECT_EQ(service.MakeFullPath("a.xml", 9), "");
}

TEST(ConfigText, ReplaceAllAndSeparatorsSeeWholeCharacters) {
  EXPECT_EQ(qor_base::ReplaceAll("\\a\\system\\b\\system\\", "\\system\\", "\\user\\x\\"),
            "\\a\\user\\x\\b\\user\\x\\");
  // Each of the three letters becomes two, giving six. Inserted text is not searched again, or
  // this replacement would never end.
  EXPECT_EQ(qor_base::ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // goes on after each insertion
  EXPECT_EQ(qor_base::ReplaceAll("abc", "", "x"), "abc");
  // "\x95\x5c" is one character: its "\" separates nothing.
  EXPECT_EQ(qor_base::ReplaceAll("\x95\\system\\", "\\system\\", "/"), "\x95\\system\\");
  EXPECT_TRUE(qor_base::EndsWithBackslash("a\\"));
  // 0x95 is a lead byte and takes the backslash as its trail byte, so the text does not end in a
  // separator.
  EXPECT_FALSE(qor_base::EndsWithBackslash("a\x95\\"));
  EXPECT_FALSE(qor_base::EndsWithBackslash(""));
  EXPECT_TRUE(qor_base::StartsWithNoCase("CFG\\x", "cfg\\"));
  EXPECT_FALSE(qor_base::StartsWithNoCase("cf", "cfg"));
}

}  // namespace
