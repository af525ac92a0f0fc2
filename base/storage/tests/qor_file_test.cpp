// The file object over the store: names, opening modes, reading, writing and
// seeking, the name accessors, static operations by name, text mode, and the
// messages of each failure.
#include "base/storage/qor_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/storage/qor_file_system_internal.h"
#include "base/storage/stdio_qor_file.h"
#include "base/storage/store_name_internal.h"
#include "base/storage/tests/store_fixture.h"
#include "platform/text/dbcs.h"

namespace {

using qor_base::CQorFile;
using qor_base::CStdioQorFile;

// Leaves out modeNoTruncate, so an open with these modes starts from an empty file even when the
// name is already in use.
constexpr unsigned kCreateRW = CQorFile::modeCreate | CQorFile::modeReadWrite;

using QorFileTest = StoreTest;

// "/tmp/x/" as the file layer writes full paths: "\tmp\x\".
std::string Backslashed(std::string s) {
  // Going byte by byte is sound for GBK text, because the value of "/" is never the second byte of
  // a GBK character. The value of "\" can be one, which is why only this direction of the
  // replacement is so simple.
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The file closes when f goes out of scope, which the callers rely on: a file still open for
// writing cannot be opened for reading. A failed ASSERT leaves only this helper, so the calling
// test runs on.
void MakeFile(const std::string& path, const std::string& bytes) {
  CQorFile f;
  ASSERT_TRUE(f.Open(path.c_str(), kCreateRW)) << path;
  f.Write(bytes.data(), bytes.size());
}

// Gives a marker text instead of failing, so a test can also use it to check that a name cannot be
// opened.
std::string ReadFile(const std::string& path) {
  CQorFile f;
  if (!f.Open(path.c_str(), CQorFile::modeRead)) return "<cannot open>";
  std::string out(f.GetLength(), '\0');
  // Cut to the count that was read, so a short read shows as a shorter string and not as trailing
  // NUL bytes.
  out.resize(f.Read(&out[0], out.size()));
  return out;
}

TEST_F(QorFileTest, PathsBecomeStoreNamesAndFullPaths) {
  const std::string exe = Backslashed(exe_);  // "\tmp\qor_QorFileTest_XXXXXX\"
  // The executable's folder is recognised only in its exact case. With the upper-case form the
  // prefix is not cut off, and the name keeps the whole path without its first separator.
  std::string upper = exe_;
  qor_platform::GbkMakeUpper(upper);
  struct Case {
    std::string path, name, full;
  } cases[] = {
      {"./cfg/user/a.xml", "cfg\\user\\a.xml", exe + "cfg\\user\\a.xml"},
      {"cfg\\user\\a.xml", "cfg\\user\\a.xml", exe + "cfg\\user\\a.xml"},
      {"\\cfg\\user\\a.xml", "cfg\\user\\a.xml", "\\cfg\\user\\a.xml"},
      {"c:/x/y.xml", "C:\\x\\y.xml", "C:\\x\\y.xml"},
      {"ab:/x", "AB:\\x", "AB:\\x"},
      {exe_ + "cfg\\a.xml", "cfg\\a.xml", exe + "cfg\\a.xml"},
      {exe_ + "cfg/a.xml", "cfg\\a.xml", exe + "cfg\\a.xml"},
      {exe + "cfg\\a.xml", "cfg\\a.xml", exe + "cfg\\a.xml"},
      {upper + "cfg/a.xml", Backslashed(upper).substr(1) + "cfg\\a.xml",
       Backslashed(upper) + "cfg\\a.xml"},
      {"/etc/x.xml", "etc\\x.xml", "\\etc\\x.xml"},
      {"\xd5\\/b.txt", "\xd5\\\\b.txt", exe + "\xd5\\\\b.txt"},
  };
  for (const Case& c : cases) {
    qor_base::StoreName n;
    ASSERT_TRUE(qor_base::MakeStoreName(c.path.c_str(), &n)) << c.path;
    EXPECT_EQ(n.name, c.name) << c.path;
    EXPECT_EQ(n.full_path, c.full) << c.path;
  }
  // A file needs a name that is not empty once the executable's folder is cut off. A folder may
  // come out empty, and then it means the top of the store.
  qor_base::StoreName n;
  EXPECT_FALSE(qor_base::MakeStoreName(nullptr, &n));
  EXPECT_FALSE(qor_base::MakeStoreName("", &n));
  EXPECT_FALSE(qor_base::MakeStoreName(exe_.c_str(), &n)) << "the folder itself is no file";
  ASSERT_TRUE(qor_base::MakeStoreFolder("", &n));
  EXPECT_EQ(n.name, "");
  ASSERT_TRUE(qor_base::MakeStoreFolder("cfg", &n));
  // A folder name other than the top gets a closing separator even when the caller gives none.
  EXPECT_EQ(n.name, "cfg\\");
  ASSERT_TRUE(qor_base::MakeStoreFolder(exe_.c_str(), &n));
  EXPECT_EQ(n.name, "") << "the executable's folder is the top of the store";

  // One file under three of its names.
  MakeFile("./cfg/user/a.xml", "abc");
  EXPECT_EQ(ReadFile("\\cfg\\user\\a.xml"), "abc");
  EXPECT_EQ(ReadFile(exe_ + "cfg/user/a.xml"), "abc");
  EXPECT_EQ(ReadFile("cfg\\user\\A.xml"), "<cannot open>") << "names are case-sensitive";
}

TEST_F(QorFileTest, OpenModes) {
  CQorFile f;
  EXPECT_FALSE(f.Open("never.txt", CQorFile::modeRead));
  // This message quotes the name as the caller gave it, while a failed write quotes the full path.
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件\"never.txt\"打开失败, 原因：无法打开文件;")));
  EXPECT_FALSE(f.Open(nullptr, CQorFile::modeRead));
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件打开失败, 原因：非法文件名;")));
  // Drops the two errors above, so that the check for an empty log covers the next two calls
  // alone.
  FileMessages::Get().Clear();
  EXPECT_FALSE(f.Open("t.txt", CQorFile::modeCreate | CQorFile::typeText | 1));
  EXPECT_FALSE(f.Open("t.txt", CQorFile::modeCreate | 3));
  EXPECT_TRUE(FileMessages::Get().Lines().empty()) << "refused modes say nothing";

  ASSERT_TRUE(f.Open("new.txt", CQorFile::modeCreate | CQorFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u);
  f.Write("0123456789", 10);
  f.Close();
  // Closing forgets the name as well as the file.
  EXPECT_EQ(f.GetFileName(), "");
  // modeNoTruncate makes modeCreate open the ten bytes already there. The later open of the same
  // name without it brings the length down to 0.
  ASSERT_TRUE(f.Open("new.txt", CQorFile::modeCreate | CQorFile::modeNoTruncate | 2));
  EXPECT_EQ(f.GetLength(), 10u) << "kept";
  // f still holds new.txt for writing here, so a second object is refused even for reading.
  EXPECT_FALSE(CQorFile().Open("new.txt", CQorFile::modeRead)) << "one writer excludes readers";
  // An open object that opens another file closes the first.
  ASSERT_TRUE(f.Open("other.txt", kCreateRW));
  // This read can succeed only because opening other.txt has released the hold on new.txt.
  EXPECT_EQ(ReadFile("new.txt"), "0123456789");
  ASSERT_TRUE(f.Open("new.txt", CQorFile::modeCreate | CQorFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u) << "replaced";

  // The open file goes over with its name, and the source is left like a closed object.
  CQorFile moved(std::move(f));
  EXPECT_EQ(f.GetFileName(), "");
  EXPECT_EQ(moved.GetFileName(), "new.txt");
  moved.Write("x", 1);
  // Assigning an empty object must close the file that moved held. Otherwise it would still count
  // as a writer and the read below would give "<cannot open>".
  moved = CQorFile();
  EXPECT_EQ(ReadFile("new.txt"), "x") << "the move target closed it";
}

TEST_F(QorFileTest, ReadStopsAtTheEnd) {
  MakeFile("ten.bin", "0123456789");
  CQorFile f;
  ASSERT_TRUE(f.Open("ten.bin", CQorFile::modeRead));
  char buffer[100];
  // A read is limited to what is left: 100 bytes asked for at position 0 of 10 give 10, and the
  // next call gives 0. Reaching the end is no error, and the position stays at 10.
  EXPECT_EQ(f.Read(buffer, 100), 10u);
  EXPECT_EQ(f.Read(buffer, 100), 0u);
  EXPECT_EQ(f.Read(buffer, 0), 0u);
  EXPECT_EQ(f.GetPosition(), 10u);
  // The file was opened for reading only, so nothing is written. The failure leaves an error and
  // also a warning with the two byte counts, 1 wanted and 0 written.
  f.Write("x", 1);
  EXPECT_TRUE(FileMessages::Get().Has(Error("数据写入文件\"" + Backslashed(exe_) + "ten.bin\"失败;")));
  EXPECT_TRUE(FileMessages::Get().Has(Warning("数据写入文件\"" + Backslashed(exe_) +
                                              "ten.bin\"警告, 原因：应写入 1 字节, 实写入 0 字节;")));
}

TEST_F(QorFileTest, SeekMovesWithinAndGrowsTheFile) {
  MakeFile("ten.bin", "0123456789");
  CQorFile f;
  ASSERT_TRUE(f.Open("ten.bin", CQorFile::modeReadWrite));
  const std::string tabs = "\t\t\t\t\t";
  // Origin 0 counts from the beginning, 1 from the current position and 2 from the end. All rows
  // use one open file, so each starts where the row before left the position: 4, then 4 + 3 = 7,
  // then 10 - 2 = 8. Refused rows return 0 and stay at 8, until the last goes back by 8. A result
  // of 0 can therefore mean either a refusal or the beginning. The INT64_MIN row has an offset
  // whose absolute value does not fit in int64_t.
  struct Case {
    int64_t offset;
    int origin;
    uint64_t result, position;
    std::string message;
  } cases[] = {
      {4, 0, 4, 4, ""},
      {3, 1, 7, 7, ""},
      {-2, 2, 8, 8, ""},
      {-1, 0, 0, 8, "Seek函数偏移量不合法，lOff必须为正数"},
      {-9, 1, 0, 8,
       "Seek函数偏移量不合法，lOff为负数时，绝对值需不大于文件读写指针到文件" + tabs +
           "开头之间的字节数"},
      {-11, 2, 0, 8, "Seek函数偏移量不合法，绝对值不大于文件大小;"},
      {INT64_MIN, 1, 0, 8,
       "Seek函数偏移量不合法，lOff为负数时，绝对值需不大于文件读写指针到文件" + tabs +
           "开头之间的字节数"},
      {5, 3, 0, 8, ""},
      {-8, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Cleared for each row, because the whole list is compared: a refused offset must give exactly
    // one line, and the unknown origin 3 none.
    FileMessages::Get().Clear();
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.result) << c.offset << "," << c.origin;
    EXPECT_EQ(f.GetPosition(), c.position) << c.offset << "," << c.origin;
    std::vector<std::string> lines = FileMessages::Get().Lines();
    if (c.message.empty())
      EXPECT_TRUE(lines.empty()) << c.offset << "," << c.origin;
    else
      EXPECT_EQ(lines, std::vector<std::string>{Error(c.message)}) << c.offset << "," << c.origin;
  }
  // A position the file cannot grow to is refused where the file stands.
  struct Refused {
    int64_t offset;
    int origin;
  } const refused[] = {{INT64_MAX, 0}, {INT64_MAX, 1}, {INT64_MAX, 2}};
  // From position 3 in a file of 10 bytes, INT64_MAX added to the position or to the length goes
  // past the range of int64_t, while from the beginning it fits but is far too large. Each refusal
  // must leave both position and length alone.
  for (const Refused& r : refused) {
    ASSERT_EQ(f.Seek(3, 0), 3u);
    FileMessages::Get().Clear();
    EXPECT_EQ(f.Seek(r.offset, r.origin), 0u) << r.origin;
    EXPECT_EQ(f.GetPosition(), 3u) << r.origin;
    EXPECT_EQ(f.GetLength(), 10u) << r.origin;
    EXPECT_TRUE(FileMessages::Get().Has(Error("移动文件指针失败;"))) << r.origin;
  }
  // Seeking past the end grows the file at once, before any write: the length goes from 10 to 20,
  // and the ten new bytes read as zeros.
  EXPECT_EQ(f.Seek(20, 0), 20u);
  EXPECT_EQ(f.GetLength(), 20u);
  f.SeekToBegin();
  char bytes[32];
  ASSERT_EQ(f.Read(bytes, sizeof bytes), 20u);
  EXPECT_EQ(std::string(bytes, 20), std::string("0123456789") + std::string(10, '\0'));
  EXPECT_EQ(f.SeekToEnd(), 20u);
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);

  CQorFile reader;
  // Creates an empty file first, since opening with modeRead does not create one.
  ASSERT_TRUE(reader.Open("other", kCreateRW));
  reader.Close();
  ASSERT_TRUE(reader.Open("other", CQorFile::modeRead));
  reader.SetLength(3);
  EXPECT_TRUE(FileMessages::Get().Has(Error("设置文件\"" + Backslashed(exe_) + "other\"的大小失败;")));
  // A reader cannot grow the file, so it cannot seek past its end either.
  EXPECT_EQ(reader.Seek(4, 0), 0u);
  EXPECT_EQ(reader.GetPosition(), 0u);
  EXPECT_EQ(reader.GetLength(), 0u);
}

