// Listing store folders and moving files and folders between the disk and
// the store; exports that fail leave the disk file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/storage/qor_file.h"
#include "base/storage/tests/store_fixture.h"
#include "platform/file/file.h"
#include "platform/file/safe_replace.h"

namespace {

using qor_base::CQorFile;
using Paths = std::vector<std::string>;

constexpr unsigned kCreateRW = CQorFile::modeCreate | CQorFile::modeReadWrite;

// Works on its own copy of the string. Expected listings and messages are built with it, since
// they show backslashes even where a test passes "/".
std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The i / 4099 term breaks the 256-byte cycle that i * 7 has alone. Byte 65,536 is seed + 15
// instead of seed again, so a chunk copied to the wrong place shows up in the comparison.
std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 4099);
  return s;
}

class TransferTest : public StoreTest {
 protected:
  // The base class is constructed first, so exe_ is already set here.
  TransferTest() : full_(Backslashed(exe_)) {}

  // Returns void because ASSERT_TRUE needs it; a failed open ends this helper but not the calling
  // test. The file is closed when f goes out of scope, so later opens do not meet a leftover
  // writer.
  static void MakeFile(const std::string& path, const std::string& bytes) {
    CQorFile f;
    ASSERT_TRUE(f.Open(path.c_str(), kCreateRW)) << path;
    f.Write(bytes.data(), bytes.size());
  }
  // The marker text keeps a file that cannot be opened apart from an empty one, which gives "".
  // The string is cut to the count Read returns, so a short read shows as a shorter result.
  static std::string ReadFile(const std::string& path) {
    CQorFile f;
    if (!f.Open(path.c_str(), CQorFile::modeRead)) return "<cannot open>";
    std::string out(f.GetLength(), '\0');
    out.resize(f.Read(&out[0], out.size()));
    return out;
  }
  Paths Full(const Paths& names) const {
    Paths out;
    for (const std::string& n : names) out.push_back(full_ + n);
    return out;
  }

  const std::string full_;  // the executable's folder as full paths begin
};

TEST_F(TransferTest, ListingIsGroupedByPattern) {
  // Split byte by byte, this name would look like a folder "cfg\\\xd5" holding ".xml", and the
  // listings that are not recursive would miss it.
  const std::string trail = "cfg\\\xd5\\.xml";  // a character whose trail byte is "\"
  for (const std::string& name :
       Paths{"cfg\\a.xml", "cfg\\b.txt", "cfg\\c.xml", "cfg\\sub\\d.xml", "cfg\\e", "cfgx.xml", trail})
    MakeFile(name, "x");
  struct Case {
    const char* filter;
    bool recursive;
    Paths names;
  } cases[] = {
      {"*.xml/*.txt", false, {"cfg\\a.xml", "cfg\\c.xml", trail, "cfg\\b.txt"}},
      {"*.txt/*.xml", true, {"cfg\\b.txt", "cfg\\a.xml", "cfg\\c.xml", "cfg\\sub\\d.xml", trail}},
      {"*.*", false, {"cfg\\a.xml", "cfg\\b.txt", "cfg\\c.xml", "cfg\\e", trail}},
      {"/*.txt//", true, {"cfg\\b.txt"}},
      {"*.xm", true, {}},
      {"*", true, {}},
  };
  for (const Case& c : cases) {
    // The entry already in the list must survive, since GetDirFiles appends. The folder is given
    // as "./cfg" but comes back as a plain full path, and cfgx.xml stays out because sharing the
    // prefix "cfg" does not put it in the folder.
    Paths out{"kept"};
    CQorFile::GetDirFiles(out, "./cfg", c.filter, c.recursive);
    Paths expected{"kept"};
    for (const std::string& p : Full(c.names)) expected.push_back(p);
    EXPECT_EQ(out, expected) << c.filter << " " << c.recursive;
  }

  FileMessages::Get().Clear();
  Paths out;
  // A folder without files and a null folder each report their own error and add nothing to the
  // list.
  CQorFile::GetDirFiles(out, "none", "*.*", true);
  CQorFile::GetDirFiles(out, nullptr, "*.*", true);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(FileMessages::Get().Lines(),
            (Paths{Error("获取目录\"none\"下所有文件失败;"), Error("非法文件目录;")}));
  CQorFile::GetDirFiles(out, exe_.c_str(), "*.xml", false);
  EXPECT_EQ(out, Full({"cfgx.xml"})) << "the executable's folder is the top of the store";
}

