/*
 * Checks GPath from two sides: as text that is split, compared and joined without touching a file,
 * and as a handle on real files and folders. The text tests run tables or short lists of literal
 * paths mixing Windows, Linux and GBK forms, so one set of rules has to hold for all of them. The
 * last test makes its own scratch folder, and its steps build on each other: later copies and
 * moves use what earlier ones left there.
 */
#include "base/fs/path.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

using qor_base::GPath;

namespace {

// One row of the table below, filled by position. An empty string means that the path lacks that
// part. All fields have the same type, so a changed field order would still compile and check the
// wrong parts.
struct Parts {
  const char* path;
  const char* root_name;
  const char* root_directory;
  const char* parent;
  const char* file_name;
  const char* stem;
  const char* extension;
};

TEST(GPath, TakesPathsApart) {
  // A trailing separator gives the file name ".", but a bare root gives the separator itself. The
  // last dot divides stem from extension: "a.b.c" gives "a.b" and ".c", ".profile" is all
  // extension, and ".." has none.
  const Parts cases[] = {
      {"C:\\dir\\file.txt", "C:", "\\", "C:\\dir", "file.txt", "file", ".txt"},
      {"C:\\dir\\", "C:", "\\", "C:\\dir", ".", ".", ""},
      {"C:\\", "C:", "\\", "C:", "\\", "\\", ""},
      {"C:", "C:", "", "", "C:", "C:", ""},
      {"C:file.txt", "C:", "", "C:", "file.txt", "file", ".txt"},
      {"/", "", "/", "", "/", "/", ""},
      {"\\\\server\\share\\x.txt", "\\\\server", "\\", "\\\\server\\share", "x.txt", "x", ".txt"},
      {"a/b/", "", "", "a/b", ".", ".", ""},
      {"dir//", "", "", "dir", ".", ".", ""},
      {"name.", "", "", "", "name.", "name", "."},
      {".profile", "", "", "", ".profile", "", ".profile"},
      {"a.b.c", "", "", "", "a.b.c", "a.b", ".c"},
      {"..", "", "", "", "..", "..", ""},
      {"", "", "", "", "", "", ""},
      // Linux forms and GBK names: a trail byte 0x5C ("\") inside a character does not separate.
      {"/usr/lib/x.so", "", "/", "/usr/lib", "x.so", "x", ".so"},
      {"/a", "", "/", "/", "a", "a", ""},
      {"d/\x95\x5C.txt", "", "", "d", "\x95\x5C.txt", "\x95\x5C", ".txt"},
  };
  for (const Parts& c : cases) {
    GPath p(c.path);
    // The rows share the same expectations, so the trace is what tells which path failed.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(p.Root_Name().string(), c.root_name);
    EXPECT_EQ(p.Root_Directory().string(), c.root_directory);
    EXPECT_EQ(p.Root_Path().string(), std::string(c.root_name) + c.root_directory);
    EXPECT_EQ(p.Parent_Path().string(), c.parent);
    EXPECT_EQ(p.FileName().string(), c.file_name);
    EXPECT_EQ(p.Stem().string(), c.stem);
    EXPECT_EQ(p.Extension().string(), c.extension);
    EXPECT_EQ(p.string(), c.path) << "the text is kept as given";
  }
}

TEST(GPath, ComparesElementByElement) {
  // Separators between names only divide elements, so their kind and number do not count. A root
  // directory is compared as text: "/" (0x2F) orders before "\" (0x5C).
  EXPECT_EQ(GPath("a/b").compare("a\\b"), 0);
  EXPECT_EQ(GPath("a//b").compare("a/b"), 0);
  // The trailing separator adds an element, the "." seen in the table above, so the longer path
  // orders after.
  EXPECT_GT(GPath("a/").compare("a"), 0);
  EXPECT_LT(GPath("/a").compare("\\a"), 0);
  EXPECT_LT(GPath("A").compare("a"), 0);
  EXPECT_LT(GPath("ab").compare("abc"), 0);
  // The second elements decide, "c" against "b", before the number of elements matters.
  EXPECT_GT(GPath("a/c").compare("a/b/c"), 0);
  EXPECT_EQ(GPath("").compare(""), 0);
  EXPECT_LT(GPath("").compare("a"), 0);
  // Bytes compare unsigned: a GBK character orders after every ASCII one.
  EXPECT_GT(GPath("\xD6\xD0").compare("z"), 0);

  // The operators must also take plain strings, on either side.
  EXPECT_TRUE(GPath("a/b") == "a\\b");
  EXPECT_TRUE(std::string("a\\b") == GPath("a/b"));
  EXPECT_TRUE("x" != GPath("y"));
  EXPECT_TRUE(GPath("a") < GPath("b"));
  EXPECT_TRUE(GPath("b") >= GPath("b"));
}

TEST(GPath, JoinsWithOneSeparator) {
  // The separator added is "/", even after a left side written with "\". None is added when the
  // left side ends with one or the right side begins with one, and an empty side adds nothing.
  struct { const char* left; const char* right; const char* joined; } cases[] = {
      {"C:", "x", "C:/x"},        {"C:\\dir", "x", "C:\\dir/x"}, {"C:\\dir\\", "x", "C:\\dir\\x"},
      {"a", "/x", "a/x"},         {"", "x", "x"},                {"a/b", "", "a/b"},
      {"a", "\\x", "a\\x"},       {"/", "etc", "/etc"},
      // A name whose last byte is a trail byte 0x5C does not end with a separator.
      {"\x95\x5C", "x", "\x95\x5C/x"},
  };
  for (const auto& c : cases) {
    // The operators /= and / and the method Append must agree. Each gets a fresh left side,
    // because /= and Append change theirs.
    GPath p(c.left);
    p /= c.right;
    EXPECT_EQ(p.string(), c.joined) << c.left << " / " << c.right;
    EXPECT_EQ((GPath(c.left) / GPath(c.right)).string(), c.joined);
    GPath q(c.left);
    q.Append(c.right);
    EXPECT_EQ(q.string(), c.joined);
  }
  // Here the right side lies in the buffer being extended. Reading it after the separator was
  // added, or after the buffer moved, would give wrong text.
  GPath self("ab");
  self /= self;
  EXPECT_EQ(self.string(), "ab/ab");
  GPath inner("abc");
  inner /= inner.c_str() + 1;
  EXPECT_EQ(inner.string(), "abc/bc");

  GPath plain("a");
  plain += "b";
  plain += '/';
  plain += GPath("c");
  plain += std::string("d");
  EXPECT_EQ(plain.string(), "ab/cd") << "+= never adds a separator";
}

TEST(GPath, PredicatesAndValueOperations) {
  // The name here is ".", so a path ending in a separator still counts as having one.
  EXPECT_TRUE(GPath("C:\\dir\\").has_filename());
  EXPECT_TRUE(GPath("/").has_filename());
  EXPECT_FALSE(GPath("").has_filename());
  EXPECT_TRUE(GPath("C:x").has_root_path());
  EXPECT_TRUE(GPath("/x").has_root_path());
  EXPECT_FALSE(GPath("x/y").has_root_path());
  EXPECT_TRUE(GPath("x/y").has_parent_path());
  EXPECT_FALSE(GPath("..").has_extension());
  EXPECT_TRUE(GPath(".profile").has_extension());
  EXPECT_FALSE(GPath(".profile").has_stem());

  GPath a("a"), b("b");
  swap(a, b);
  EXPECT_EQ(a.string(), "b");
  a.clear();
  EXPECT_TRUE(a.Empty());
  a = "x";
  a = std::string("y");
  EXPECT_EQ(a.string(), "y");
  // A null pointer makes an empty path. The cast selects the constructor taking const char*.
  GPath none(static_cast<const char*>(nullptr));
  EXPECT_TRUE(none.Empty());
}

TEST(GPath, ResolvesAgainstTheModuleFolder) {
  std::string folder = GPath::GetModuleFolder().string();
  ASSERT_FALSE(folder.empty());
  // The folder ends with its separator, so a relative path resolves by plain concatenation and
  // keeps its own backslashes. A root name alone, as in "C:x", is enough to leave a path
  // unchanged.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(GPath("cfg\\x.xml").FullPathString(), folder + "cfg\\x.xml");
  EXPECT_EQ(GPath("D:\\x").FullPathString(), "D:\\x");
  EXPECT_EQ(GPath("C:x").FullPathString(), "C:x");
  EXPECT_EQ(GPath("/etc/x").FullPathString(), "/etc/x");
}

TEST(GPath, FileOperations) {
  qor_test::ScratchFolder scratch("qor_gpath");
  const std::string dir = scratch.path();
  GPath missing(dir + "/missing.txt");
  // Operations on a missing source must fail and must not leave an empty target behind.
  EXPECT_FALSE(missing.Exist());
  EXPECT_FALSE(missing.Delete());
  EXPECT_FALSE(missing.CopyTo((dir + "/copy.txt").c_str(), false));
  EXPECT_FALSE(missing.MoveTo((dir + "/moved.txt").c_str(), false));
  EXPECT_FALSE(GPath(dir + "/copy.txt").Exist());
  EXPECT_FALSE(GPath(dir + "/moved.txt").Exist());

  // The path is spelled with "\" while the file is made with "/"; both must reach the same file.
  GPath file(dir + "\\a.txt");
  FILE* f = fopen((dir + "/a.txt").c_str(), "w");
  fputs("x", f);
  fclose(f);
  EXPECT_TRUE(file.Exist());
  // Nothing has made "sub" yet, so the copy must create the target's folder.
  EXPECT_TRUE(file.CopyTo((dir + "/sub/b.txt").c_str(), false));
  EXPECT_TRUE(GPath(dir + "/sub/b.txt").Exist());
  EXPECT_TRUE(file.MoveTo((dir + "/c.txt").c_str(), false));
  EXPECT_FALSE(file.Exist());
  EXPECT_TRUE(GPath(dir + "/sub").CopyTo((dir + "/sub2").c_str(), false));
  EXPECT_TRUE(GPath(dir + "/sub2/b.txt").Exist());
  EXPECT_TRUE(GPath(dir + "/sub2").MoveTo((dir + "/sub3").c_str(), false));
  EXPECT_FALSE(GPath(dir + "/sub2").Exist());
  // The folder still holds c.txt, sub and sub3, so Delete has to remove a whole tree.
  EXPECT_TRUE(GPath(dir).Delete());
  EXPECT_FALSE(GPath(dir).Exist());
}

}  // namespace