TEST_F(QorFileTest, TheClosedObjectFailsEveryOperationWithItsMessage) {
  CQorFile f;
  char b[4];
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(f.Read(b, 4), 0u);
  EXPECT_EQ(f.Seek(1, 0), 0u);
  // The list is compared in full, so order and number count. The first three calls log one line
  // each. Seek logs three: it asks for the length, finds position 1 past the 0 it gets, tries to
  // grow the file, and then reports that the move failed.
  EXPECT_EQ(
      FileMessages::Get().Lines(),
      (std::vector<std::string>{Error("获取文件\"\"指针位置失败;"), Error("获取文件\"\"的大小失败;"),
                                Error("读文件\"\"数据失败;"), Error("获取文件\"\"的大小失败;"),
                                Error("设置文件\"\"的大小失败;"), Error("移动文件指针失败;")}));
}

TEST_F(QorFileTest, NameAccessorsWorkOnThePathText) {
  // The name starts after the last separator and the title ends before the last dot of the name.
  // The dot in the folder "a.b" therefore does not shorten "file", "a.tar.gz" loses only ".gz",
  // and ".hidden" has an empty title.
  struct Case {
    const char* path;
    const char* name;
    const char* title;
  } cases[] = {{"C:\\a.b\\file", "file", "file"},
               {"C:\\d\\a.tar.gz", "a.tar.gz", "a.tar"},
               {"C:\\d\\.hidden", ".hidden", ""},
               {"C:\\\xd5\\.x", "\xd5\\.x", "\xd5\\"}};  // the trail byte "\" is no separator
  for (const Case& c : cases) {
    CQorFile f;
    ASSERT_TRUE(f.Open(c.path, kCreateRW)) << c.path;
    EXPECT_EQ(f.GetFileName(), c.name) << c.path;
    EXPECT_EQ(f.GetFileTitle(), c.title) << c.path;
  }
  CQorFile f;
  ASSERT_TRUE(f.Open("cfg/a.xml", kCreateRW));
  // The folder comes from the full path, not from the relative name passed to Open, and it ends
  // with a separator.
  EXPECT_EQ(f.GetFilePath(), Backslashed(exe_) + "cfg\\");
  EXPECT_EQ(f.GetFileTitle(), "a");
  CQorFile closed;
  EXPECT_EQ(closed.GetFileName(), "");
  EXPECT_EQ(closed.GetFileTitle(), "");
  EXPECT_EQ(closed.GetFilePath(), "");
}