TEST_F(TransferTest, ImportFileCopiesIntoTheStoreFolder) {
  const std::string big = Bytes(600000, 'b');  // two whole views and a remainder
  Write("data/a.xml", big);
  Write("data/empty.txt", "");
  ASSERT_TRUE(CQorFile::ImportFile((dir_ + "/data/a.xml").c_str(), "cfg"));
  EXPECT_EQ(ReadFile("cfg\\a.xml"), big);
  ASSERT_TRUE(CQorFile::ImportFile("data\\empty.txt", "cfg\\"))
      << "relative: below the executable's folder";
  EXPECT_EQ(ReadFile("cfg\\empty.txt"), "");
  // With an empty store folder the disk path itself becomes the name. Inside the executable's
  // folder that is the relative part, "data\\a.xml".
  ASSERT_TRUE(CQorFile::ImportFile((dir_ + "/data/a.xml").c_str(), ""));
  EXPECT_EQ(ReadFile("data\\a.xml"), big) << "named by the disk path, inside the executable's folder";

  qor_test::ScratchFolder outside("qor_outside");
  outside.Write("o.txt", "out");
  ASSERT_TRUE(CQorFile::ImportFile(outside.Path("o.txt").c_str(), ""));
  EXPECT_EQ(ReadFile(outside.Path("o.txt")), "out");
  Paths listed;
  // A file from outside the executable's folder keeps its whole path as its store name, less the
  // leading "/", hence substr(1) here and in the expected name.
  CQorFile::GetDirFiles(listed, outside.path().substr(1).c_str(), "*.*", false);
  EXPECT_EQ(listed, Full({Backslashed(outside.path()).substr(1) + "\\o.txt"}));

  FileMessages::Get().Clear();
  EXPECT_FALSE(CQorFile::ImportFile(nullptr, "cfg"));
  EXPECT_FALSE(CQorFile::ImportFile("data/a.xml", nullptr));
  EXPECT_EQ(FileMessages::Get().Lines(), (Paths{Error("文件名非法;"), Error("目的文件目录非法;")}));
}

// The disk file is opened and mapped before the store file is replaced.
TEST_F(TransferTest, AnUnreadableImportLeavesTheStoreFileAsItWas) {
  MakeFile("cfg\\a.xml", "keep");
  // Writing "inner" turns data/a.xml into a folder, so the path exists but cannot be opened as a
  // file.
  Write("data/a.xml/inner", "a folder where the file should be");
  FileMessages::Get().Clear();
  EXPECT_FALSE(CQorFile::ImportFile("data/a.xml", "cfg"));
  // The message names the full disk path with backslashes, though the call passed a relative one.
  EXPECT_TRUE(FileMessages::Get().Has(Error("导入文件\"" + full_ + "data\\a.xml\"失败;")));
  EXPECT_EQ(ReadFile("cfg\\a.xml"), "keep");
  EXPECT_FALSE(CQorFile::ImportFile("data/none.xml", "cfg"));
  EXPECT_EQ(ReadFile("cfg\\none.xml"), "<cannot open>") << "no empty file left behind";

  Write("data/b.xml", "new");
  CQorFile writer;
  // The writer stays open until the test ends, so the import cannot open the same store file for
  // writing.
  ASSERT_TRUE(writer.Open("cfg\\b.xml", kCreateRW));
  EXPECT_FALSE(CQorFile::ImportFile("data/b.xml", "cfg")) << "the store file has its one writer";
}

