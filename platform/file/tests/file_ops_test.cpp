// Attributes, deleting, moving, copying, folders and temporary names by system name.
#include "platform/file/file_ops.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/file/dir_list.h"
#include "platform/file/file_error.h"
#include "platform/file/native_path.h"
#include "platform/testing/scratch_folder.h"

namespace {

// Takes the Linux path as it stands, so it checks names on disk without the conversion under test.
// access follows links: a dangling one counts as absent.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A missing file gives "" just as an empty one does.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileOps, GbkNamesAreUtf8OnDisk) {
  qor_test::ScratchFolder dir("qor_file");
  // "誠\报.txt": 誠 ends in the byte of "\", which must not split the name.
  std::string gbk = "\xD5\x5C\\\xB1\xA8.txt";
  std::string utf8_folder = dir / "\xE8\xAA\xA0";
  // The last byte, 5C, belongs to the character and is not a trailing separator; cutting it off
  // would make a folder of another name.
  ASSERT_TRUE(win::CreateDirectory(dir.path() + "\\\xD5\x5C"));
  EXPECT_TRUE(Exists(utf8_folder));
  win::File f;
  ASSERT_TRUE(f.Open(dir.path() + "\\" + gbk, win::GENERIC_WRITE, 0, win::CREATE_NEW));
  f.Close();
  EXPECT_TRUE(Exists(utf8_folder + "/\xE6\x8A\xA5.txt"));
  std::vector<qor_platform::DirEntry> entries;
  // The pattern is in capitals and the file's ending is not: matching ignores case.
  ASSERT_TRUE(qor_platform::ListDirectory(dir.path() + "/\xD5\x5C", "*.TXT", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "\xB1\xA8.txt");  // GBK again
  EXPECT_EQ(win::GetFileAttributes(dir.path() + "/" + gbk), win::FILE_ATTRIBUTE_NORMAL);
}

TEST(FileOps, AttributesAndSizes) {
  qor_test::ScratchFolder dir("qor_file");
  std::ofstream(dir / "f.txt") << "12345";
  std::ofstream(dir / ".hidden") << "";
  struct Case {
    std::string name;
    win::DWORD attributes;
  } cases[] = {
      {dir / "f.txt", win::FILE_ATTRIBUTE_NORMAL},
      {dir / ".hidden", win::FILE_ATTRIBUTE_HIDDEN},
      {dir.path(), win::FILE_ATTRIBUTE_DIRECTORY},
      {dir.path() + "\\", win::FILE_ATTRIBUTE_DIRECTORY},
      {dir / "missing", win::INVALID_FILE_ATTRIBUTES},
  };
  // The missing name stands last in the table because the check after the loop reads the error
  // that it leaves.
  for (const Case& c : cases) EXPECT_EQ(win::GetFileAttributes(c.name), c.attributes) << c.name;
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // Here the folder "none" is missing too, which gives a different error from a missing file in a
  // folder that exists.
  EXPECT_EQ(win::GetFileAttributes(dir / "none/x"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(win::SetFileAttributes(dir / "f.txt", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(win::GetFileAttributes(dir / "f.txt"), win::FILE_ATTRIBUTE_READONLY);
  win::FileInfo info;
  ASSERT_TRUE(win::GetFileAttributesEx(dir / "f.txt", &info));
  EXPECT_EQ(info.size, 5u);
  EXPECT_NE(info.write, 0u);
  EXPECT_FALSE(win::DeleteFile(dir / "f.txt"));  // read-only, also for root
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  // Deleting obeys the attribute, so it has to be cleared first.
  ASSERT_TRUE(win::SetFileAttributes(dir / "f.txt", win::FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(win::DeleteFile(dir / "f.txt"));
  EXPECT_FALSE(win::DeleteFile(dir / "f.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // A folder is refused as access denied, not as a missing file.
  EXPECT_FALSE(win::DeleteFile(dir.path()));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

TEST(FileOps, PermissionBits) {
  qor_test::ScratchFolder dir("qor_file");
  std::ofstream(dir / "\xE6\x8A\xA5.sh") << "x";  // "报.sh"
  // 04711 shows that the set-user-ID bit is reported as well, and 0 that the query needs no right
  // to the file itself.
  for (mode_t mode : {0644, 0755, 0400, 04711, 0}) {
    ASSERT_EQ(chmod((dir / "\xE6\x8A\xA5.sh").c_str(), mode), 0);
    // Starts at 1, which is none of the modes, so an output left unwritten would show.
    uint32_t bits = 1;
    ASSERT_TRUE(qor_platform::GetFilePermissions(dir.path() + "\\\xB1\xA8.sh", &bits));
    EXPECT_EQ(bits, mode);
  }
  uint32_t bits = 1;
  ASSERT_TRUE(qor_platform::GetFilePermissions(dir.path(), &bits));
  EXPECT_EQ(bits, 0700u);  // the scratch folder is the owner's
  EXPECT_FALSE(qor_platform::GetFilePermissions(dir / "missing", &bits));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // A failed query leaves the output as it was, here the folder's 0700.
  EXPECT_EQ(bits, 0700u);
}

TEST(FileOps, TheLastWriteTimeAloneIsTheOneOfTheFullQuery) {
  qor_test::ScratchFolder dir("qor_file");
  std::ofstream(dir / "\xE6\x8A\xA5.qs") << "x";  // "报.qs"
  // utimensat takes the access time first and the write time second; they differ, so that a mix-up
  // of the two would show.
  const struct timespec times[2] = {{1700000000, 123456789}, {1700000001, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "\xE6\x8A\xA5.qs").c_str(), times, 0), 0);
  const std::string gbk = dir.path() + "\\\xB1\xA8.qs";
  win::FileInfo info;
  ASSERT_TRUE(win::GetFileAttributesEx(gbk, &info));
  win::FILETIME write = 0;
  ASSERT_TRUE(qor_platform::GetLastWriteTime(gbk, &write));
  EXPECT_EQ(write, info.write);
  // A FILETIME counts units of 100 ns, so the 987654321 ns part comes to 9876543 units.
  EXPECT_EQ(write, qor_platform::FileTimeFromUnix(1700000001, 987654321));
  EXPECT_FALSE(qor_platform::GetLastWriteTime(dir / "missing", &write));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST(FileOps, PathExistsFollowsLinks) {
  qor_test::ScratchFolder dir("qor_file");
  std::ofstream(dir / "\xE6\x8A\xA5.txt") << "x";  // "报.txt"
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(qor_platform::PathExists(dir.path() + "\\\xB1\xA8.txt"));
  EXPECT_TRUE(qor_platform::PathExists(dir.path() + "/"));
  // The link itself exists, but the look-up goes on to its target, which does not.
  EXPECT_FALSE(qor_platform::PathExists(dir / "dangling"));
  EXPECT_FALSE(qor_platform::PathExists(dir / "missing"));
  EXPECT_FALSE(qor_platform::PathExists(dir / "missing/deeper"));
  EXPECT_FALSE(qor_platform::PathExists(""));
}

TEST(FileOps, MovingReplacesOnlyWhenAsked) {
  qor_test::ScratchFolder dir("qor_file");
  std::string a = dir / "a", b = dir / "b";
  std::ofstream(a) << "A";
  std::ofstream(b) << "B";
  // Without the replace flag a taken name is refused, and both files stay for the next move.
  EXPECT_FALSE(win::MoveFile(a, b));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(win::MoveFileEx(a, b, win::MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Contents(b), "A");
  EXPECT_FALSE(Exists(a));
  // b still exists, so this also shows that a missing source is reported ahead of a taken target.
  EXPECT_FALSE(win::MoveFile(a, b));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(win::CreateDirectory(dir / "sub"));
  EXPECT_TRUE(win::MoveFile(b, dir / "sub\\b"));  // into a folder, either separator
  EXPECT_TRUE(win::MoveFile(dir / "sub", dir / "sub2"));  // folders move too
  EXPECT_EQ(Contents(dir / "sub2/b"), "A");
  std::ofstream(a) << "A";
  // The replace flag covers files only: a folder in the way still stops the move, and a stays for
  // the last check.
  EXPECT_FALSE(win::MoveFileEx(a, dir / "sub2", win::MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(win::MoveFile(a, a));  // onto itself
}

TEST(FileOps, CopyingAndFolders) {
  qor_test::ScratchFolder dir("qor_file");
  std::string a = dir / "a", b = dir / "b";
  std::ofstream(a) << "bytes";
  // With no write bits the file counts as read-only, which the copy below must take over.
  chmod(a.c_str(), 0444);
  // The last argument refuses an existing target: the first copy makes b, and the same call then
  // fails below.
  ASSERT_TRUE(win::CopyFile(a, b, true));
  EXPECT_EQ(Contents(b), "bytes");
  EXPECT_EQ(win::GetFileAttributes(b), win::FILE_ATTRIBUTE_READONLY);  // the attribute comes along
  EXPECT_FALSE(win::CopyFile(a, b, true));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  // Overwriting is allowed by this call, but b took the read-only attribute from a with the first
  // copy.
  EXPECT_FALSE(win::CopyFile(a, b, false));  // a read-only target is not overwritten
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::FileInfo ia, ib;
  ASSERT_TRUE(win::GetFileAttributesEx(a, &ia));
  ASSERT_TRUE(win::GetFileAttributesEx(b, &ib));
  // The copy keeps the source's write time instead of getting the time of copying.
  EXPECT_EQ(ia.write, ib.write);
  EXPECT_FALSE(win::CopyFile(dir.path(), dir / "c", false));

  EXPECT_FALSE(win::CreateDirectory(dir.path()));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  // One call makes one level: x is not there yet, so y has no parent.
  EXPECT_FALSE(win::CreateDirectory(dir / "x/y"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  // A separator at the end is accepted, and the folder is named plain "x".
  ASSERT_TRUE(win::CreateDirectory(dir / "x\\"));
  std::ofstream(dir / "x/f") << "";
  EXPECT_FALSE(win::RemoveDirectory(dir / "x"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DIR_NOT_EMPTY);
  // x/f is a file, which RemoveDirectory leaves alone; it is unlinked next so that x is empty and
  // can go.
  EXPECT_FALSE(win::RemoveDirectory(dir / "x/f"));
  ASSERT_EQ(unlink((dir / "x/f").c_str()), 0);
  EXPECT_TRUE(win::RemoveDirectory(dir / "x"));

  // The current folder belongs to the whole process, so it is put back at the end; later tests
  // would otherwise start in a scratch folder that is gone.
  std::string cwd = win::GetCurrentDirectory();
  ASSERT_TRUE(win::SetCurrentDirectory(dir.path()));
  char resolved[4096];
  // The system reports the current folder with links resolved, so the scratch path is resolved too
  // before they are compared.
  ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
  EXPECT_EQ(win::GetCurrentDirectory(), resolved);
  ASSERT_TRUE(win::SetCurrentDirectory(cwd));
}

TEST(FileOps, TemporaryNames) {
  qor_test::ScratchFolder dir("qor_file");
  std::string path = win::GetTempPath();
  EXPECT_EQ(path.back(), '/');
  std::string name;
  // Three letters of the prefix are used and the low 16 bits of the number: "qorx" becomes "qor"
  // and 0x1ABCD becomes 0xABCD.
  EXPECT_EQ(win::GetTempFileName(dir.path(), "qorx", 0x1ABCD, &name), 0xABCDu);
  EXPECT_EQ(name, dir / "qorABCD.TMP");
  EXPECT_FALSE(Exists(name));  // a given number only forms the name
  std::string first, second;
  // Number 0 asks for a free name to be chosen and its file made, so a second call with the same
  // prefix has to give another name.
  uint32_t n1 = win::GetTempFileName(dir.path() + "\\", "log", 0, &first);
  uint32_t n2 = win::GetTempFileName(dir.path(), "log", 0, &second);
  ASSERT_NE(n1, 0u);
  ASSERT_NE(n2, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(Exists(qor_platform::NativePath(first)));
  EXPECT_TRUE(Exists(second));
  // Owner-only from its creation, whatever the umask lets through.
  mode_t old_mask = umask(0);
  std::string third;
  ASSERT_NE(win::GetTempFileName(dir.path(), "log", 0, &third), 0u);
  umask(old_mask);
  uint32_t permissions = 0;
  ASSERT_TRUE(qor_platform::GetFilePermissions(third, &permissions));
  EXPECT_EQ(permissions, 0600u);
  // 0 is the failure result, so it can never be a number that was used.
  EXPECT_EQ(win::GetTempFileName(dir / "missing", "x", 0, &name), 0u);
}

}  // namespace