TEST_F(QorFileTest, RenameRemoveAndStatusByName) {
  MakeFile("a.txt", "abc");
  CQorFileStatus status;
  ASSERT_TRUE(CQorFile::GetStatus("./a.txt", status));
  // The braces make a temporary of the wanted type, so the check does not bind a reference to the
  // field itself, and a type that would be narrowed does not compile.
  EXPECT_EQ(uint64_t{status.size}, 3u);
  EXPECT_GT(status.created, 1600000000u);
  // Both times may be equal, as the file was made and written just before.
  EXPECT_GE(status.modified, status.created);
  // The new name may lie in another folder, and nothing has to create "cfg" beforehand.
  EXPECT_TRUE(CQorFile::Rename("a.txt", "cfg/b.txt"));
  EXPECT_EQ(ReadFile("cfg\\b.txt"), "abc");
  EXPECT_TRUE(CQorFile::Remove("cfg\\b.txt"));
  EXPECT_EQ(ReadFile("cfg\\b.txt"), "<cannot open>");

  FileMessages::Get().Clear();
  EXPECT_FALSE(CQorFile::Rename(nullptr, "x"));
  EXPECT_FALSE(CQorFile::Rename("x", nullptr));
  EXPECT_FALSE(CQorFile::Rename("gone/x", "y"));
  EXPECT_FALSE(CQorFile::Remove(nullptr));
  EXPECT_FALSE(CQorFile::Remove("gone/x"));
  EXPECT_FALSE(CQorFile::GetStatus(nullptr, status));
  EXPECT_FALSE(CQorFile::GetStatus("gone/x", status));
  // A null name gives one line and stops there. A missing file gives two for Remove and GetStatus,
  // the failed lookup and then the operation's own error, and three for Rename, which looks up
  // both names. The messages keep the "/" of the caller's name.
  std::vector<std::string> expected{
      Error("重命名失败, 原因：非法原文件名;"),
      Error("重命名失败, 原因：非法新文件名;"),
      Error("获取数据失败;"),  // the new name is looked for first, and is free
      Error("获取数据失败;"),
      Error("原文件名\"gone/x\"重命名为新文件名\"y\"失败;"),
      Error("删除失败, 原因：非法文件名;"),
      Error("获取数据失败;"),
      Error("删除文件\"gone/x\"失败;"),
      Error("获取文件状态失败, 原因：非法文件名;"),
      Error("获取数据失败;"),
      Error("获取文件\"gone/x\"状态失败;")};
  EXPECT_EQ(FileMessages::Get().Lines(), expected);
}