TEST_F(TransferTest, ImportDirFilesGoesOnAfterAFileItCannotRead) {
  Write("data/cfg/a.xml", "A");
  Write("data/cfg/b.txt", "B");
  Write("data/cfg/sub/c.xml", "C");
  Write("data/cfg/held.xml", "H");
  // Held by an open that shares nothing: the import cannot read it.
  win::File held;
  // The 0 is the share mode. The handle lives to the end of the test, so both folder imports below
  // meet the held file.
  ASSERT_TRUE(held.Open(Path("data/cfg/held.xml"), win::GENERIC_WRITE, 0, win::OPEN_EXISTING));

  Paths failed{"kept"};
  // The last folder of the source path is kept below the store folder, trailing "/" or not:
  // data/cfg/sub/c.xml becomes "backup\\cfg\\sub\\c.xml".
  CQorFile::ImportDirFiles(failed, (dir_ + "/data/cfg/").c_str(), "backup", "*.*", true);
  const std::string disk = Backslashed(dir_) + "\\data\\cfg\\";
  // The failed file is appended to the caller's list by its full disk path; the other files are
  // still imported.
  EXPECT_EQ(failed, (Paths{"kept", disk + "held.xml"}));
  EXPECT_TRUE(FileMessages::Get().Has(Error("导入文件\"" + disk + "held.xml\"失败;")));
  EXPECT_EQ(ReadFile("backup\\cfg\\a.xml"), "A");
  EXPECT_EQ(ReadFile("backup\\cfg\\b.txt"), "B");
  EXPECT_EQ(ReadFile("backup\\cfg\\sub\\c.xml"), "C");
  EXPECT_EQ(ReadFile("backup\\cfg\\held.xml"), "<cannot open>");

  failed.clear();
  CQorFile::ImportDirFiles(failed, "data/cfg", "", "*.txt/*.xml", false);
  EXPECT_EQ(failed, Paths{disk + "held.xml"});
  EXPECT_EQ(ReadFile("data\\cfg\\b.txt"), "B") << "an empty store folder keeps the disk names";
  EXPECT_EQ(ReadFile("data\\cfg\\sub\\c.xml"), "<cannot open>") << "not recursive";

  FileMessages::Get().Clear();
  CQorFile::ImportDirFiles(failed, nullptr, "x", "*.*", true);
  CQorFile::ImportDirFiles(failed, "", "x", "*.*", true);
  // A null store folder is an error, while the empty one above was accepted. For the source
  // folder, null and empty are refused alike.
  CQorFile::ImportDirFiles(failed, "data", nullptr, "*.*", true);
  EXPECT_EQ(FileMessages::Get().Lines(),
            (Paths{Error("原文件目录非法;"), Error("原文件目录非法;"), Error("目的文件目录非法;")}));
}

TEST_F(TransferTest, ExportFileMakesItsFolder) {
  const std::string big = Bytes(600000, 'e');
  MakeFile("cfg\\a.xml", big);
  // Neither out nor deep exists yet; the export makes both. The store name may be written with "/"
  // as well.
  ASSERT_TRUE(CQorFile::ExportFile("cfg/a.xml", (dir_ + "/out/deep").c_str()));
  EXPECT_EQ(Read("out/deep/a.xml"), big);
  Write("rel/a.xml", "older and longer");
  ASSERT_TRUE(CQorFile::ExportFile("cfg\\a.xml", "rel"));
  EXPECT_EQ(Read("rel/a.xml"), big) << "relative: below the executable's folder, replaced";

  FileMessages::Get().Clear();
  EXPECT_FALSE(CQorFile::ExportFile("cfg\\none.xml", "out"));
  EXPECT_FALSE(CQorFile::ExportFile(nullptr, "out"));
  // Unlike an import, an export refuses an empty destination just as it refuses null.
  EXPECT_FALSE(CQorFile::ExportFile("cfg\\a.xml", ""));
  EXPECT_FALSE(CQorFile::ExportFile("cfg\\a.xml", nullptr));
  Paths lines = FileMessages::Get().Lines();
  // Only the last four messages are compared, so the failed open of none.xml may log more before
  // them. This check must stop the test first, or end() - 4 could point before the start of the
  // list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Paths(lines.end() - 4, lines.end()),
            (Paths{Error("导出文件\"cfg\\none.xml\"失败;"), Error("原文件名非法;"),
                   Error("目的文件目录非法;"), Error("目的文件目录非法;")}));
}

// Returns false for the rename alone, which makes that step fail; the steps before it run as
// usual.
bool FailTheRename(qor_platform::ReplaceStep step) { return step != qor_platform::ReplaceStep::kRename; }

