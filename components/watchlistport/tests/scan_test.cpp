// The importer's walk over scratch trees, its finders and the merge of a
// selection among the finds. The drives are folders of the scratch tree
// (imptstk.ini); line-text files (ftype 3: "1600000" is SH600000) stand for
// the other programs' watch lists.
#include "components/watchlistport/importer_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/watchlistport/merge_file_internal.h"
#include "importer_fixture.h"

namespace {

using watchlistport::Importer;
using watchlistport_test::ImporterTree;

// The first digit of a line picks the market: "1600000" is read as SH600000 and "0000001" as
// SZ000001, so a file with this text yields two codes.
constexpr char kCodes[] = "1600000\r\n0000001\r\n";

// The arguments go into the XML unescaped, so they must hold no quote, ampersand or angle bracket.
// An empty fdir is still written, as an empty attribute.
std::string Source(const std::string& name, const std::string& fdir, const std::string& path,
                   int ftype = 3) {
  return "<s Name=\"" + name + "\" fdir=\"" + fdir + "\" ftype=\"" + std::to_string(ftype) +
         "\"><f path=\"" + path + "\"/></s>";
}

struct Scanned {
  std::string result;
  std::vector<std::string> files;
};

// Each call makes a new importer, so neither a stored root nor the finds of an earlier scan reach
// the next one. The scratch tree itself is the configuration folder.
Scanned Scan(const ImporterTree& tree, const std::string& root) {
  Importer importer(tree.dir.path());
  importer.LoadConfigIfEmpty();
  if (!root.empty()) importer.SetScanRoot(root);
  // The members of a braced list are initialised from left to right, so the scan has run before
  // its matched files are read.
  Scanned s{importer.ScanSources(), importer.matched_files()};
  return s;
}

TEST(Scan, FindsSourcesAtEveryLevelOfTheWalk) {
  struct Case {
    const char* what;
    std::string sources;
    std::vector<std::string> files;  // under the scratch tree, holding codes
    // Files that exist but yield no code. They also serve as decoys: App2012 holds only b.txt, so
    // App* has to pass it by and settle on App2013; App2014 comes later and is not reported.
    std::vector<std::string> empty_files;
    // An empty root leaves the default roots in force; "E:" replaces them.
    const char* root;
    const char* result;
    // In the order of the finds. A file reached from two bases is listed twice, while the JSON
    // result shows its folder once.
    std::vector<std::string> found;
  } cases[] = {
      {"a plain fdir at the base D: of the default roots",
       Source("A", "\\ProgA\\", "lists\\a.txt"),
       {"d/ProgA/lists/a.txt"},
       {},
       "",
       R"({"D:\\ProgA\\":"A"})",
       {"D:\\ProgA\\lists\\a.txt"}},
      {"no fdir, two levels below the root: the base is the program folder",
       Source("B", "", "\\lists\\a.txt"),
       {"e/Soft/ProgB/lists/a.txt"},
       {},
       "E:",
       R"({"E:\\Soft\\ProgB":"B"})",
       {"E:\\Soft\\ProgB\\lists\\a.txt"}},
      {"a wildcard level resolves to the first folder under which the file is",
       Source("W", "", "\\Progs\\App*\\lists\\a.txt"),
       {"e/Progs/App2013/lists/a.txt", "e/Progs/App2014/lists/a.txt"},
       {"e/Progs/App2012/lists/b.txt"},
       "E:",
       R"({"E:":"W"})",
       // at E: twice (the root and its parent); the walk also tries E:\Progs
       // and below, where the path leads nowhere
       {"E:\\Progs\\App2013\\lists\\a.txt", "E:\\Progs\\App2013\\lists\\a.txt"}},
      {"wildcards in two folder levels, resolved through both",
       Source("V", "", "\\V*\\R?\\lists\\a.txt"),
       {"e/V2/R7/lists/a.txt"},
       {"e/V1/R1/lists/b.txt", "e/V2/R0/other.txt"},
       "E:",
       R"({"E:":"V"})",
       {"E:\\V2\\R7\\lists\\a.txt", "E:\\V2\\R7\\lists\\a.txt"}},
      {"a wildcard in the last folder level",
       Source("L", "", "\\App*\\a.txt"),
       {"e/Soft/App9/a.txt"},
       {},
       "E:",
       R"({"E:\\Soft":"L"})",
       {"E:\\Soft\\App9\\a.txt"}},
      {"an fdir with a wildcard: the folder the pattern matched",
       Source("F", "\\Progs\\App*\\", "lists\\a.txt"),
       {"e/Progs/App2013/lists/a.txt"},
       {},
       "E:",
       R"({"E:\\Progs\\App2013\\":"F"})",
       {"E:\\Progs\\App2013\\lists\\a.txt", "E:\\Progs\\App2013\\lists\\a.txt"}},
      {"a source without parser is never recorded",
       Source("N", "\\ProgA\\", "lists\\a.txt", 9),
       {"d/ProgA/lists/a.txt"},
       {},
       "",
       "null",
       {}},
      {"files that yield no code are not recorded",
       Source("A", "\\ProgA\\", "lists\\a.txt"),
       {},
       {"d/ProgA/lists/a.txt"},
       "",
       "null",
       {}},
      {"a drive without a folder yields no bases",
       Source("A", "\\ProgA\\", "lists\\a.txt"),
       {"d/ProgA/lists/a.txt"},
       {},
       "G:",
       "null",
       {}},
      {"Chinese names and folders pass as GBK",
       Source("程序", "\\软件\\", "自选.txt"),
       {"d/\xE8\xBD\xAF\xE4\xBB\xB6/\xE8\x87\xAA\xE9\x80\x89.txt"},  // 软件/自选.txt in UTF-8
       {},
       "",
       "{\"D:\\\\软件\\\\\":\"程序\"}",
       {"D:\\软件\\自选.txt"}},
  };
  for (const Case& c : cases) {
    // A tree per case keeps the files of one case from being found by the next.
    ImporterTree tree;
    tree.Sources(c.sources);
    for (const std::string& f : c.files) tree.dir.Write(f, kCodes);
    for (const std::string& f : c.empty_files) tree.dir.Write(f, "no codes here\r\n");
    Scanned s = Scan(tree, c.root);
    // The scan ends its JSON with a line feed, "null" included, so the table leaves it out and it
    // is added here.
    EXPECT_EQ(s.result, std::string(c.result) + "\n") << c.what;
    EXPECT_EQ(s.files, c.found) << c.what;
  }
}

// Links to folders are not entered. If they were, the loop links would keep the walk going down
// and zlink would give a second find, E:\zlink, for the same file.
TEST(Scan, WalksNoLinkAndEndsOnALoop) {
  ImporterTree tree;
  tree.Sources(Source("B", "", "\\lists\\a.txt"));
  tree.dir.Write("e/real/lists/a.txt", kCodes);
  tree.Link("e/loop", ".");  // E:\loop\loop\... would never end
  // This loop closes one level up: E:\real\back is E: again.
  tree.Link("e/real/back", "..");
  tree.Link("e/zlink", "real");  // the same files again, only through a link
  Scanned s = Scan(tree, "E:");
  EXPECT_EQ(s.result, "{\"E:\\\\real\":\"B\"}\n");
  EXPECT_EQ(s.files, std::vector<std::string>{"E:\\real\\lists\\a.txt"});
}

// The result is keyed by folder, so the later source's name replaces the earlier one there, while
// the list of matched folders keeps an entry for each find.
TEST(Scan, RecordsEveryFindAndTheLastNameOfAFolderStands) {
  ImporterTree tree;
  // Two sources find the same folder; each find is recorded.
  tree.Sources(Source("first", "\\P\\", "a.txt") + Source("second", "\\P\\", "b.txt"));
  tree.dir.Write("d/P/a.txt", kCodes);
  tree.dir.Write("d/P/b.txt", kCodes);
  Importer importer(tree.dir.path());
  importer.LoadConfigIfEmpty();
  EXPECT_EQ(importer.ScanSources(), "{\"D:\\\\P\\\\\":\"second\"}\n");
  EXPECT_EQ(importer.matched_folders(), (std::vector<std::string>{"D:\\P\\", "D:\\P\\"}));
  EXPECT_TRUE(importer.HasAnySource());
}

TEST(Scan, ThePreCheckLooksAboveTheRootNotAtIt) {
  ImporterTree tree;
  tree.Sources(Source("A", "\\ProgA\\", "lists\\a.txt"));
  tree.dir.Write("e/Soft/ProgA/lists/a.txt", kCodes);
  Importer importer(tree.dir.path());
  importer.LoadConfigIfEmpty();
  EXPECT_FALSE(importer.HasAnySource()) << "not under C: or D:";
  importer.SetScanRoot("E:\\Soft\\ProgA");
  EXPECT_TRUE(importer.HasAnySource()) << "E:\\Soft, the root's parent";
  importer.SetScanRoot("E:\\Soft");
  EXPECT_FALSE(importer.HasAnySource()) << "E: and below, but not E:\\Soft itself";
  // Same stored root as in the failed pre-check just above, yet the scan finds the program.
  EXPECT_EQ(importer.ScanSources(), "{\"E:\\\\Soft\\\\ProgA\\\\\":\"A\"}\n")
      << "the scan looks at the root";
}

TEST(Scan, DrivesComeFromTheTableOrTheCompatibilityPrefix) {
  ImporterTree tree;
  tree.Sources(Source("A", "\\ProgA\\", "lists\\a.txt"));
  tree.dir.Write("wine/drive_c/ProgA/lists/a.txt", kCodes);
  tree.dir.Write("abs/ProgA/lists/a.txt", kCodes);
  const char* old = getenv("WINEPREFIX");
  // Copied before setenv, which may invalidate the text getenv pointed to. Afterwards the old
  // pointer serves only to tell whether the variable was set.
  const std::string kept = old ? old : "";
  setenv("WINEPREFIX", tree.dir.Path("wine").c_str(), 1);
  struct Case {
    const char* ini;
    const char* result;
  } cases[] = {
      {"", "{\"C:\\\\ProgA\\\\\":\"A\"}"},                      // C: of the prefix
      {"[drives]\nC:=\n", "null"},                              // unmapped
      {"[drives]\nc:=@ABS@\n", "{\"C:\\\\ProgA\\\\\":\"A\"}"},  // absolute, either case
      {"[drives]\nC:=nowhere\nCD:=abs\nX=abs\n", "null"},       // relative; keys that are no drive
  };
  for (const Case& c : cases) {
    std::string ini = c.ini;
    // The absolute path is known only at run time, so the table carries a five-character mark that
    // is replaced here.
    if (size_t at = ini.find("@ABS@"); at != std::string::npos) ini.replace(at, 5, tree.dir.Path("abs"));
    // This replaces the drive table of the fixture, so in the first case, with an empty table, C:
    // can come only from the prefix.
    tree.dir.Write("imptstk.ini", ini);
    Scanned s = Scan(tree, "");
    EXPECT_EQ(s.result, std::string(c.result) + "\n") << c.ini;
  }
  // The environment belongs to the whole process, so later tests would see the change. A variable
  // that was unset is removed again rather than left empty.
  if (old)
    setenv("WINEPREFIX", kept.c_str(), 1);
  else
    unsetenv("WINEPREFIX");
}

// Two programs found under D:, merged by their folders.
class Merge : public testing::Test {
 protected:
  // The two programs share SH600000, so a merge of both must drop one duplicate. No scan is run
  // here: one test needs an importer without finds, and the others scan for themselves.
  void SetUp() override {
    tree_.Sources(Source("A", "\\ProgA\\", "lists\\a.txt") + Source("B", "\\ProgB\\", "b.txt"));
    tree_.dir.Write("d/ProgA/lists/a.txt", "1600000\r\n");
    tree_.dir.Write("d/ProgB/b.txt", "0000001\r\n1600000\r\n");
    // The sources must be written before this, since the load reads them from the tree.
    importer_.LoadConfigIfEmpty();
  }