TEST_F(QorFileTest, MessagesReachTheLogAsGbkBytes) {
  // The name is passed as GBK bytes, D5 C5 for the one character, and must come out unchanged
  // among the message's own text.
  EXPECT_FALSE(CQorFile::Remove("\xd5\xc5.txt"));  // 张.txt
  std::vector<std::string> raw = FileMessages::Get().Raw();
  ASSERT_EQ(raw.size(), 2u);
  // " 错误 - 删除文件"张.txt"失败;\r\n" in code page 936.
  const std::string gbk =
      " \xb4\xed\xce\xf3 - \xc9\xbe\xb3\xfd\xce\xc4\xbc\xfe\"\xd5\xc5.txt\"\xca\xa7\xb0\xdc;\r\n";
  // The first line is the failed lookup, so the second is the one checked. Its first 20 bytes are
  // left out of the comparison.
  EXPECT_EQ(raw[1].substr(20), gbk);
}

TEST_F(QorFileTest, TextModeWritesCarriageReturnsAndReadsLines) {
  {
    // The inner scope closes the file, so that ReadFile can open it afterwards.
    CStdioQorFile f;
    ASSERT_TRUE(f.Open("t.txt", CQorFile::modeCreate | CQorFile::modeWrite));
    // Each line feed gets a carriage return in front, whatever stands before it: "a\nb" becomes
    // "a\r\nb", and "\r\n" below becomes "\r\r\n". The null string adds nothing.
    f.WriteString("a\nb");
    f.WriteString(nullptr);
    f.WriteString("\r\n");
  }
  EXPECT_EQ(ReadFile("t.txt"), "a\r\nb\r\r\n") << "a carriage return before a line feed doubles";

  // Reading takes off the line feed and one carriage return directly before it. A carriage return
  // elsewhere stays, as in "x\ry", or in "end\r" where no line feed follows. A closing line end
  // starts no further empty line. With 4095 letters the "\r" is byte 4096 and the "\n" is byte
  // 4097, so the pair lies across that boundary and must still be removed whole.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab\r\ncd", {"ab", "cd"}},
      {"ab\r\n", {"ab"}},
      {"x\ry\n\n\nend\r\n", {"x\ry", "", "", "end"}},
      {std::string(10000, 'L') + "\ntail", {std::string(10000, 'L'), "tail"}},
      {std::string(4095, 'a') + "\r\nz", {std::string(4095, 'a'), "z"}},
      {std::string(4096, 'b') + "\n", {std::string(4096, 'b')}},
      {"", {}},
      {"end\r", {"end\r"}},
  };
  for (const Case& c : cases) {
    MakeFile("lines.txt", c.bytes);
    CStdioQorFile f;
    ASSERT_TRUE(f.Open("lines.txt", CQorFile::modeRead));
    std::vector<std::string> lines;
    // Starts with old text to show that the failing last call empties the string, even when the
    // file has no line at all.
    std::string line = "stale";
    while (f.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(lines, c.lines) << c.bytes.substr(0, 20);
  }

  MakeFile("lines.txt", "ab\ncdefgh\nlast");
  CStdioQorFile f;
  ASSERT_TRUE(f.Open("lines.txt", CQorFile::modeRead | CQorFile::typeText));
  // Room for four characters and the terminator. Unlike the string form, this form keeps the line
  // feed. When "cdefgh" is cut to "cdef", the rest of that line is dropped, so the next call
  // returns "last" and not "gh".
  char buffer[5];
  EXPECT_STREQ(f.ReadString(buffer, 5), "ab\n");
  EXPECT_STREQ(f.ReadString(buffer, 5), "cdef") << "cut to size - 1";
  EXPECT_STREQ(f.ReadString(buffer, 5), "last") << "the last line has no line feed";
  EXPECT_EQ(f.ReadString(buffer, 5), nullptr);
}

