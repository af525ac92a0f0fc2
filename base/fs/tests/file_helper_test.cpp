/*
 * Runs the file helpers on real files in a scratch folder and checks results, output values and
 * file contents. Sharing is tested from child processes, because what matters is how others see a
 * held file: SeenFromAnotherProcess makes three attempts and returns one letter for each. Handles
 * given out by the helpers belong to the test, which closes them before it looks at the released
 * state. Output variables often start with an odd value, so that a failure which leaves them alone
 * can be told from one that writes them.
 */
#include "base/fs/file_helper.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "base/fs/dir_helper.h"
#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/testing/scratch_test.h"

using qor_base::DirHelper;
using qor_base::FileHelper;

namespace {

using FileHelperTest = qor_test::ScratchTest;

TEST_F(FileHelperTest, CreatesFoldersOnTheWayToAFile) {
  std::string file = dir_ + "\\x\\y\\z.txt";
  // With create false only the folders x and y are made, as the two checks below confirm.
  EXPECT_TRUE(FileHelper::CreateDirFile(file.c_str(), false));
  EXPECT_TRUE(DirHelper::IsDirValid(Path("x/y").c_str()));
  EXPECT_FALSE(FileHelper::IsFileExist(file.c_str()));
  Write("x/y/z.txt", "old");
  qor_base::FileHandle h = qor_base::kInvalidFile;
  EXPECT_TRUE(FileHelper::CreateDirFile(file.c_str(), true, &h));
  ASSERT_NE(h, qor_base::kInvalidFile);
  EXPECT_TRUE(FileHelper::WriteFileUtil(h, "new", false));
  close(h);
  EXPECT_EQ(Read("x/y/z.txt"), "new");

  uint64_t size = 0;
  h = qor_base::kInvalidFile;
  EXPECT_TRUE(FileHelper::OpenFile(file.c_str(), &size, &h));
  // The three bytes of "new"; the two appended next make "newer".
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(FileHelper::WriteFileUtil(h, "er", true));
  close(h);
  EXPECT_EQ(Read("x/y/z.txt"), "newer");
  // OpenFile does not create: a missing file is a failure.
  EXPECT_FALSE(FileHelper::OpenFile(Path("none").c_str()));
}

// The exit code of `probe` run in a child process.
int InAnotherProcess(const std::function<int()>& probe) {
  // The child gets a copy of the parent's memory, so the probe can use the captured name but can
  // answer only through its exit code.
  pid_t pid = fork();
  // _exit skips the exit handlers and the flushing of output buffers copied from the parent, which
  // would otherwise run twice.
  if (pid == 0) _exit(probe());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which matches none of the letters expected.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How another process finds the file: 'x' when an open that shares nothing is
// refused as held, 'o' when it opens; 'r' when reading with read and write
// shared opens; 'd' when the file may not be deleted as held.
std::string SeenFromAnotherProcess(const std::string& name) {
  std::string seen;
  // Each attempt has its own child, so a file opened by one is closed again before the next
  // begins.
  for (char what : {'x', 'r', 'd'}) {
    int code = InAnotherProcess([&] {
      win::File f;
      switch (what) {
        case 'x':
          if (f.Open(name, win::GENERIC_READ, 0, win::OPEN_EXISTING)) return 'o';
          // Another error gives '?', so a failure for the wrong reason does not pass as held.
          return win::GetLastError() == win::ERROR_SHARING_VIOLATION ? 'x' : '?';
        case 'r':
          return f.Open(name, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                        win::OPEN_EXISTING)
                     ? 'r'
                     : '-';
        default: {
          // Moved aside and back, so that the file is still there afterwards.
          if (win::MoveFile(name, name + ".aside"))
            return win::MoveFile(name + ".aside", name) ? '-' : '?';
          // Moving a file away needs the same sharing as deleting it, so a refusal here means that
          // deletion is not shared.
          return win::GetLastError() == win::ERROR_SHARING_VIOLATION ? 'd' : '?';
        }
      }
    });
    seen += static_cast<char>(code);
  }
  return seen;
}

TEST_F(FileHelperTest, HandlesHandedOutHoldTheFileForOtherProcesses) {
  std::string file = Path("held/h.txt");
  qor_base::FileHandle h = qor_base::kInvalidFile;
  ASSERT_TRUE(FileHelper::CreateDirFile(file.c_str(), true, &h));
  // Held for reading and writing, shared for reading and writing only.
  EXPECT_EQ(SeenFromAnotherProcess(file), "xrd");
  close(h);
  // Once closed, the unshared open succeeds and the file can be moved away and back.
  EXPECT_EQ(SeenFromAnotherProcess(file), "or-");

  // Starts at 1 so that the 0 expected below must have been written by OpenFile.
  uint64_t size = 1;
  h = qor_base::kInvalidFile;
  ASSERT_TRUE(FileHelper::OpenFile(file.c_str(), &size, &h));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(SeenFromAnotherProcess(file), "xrd");
  close(h);
  EXPECT_EQ(SeenFromAnotherProcess(file), "or-");

  // Without an out handle nothing stays held.
  ASSERT_TRUE(FileHelper::CreateDirFile(file.c_str(), true));
  ASSERT_TRUE(FileHelper::OpenFile(file.c_str()));
  EXPECT_EQ(SeenFromAnotherProcess(file), "or-");
}

TEST_F(FileHelperTest, AFileHeldWithoutSharingWritesIsNotOpenedOrTruncated) {
  Write("busy.txt", "kept");
  win::File holder;
  // Shares reading only, so the helpers, which also ask for writing, come into conflict with it
  // even within the same process.
  ASSERT_TRUE(holder.Open(Path("busy.txt"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  qor_base::FileHandle h = qor_base::kInvalidFile;
  // The refusal has to come before the truncation; otherwise the content checked below would be
  // gone although the call failed.
  EXPECT_FALSE(FileHelper::CreateDirFile(Path("busy.txt").c_str(), true, &h));
  EXPECT_FALSE(FileHelper::OpenFile(Path("busy.txt").c_str(), nullptr, &h));
  // A failed call leaves the caller's handle as it was.
  EXPECT_EQ(h, qor_base::kInvalidFile);
  EXPECT_EQ(Read("busy.txt"), "kept");
  holder.Close();
  // The same call succeeds once the holder is closed, so the sharing was what stopped it.
  EXPECT_TRUE(FileHelper::OpenFile(Path("busy.txt").c_str(), nullptr, &h));
  close(h);
}

TEST_F(FileHelperTest, CopiesMovesAndDeletes) {
  Write("a.txt", "abc");
  // The folder sub does not exist yet; the copy creates it on the way.
  EXPECT_TRUE(FileHelper::CopyAFile(Path("a.txt").c_str(), (dir_ + "\\sub\\b.txt").c_str(), false));
  EXPECT_EQ(Read("sub/b.txt"), "abc");
  EXPECT_FALSE(FileHelper::CopyAFile(Path("a.txt").c_str(), Path("sub/b.txt").c_str(), true));
  EXPECT_FALSE(FileHelper::CopyAFile(Path("sub").c_str(), Path("c.txt").c_str(), false));
  EXPECT_FALSE(FileHelper::CopyAFile(Path("a.txt").c_str(), "sub\\x.txt", false))
      << "a relative target folder cannot be created";

  Write("c.txt", "ccc");
  // The refused move leaves c.txt in place, which the next line needs in order to move it over
  // a.txt.
  EXPECT_FALSE(FileHelper::MoveAFile(Path("c.txt").c_str(), Path("a.txt").c_str(), true));
  EXPECT_TRUE(FileHelper::MoveAFile(Path("c.txt").c_str(), Path("a.txt").c_str(), false));
  EXPECT_EQ(Read("a.txt"), "ccc");
  EXPECT_FALSE(FileHelper::IsFileExist(Path("c.txt").c_str()));

  // A folder is not deleted as a file, and a missing file is a failure too.
  EXPECT_FALSE(FileHelper::DeleteAFile(Path("sub").c_str()));
  EXPECT_FALSE(FileHelper::DeleteAFile(Path("none").c_str()));
  EXPECT_TRUE(FileHelper::DeleteAFile(Path("a.txt").c_str()));

  // Still 77 after the failed call: the size is set only on success.
  uint64_t size = 77;
  EXPECT_FALSE(FileHelper::GetAFileSize(Path("sub").c_str(), size));
  EXPECT_EQ(size, 77u);
  EXPECT_TRUE(FileHelper::GetAFileSize(Path("sub/b.txt").c_str(), size));
  EXPECT_EQ(size, 3u);
}

TEST_F(FileHelperTest, ListsFilesByTheFilterExtension) {
  Write("a.txt", "");
  // The upper-case extension shows that matching respects case: "*.txt" neither lists nor deletes
  // this file.
  Write("b.TXT", "");
  Write("c", "");
  DirHelper::CreateDir(Path("sub").c_str());
  Write("sub/d.txt", "");
  // Only the filter's extension counts: "abc.txt" selects a.txt just as "*.txt" does. "*.*" takes
  // every file, even c without an extension, while "txt" has no dot and selects nothing.
  struct { const char* filter; bool recurse; std::vector<std::string> names; } cases[] = {
      {"*.txt", false, {"a.txt"}},
      {"abc.txt", false, {"a.txt"}},
      {"*.*", false, {"a.txt", "b.TXT", "c"}},
      {"txt", false, {}},
      {"*.txt", true, {"a.txt", "sub\\d.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> files;
    // The folder is given with a trailing "/", yet the expected names have a single "\" there: the
    // separator is dropped before the names are joined.
    FileHelper::GetDirFiles((dir_ + "/").c_str(), c.filter, c.recurse, files);
    std::vector<std::string> expected;
    for (const auto& n : c.names) expected.push_back(dir_ + "\\" + n);
    // Vectors compare in order, so the sequence of the listing is checked along with its contents.
    EXPECT_EQ(files, expected) << c.filter;
  }
  std::vector<std::string> selected;
  // Only the name after the last separator is looked for; the "\any" part plays no role.
  FileHelper::GetSelectedFiles(dir_.c_str(), "\\any\\d.txt", true, selected);
  EXPECT_EQ(selected, std::vector<std::string>{dir_ + "\\sub\\d.txt"});
  // Counts a.txt and sub\d.txt.
  EXPECT_EQ(FileHelper::DeleteFiles(dir_.c_str(), "*.txt", true), 2);
  EXPECT_TRUE(FileHelper::IsFileExist(Path("b.TXT").c_str()));
}

TEST_F(FileHelperTest, ListingsDoNotEnterLinksToFolders) {
  DirHelper::CreateDir(Path("tree/sub").c_str());
  DirHelper::CreateDir(Path("outside").c_str());
  Write("tree/sub/a.txt", "");
  Write("outside/far.txt", "");
  // Resolved from tree/sub, ".." is tree itself, so a search that entered it would meet a.txt
  // again and again.
  ASSERT_EQ(symlink("..", Path("tree/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/away").c_str()), 0);
  const std::string tree = Path("tree");
  std::vector<std::string> files;
  FileHelper::GetDirFiles(tree.c_str(), "*.txt", true, files);
  EXPECT_EQ(files, std::vector<std::string>{tree + "\\sub\\a.txt"});
  std::vector<std::string> selected;
  // far.txt can be reached from tree only through the link away, so finding it would mean the link
  // was entered.
  FileHelper::GetSelectedFiles(tree.c_str(), "far.txt", true, selected);
  EXPECT_TRUE(selected.empty());
  // One deletion, of sub\a.txt, although the link leads to another .txt file.
  EXPECT_EQ(FileHelper::DeleteFiles(tree.c_str(), "*.txt", true), 1);
  EXPECT_TRUE(FileHelper::IsFileExist(Path("outside/far.txt").c_str()));
}

TEST_F(FileHelperTest, ComparesFiles) {
  Write("a", std::string(3000, 'x'));
  Write("b", std::string(3000, 'x'));
  // Has the same 3000 bytes in length and differs only in the last, so neither the sizes nor the
  // first part can settle it.
  Write("c", std::string(2999, 'x') + "y");
  Write("e1", "");
  Write("e2", "");
  EXPECT_EQ(FileHelper::CompareFile(Path("a").c_str(), Path("b").c_str()), 0);
  EXPECT_EQ(FileHelper::CompareFile(Path("a").c_str(), Path("c").c_str()), 1);
  EXPECT_EQ(FileHelper::CompareFile(Path("e1").c_str(), Path("e2").c_str()), 0);
  // Files that cannot be read count as different, even when both are missing.
  EXPECT_EQ(FileHelper::CompareFile(Path("m1").c_str(), Path("m2").c_str()), 1);
}

TEST_F(FileHelperTest, ReadsEveryByte) {
  // The literal is taken as a C string and ends at its first zero byte, so this starts as "first",
  // 5000 times "z" and five bytes more: 5010 in all. The insertion below adds a zero after "first"
  // and makes it 5011.
  std::string bytes = "first\0second" + std::string(5000, 'z') + std::string("\0tail", 5);
  bytes.insert(5, 1, '\0');
  Write("t", bytes);
  std::string text = "pre";
  // The result is the length of the whole text, including the "pre" already there: 3 + 5011 =
  // 5014.
  EXPECT_EQ(FileHelper::ReadTextFile(Path("t").c_str(), text), 3 + bytes.size());
  EXPECT_EQ(text, "pre" + bytes);
  // A missing file adds nothing, so the same length comes back.
  EXPECT_EQ(FileHelper::ReadTextFile(Path("missing").c_str(), text), 3 + bytes.size());

  unsigned char buf[8];
  memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(FileHelper::ReadFileToBytes(Path("t").c_str(), buf, 4), 4u);
  // Zero-filling stops at the given length; the byte after the four requested keeps its mark.
  EXPECT_EQ(buf[4], 0xAA);
  Write("short", "ab");
  EXPECT_EQ(FileHelper::ReadFileToBytes(Path("short").c_str(), buf, 8), 2u);
  // The read before left an "r" here, so the zero comes from the filling, not from the two bytes
  // of the file.
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(FileHelper::ReadFileToBytes(Path("missing").c_str(), buf, 8), 0u);
}

TEST_F(FileHelperTest, WritesReportWhatWasWritten) {
  std::string big(5000, 'q');
  EXPECT_TRUE(FileHelper::SaveNote(Path("note").c_str(), big));
  EXPECT_EQ(Read("note"), big);
  // Empty text removes the note instead of leaving an empty file, so a second call finds nothing
  // to remove and fails.
  EXPECT_TRUE(FileHelper::SaveNote(Path("note").c_str(), ""));
  EXPECT_FALSE(FileHelper::IsFileExist(Path("note").c_str()));
  EXPECT_FALSE(FileHelper::SaveNote(Path("note").c_str(), ""));

  // One byte above the limit: the old content is dropped and only the new text remains.
  Write("log", std::string(1025, 'a'));
  EXPECT_TRUE(FileHelper::WriteTextFile(Path("log").c_str(), "new", 1024));
  EXPECT_EQ(Read("log"), "new");
  // Exactly at the limit still appends: 1024 + 4 = 1028. The limit is tested against the old size,
  // so the result may exceed it.
  Write("log", std::string(1024, 'a'));
  EXPECT_TRUE(FileHelper::WriteTextFile(Path("log").c_str(), "more", 1024));
  EXPECT_EQ(Read("log").size(), 1028u);

  // ".tag" is added to the given path; a null path or an empty text is refused.
  EXPECT_TRUE(FileHelper::WriteToTag(Path("flag").c_str(), "t"));
  EXPECT_EQ(Read("flag.tag"), "t");
  EXPECT_FALSE(FileHelper::WriteToTag(nullptr, "t"));
  EXPECT_FALSE(FileHelper::WriteToTag(Path("flag").c_str(), ""));

  // A variable is needed because WriteFileUtil takes the handle by non-const reference.
  qor_base::FileHandle invalid = qor_base::kInvalidFile;
  EXPECT_FALSE(FileHelper::WriteFileUtil(invalid, "x", true));
  // A handle open for reading takes no byte: the write reports it.
  Write("ro", "");
  qor_base::FileHandle ro = open(Path("ro").c_str(), O_RDONLY);
  EXPECT_FALSE(FileHelper::WriteFileUtil(ro, "x", true));
  close(ro);
  // A full device takes no byte either.
  qor_base::FileHandle full = open("/dev/full", O_WRONLY);
  // Skipped where the device cannot be opened.
  if (full >= 0) {
    EXPECT_FALSE(FileHelper::WriteFileUtil(full, "x", false));
    close(full);
  }
}

TEST_F(FileHelperTest, NamesExtensionsAndTimes) {
  std::string out;
  EXPECT_TRUE(FileHelper::GetNameExt("C:\\dir\\file.tar.gz", true, out));
  EXPECT_EQ(out, "file.tar.gz");
  // Without the extension only the last part goes: ".gz" is cut and ".tar" stays.
  EXPECT_TRUE(FileHelper::GetNameExt("/dir/file.tar.gz", false, out));
  EXPECT_EQ(out, "file.tar");
  // A name of 256 characters is refused rather than shortened.
  EXPECT_FALSE(FileHelper::GetNameExt(("/d/" + std::string(256, 'n')).c_str(), true, out));
  // The dot belongs to the folder b.c, not to the file d; having no extension is a success with
  // empty output.
  EXPECT_TRUE(FileHelper::GetExt("a\\b.c\\d", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(FileHelper::GetExt("a/b.TXT", out));
  EXPECT_EQ(out, ".TXT");
  EXPECT_TRUE(FileHelper::GetExeName(out));
  // Tied to the name of the test program: renaming that target breaks this line.
  EXPECT_EQ(out, "base_fs_test");

  Write("t", "x");
  EXPECT_TRUE(FileHelper::SetFileTime(Path("t").c_str(), 1700000000));
  EXPECT_EQ(FileHelper::GetFileTime(Path("t").c_str()), 1700000000);
  // A folder's time is neither read nor set.
  EXPECT_EQ(FileHelper::GetFileTime(dir_.c_str()), 0);
  EXPECT_FALSE(FileHelper::SetFileTime(dir_.c_str(), 1));
  EXPECT_FALSE(FileHelper::SetFileTime(Path("none").c_str(), 1));
}

TEST_F(FileHelperTest, FindsLibrariesButNotInTheCurrentFolder) {
  std::string out;
  // Given without a suffix; the name found may carry a version after ".so", so only the part up to
  // there is checked.
  EXPECT_TRUE(FileHelper::FindLibraryPath("libz", out));
  EXPECT_NE(out.find("/libz.so"), std::string::npos);
  // A library planted in the current folder is not found there.
  Write("libqor_planted.so", "x");
  // The current folder belongs to the whole process, so it is saved here and restored at the end
  // for the tests that follow.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_FALSE(FileHelper::FindLibraryPath("libqor_planted", out));
  // The same file is found when its full path is given: what is left out is the search in the
  // current folder, not the file.
  EXPECT_TRUE(FileHelper::FindLibraryPath((dir_ + "/libqor_planted.so").c_str(), out));
  EXPECT_EQ(out, dir_ + "/libqor_planted.so");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FileHelperTest, ReadsTheFileVersionOfAnExecutable) {
  // A small image with the fixed version record after its key.
  std::string image = "MZ" + std::string(62, '\0');
  // Each letter becomes two bytes, low byte first, as in UTF-16: 15 letters make 30 bytes, and the
  // two zeros after the loop end the key. 64 + 30 + 2 = 96 is already a multiple of 4, so no
  // padding is added.
  for (char c : std::string("VS_VERSION_INFO")) image += std::string{c, '\0'};
  image += std::string(2, '\0');
  while (image.size() % 4) image += '\0';
  auto le32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  // The signature and structure version come first, then two words that each pack two numbers, the
  // upper half first: 1 and 2, then 3 and 4.
  image += le32(0xFEEF04BD) + le32(0x10000) + le32(1u << 16 | 2) + le32(3u << 16 | 4);
  Write("app.exe", image);
  unsigned long v[4] = {9, 9, 9, 9};
  // The four parts are joined in decimal: 1 * 1000000 + 2 * 10000 + 3 * 100 + 4 = 1020304.
  EXPECT_EQ(FileHelper::GetEXEVersion(Path("app.exe").c_str(), v), 1020304u);
  EXPECT_EQ(v[0], 1u);
  EXPECT_EQ(v[3], 4u);
  Write("plain", std::string(100, 'x'));
  unsigned long w[4] = {9, 9, 9, 9};
  EXPECT_EQ(FileHelper::GetEXEVersion(Path("plain").c_str(), w), 0u);
  // Without a version record the result is 0 and the array keeps what it held.
  EXPECT_EQ(w[0], 9u);
}

}  // namespace