  // Reads back the file a successful MergeSources left at merge_path, so call it only after a
  // merge that answered true.
  std::string Merged() {
    std::string json;
    EXPECT_TRUE(watchlistport::ReadMergeFile(importer_.merge_path(), &json));
    return json;
  }

  ImporterTree tree_;
  // Declared after tree_, because its initialiser takes the tree's path; it is also destroyed
  // first.
  Importer importer_{tree_.dir.path()};
};

TEST_F(Merge, NothingBeforeAScan) { EXPECT_FALSE(importer_.MergeSources(R"({"D:\\ProgA\\": "A"})")); }

TEST_F(Merge, NestingPastTheReadersLimitAnswersFalse) {
  importer_.ScanSources();
  std::string deep;
  // Opens 2000 objects and closes none.
  for (int i = 0; i < 2000; ++i) deep += "{\"a\":";
  EXPECT_FALSE(importer_.MergeSources(deep));
  // The same depth below a folder that was found: substr(5) cuts off one opening of five
  // characters, and the folder's own object makes up for it, 1 + 1999 levels.
  EXPECT_FALSE(importer_.MergeSources("{\"D:\\\\ProgA\\\\\": " + deep.substr(5) + "}"));
}

TEST_F(Merge, MergesTheSelectedFindsIntoOneSet) {
  // An assertion that stops the test, since the cases below need both finds.
  ASSERT_EQ(importer_.ScanSources(), "{\"D:\\\\ProgA\\\\\":\"A\",\"D:\\\\ProgB\\\\\":\"B\"}\n");
  struct Case {
    // Only the member names select: the value 0 merges program A as well as its name "A" does.
    // Three names against two finds fail as a whole, although two of them match.
    const char* selection;
    bool merged;
    const char* codes;
  } cases[] = {
      {R"({"d:\\proga\\": 0})", true, R"(["SH600000"])"},  // folders compare without case
      {R"({"D:\\ProgA\\": "A", "D:\\ProgB\\": "B"})", true, R"(["SH600000","SZ000001"])"},
      {R"({"D:\\ProgA\\": 1, "D:\\ProgB\\": 2, "D:\\ProgC\\": 3})", false, ""},  // more names than finds
      {R"({"D:\\ProgC\\": 1})", false, ""},                                      // nothing merged
      {R"(["D:\\ProgA\\"])", false, ""},                                         // not an object
      {R"("D:\\ProgA\\")", false, ""},
      {R"({"D:\\ProgA\\": )", false, ""},  // does not parse
  };
  for (const Case& c : cases) {
    EXPECT_EQ(importer_.MergeSources(c.selection), c.merged) << c.selection;
    // The codes are compared only after a merge; the failing cases leave theirs empty.
    if (c.merged) {
      EXPECT_EQ(Merged(), std::string(c.codes) + "\n") << c.selection;
    }
  }
}

}  // namespace