TEST_F(QorFileTest, TextAndBinaryModesRefuseEachOthersOperations) {
  MakeFile("m.bin", "mm");
  CStdioQorFile text;
  // The two type flags exclude each other. With neither, as in the next open, the object works in
  // text mode.
  EXPECT_FALSE(text.Open("m.bin", CQorFile::typeText | CQorFile::typeBinary));
  ASSERT_TRUE(text.Open("m.bin", CQorFile::modeReadWrite));
  char b[2];
  FileMessages::Get().Clear();
  EXPECT_EQ(text.Read(b, 2), 0u);
  text.Write("x", 1);
  // Has to come before the second open, since a file open for writing shuts out other objects.
  text.Close();
  CStdioQorFile binary;
  ASSERT_TRUE(binary.Open("m.bin", CQorFile::modeReadWrite | CQorFile::typeBinary));
  std::string line;
  binary.WriteString("y");
  EXPECT_FALSE(binary.ReadString(line));
  EXPECT_EQ(binary.ReadString(b, 2), nullptr);
  EXPECT_EQ(binary.Read(b, 2), 2u);
  // The five lines belong to the five refused calls in order: Read and Write on the text object,
  // then WriteString and both forms of ReadString on the binary one. The binary Read that succeeds
  // adds none.
  EXPECT_EQ(FileMessages::Get().Lines(),
            (std::vector<std::string>{Error("读取二进制数据失败, 原因：读取模式错误;"),
                                      Error("写入二进制数据失败, 原因：写入模式错误;"),
                                      Error("写入文本数据失败, 原因：写入模式错误;"),
                                      Error("读取文本数据失败, 原因：读取模式错误;"),
                                      Error("读取文本数据失败, 原因：读取模式错误;")}));
  EXPECT_FALSE(CStdioQorFile().Open(nullptr, 0));
}