// An export writes a ".tmp" that replaces the disk file once whole: one that
// fails leaves the disk file as it was.
TEST_F(TransferTest, AFailedExportLeavesTheDiskFileAsItWas) {
  MakeFile("cfg\\a.xml", Bytes(300000, 'n'));
  Write("out/a.xml", "older");
  // The hook is shared by the whole process, so it is taken out again before the results are
  // checked. An ASSERT placed between the two calls could return early and leave it set.
  qor_platform::SetReplaceStepHook(FailTheRename);
  const bool exported = CQorFile::ExportFile("cfg\\a.xml", (dir_ + "/out").c_str());
  Paths failed;
  CQorFile::ExportDirFiles(failed, "cfg", (dir_ + "/out").c_str(), "*.*", true);
  qor_platform::SetReplaceStepHook(nullptr);
  EXPECT_FALSE(exported);
  EXPECT_EQ(Read("out/a.xml"), "older");
  EXPECT_FALSE(Exists("out/a.xml.tmp"));
  // A failed export is listed by the store file's full path, where a failed import is listed by
  // its disk path.
  EXPECT_EQ(failed, Full({"cfg\\a.xml"}));
  EXPECT_FALSE(Exists("out/cfg/a.xml"));
  EXPECT_FALSE(Exists("out/cfg/a.xml.tmp"));
}

// A store name never leads out of the disk folder it is exported to.
TEST_F(TransferTest, ExportsRefuseNamesThatLeaveTheDiskFolder) {
  // The store takes ".." as an ordinary part of a name. Joined to out/a/b on disk, this one would
  // climb from cfg to b and then to a, ending as out/a/escape.txt. The checks at the end also
  // cover the folders above and below that.
  MakeFile("cfg\\..\\..\\escape.txt", "E");
  MakeFile("cfg\\ok.txt", "K");
  MakeFile("cfg\\..", "D");
  MakeFile("c:evil", "C");
  FileMessages::Get().Clear();
  EXPECT_FALSE(CQorFile::ExportFile("cfg\\..", (dir_ + "/out").c_str()));
  EXPECT_FALSE(CQorFile::ExportFile("c:evil", (dir_ + "/out").c_str()));
  // The drive letter comes back in upper case: "c:evil" is reported as "C:evil".
  EXPECT_EQ(FileMessages::Get().Lines(),
            (Paths{Error("导出文件\"cfg\\..\"失败;"), Error("导出文件\"C:evil\"失败;")}));

  Paths failed;
  CQorFile::ExportDirFiles(failed, "cfg", (dir_ + "/out/a/b").c_str(), "*.*", true);
  // Refused names go into the failed list and do not stop the rest: ok.txt is still exported.
  EXPECT_EQ(failed, Full({"cfg\\..", "cfg\\..\\..\\escape.txt"}));
  EXPECT_EQ(Read("out/a/b/cfg/ok.txt"), "K");
  EXPECT_FALSE(Exists("out/a/escape.txt"));
  EXPECT_FALSE(Exists("out/escape.txt"));
  EXPECT_FALSE(Exists("out/a/b/escape.txt"));
}

TEST_F(TransferTest, ExportDirFilesKeepsTheStoreFoldersOwnName) {
  MakeFile("cfg\\a.xml", "A");
  MakeFile("cfg\\b.txt", "B");
  MakeFile("cfg\\sub\\c.xml", "C");
  Paths failed{"kept"};
  // The trailing backslash does not change the result: the files still land in a folder named cfg
  // below out.
  CQorFile::ExportDirFiles(failed, "cfg\\", (dir_ + "/out").c_str(), "*.xml/*.txt", true);
  EXPECT_EQ(failed, Paths{"kept"});
  EXPECT_EQ(Read("out/cfg/a.xml"), "A");
  EXPECT_EQ(Read("out/cfg/b.txt"), "B");
  EXPECT_EQ(Read("out/cfg/sub/c.xml"), "C");
  CQorFile::ExportDirFiles(failed, "cfg", "rel", "*.xml", false);
  EXPECT_EQ(Read("rel/cfg/a.xml"), "A") << "relative: below the executable's folder";
  EXPECT_FALSE(Exists("rel/cfg/sub"));

  FileMessages::Get().Clear();
  CQorFile::ExportDirFiles(failed, nullptr, "out", "*.*", true);
  CQorFile::ExportDirFiles(failed, "cfg", "", "*.*", true);
  EXPECT_EQ(FileMessages::Get().Lines(), (Paths{Error("原文件目录非法;"), Error("目的文件目录非法;")}));
}

}  // namespace