// A store that cannot be made fails the operations, says why, and is tried
// again on the next one.
TEST_F(QorFileTest, AStoreThatCannotBeMadeFailsTheOperations) {
  // A plain file takes the name that the database's folder needs, so the folder cannot be made and
  // the database cannot be opened.
  Write("QorFile", "a file where the database's folder should be");
  CQorFile f;
  EXPECT_FALSE(f.Open("a.txt", kCreateRW));
  const std::string folder = exe_ + "QorFile\\";
  // One failed Open reports at three levels: the database, the file system over it and the file
  // asked for.
  EXPECT_TRUE(FileMessages::Get().Has(Error("数据库\"" + folder + "\"打开失败;")));
  EXPECT_TRUE(FileMessages::Get().Has(Error("QorFileSystem Init Error: Open QorFileSystem fail!")));
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件\"a.txt\"打开失败, 原因：无法打开文件;")));
  std::vector<std::string> out;
  CQorFile::GetDirFiles(out, "", "*.*", true);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(CQorFile::Remove("a.txt"));

  // With the obstacle gone the same object can open the file, because the earlier failure is not
  // remembered.
  Remove(Path("QorFile"));
  ASSERT_TRUE(f.Open("a.txt", kCreateRW)) << "made on the next operation";
  f.Write("ok", 2);
}

TEST_F(QorFileTest, AStoreWithoutTheExecutablesFolderIsNotMade) {
  // Points the executable's folder at one that does not exist, so neither the store nor a full
  // path can be built.
  setenv("QOR_EXE_DIR", (exe_ + "missing/").c_str(), 1);
  FileMessages::Get().Clear();
  EXPECT_EQ(qor_base::CQorFileSystem::Instance(), nullptr);
  EXPECT_EQ(FileMessages::Get().Lines(),
            (std::vector<std::string>{Error("获取进程目录失败;"),
                                      Error("QorFileSystem Init Error: GetExeDir fail!")}));
  EXPECT_FALSE(CQorFile().Open("a.txt", kCreateRW));
  // The name itself is fine, but making a store name needs the executable's folder. Open therefore
  // fails at that step and reports an illegal file name, not a file that cannot be opened.
  EXPECT_TRUE(FileMessages::Get().Has(Error("文件打开失败, 原因：非法文件名;")));
}

}  // namespace
