// Opening, reading, writing, seeking and truncating through win::File.
#include "platform/file/file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file/file_error.h"
#include "platform/file/read_whole_file.h"
#include "platform/testing/scratch_folder.h"

namespace {

// Reads in binary, byte for byte. A missing file gives "", the same as an empty one.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(File, ReadsWritesSeeksAndTruncates) {
  qor_test::ScratchFolder dir("qor_file");
  win::File f;
  ASSERT_TRUE(f.Open(dir / "a.bin", win::GENERIC_READ | win::GENERIC_WRITE, 0, win::CREATE_NEW));
  win::DWORD n = 0;
  ASSERT_TRUE(f.Write("hello world", 11, &n));
  EXPECT_EQ(n, 11u);
  uint64_t pos = 0;
  // Five back from the end of 11 bytes is 6, where "world" begins.
  ASSERT_TRUE(f.Seek(-5, win::FILE_END, &pos));
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  // Asks for 16 bytes with 5 left: a short read is a success, and n tells how much of buf counts.
  ASSERT_TRUE(f.Read(buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(f.Read(buf, sizeof buf, &n));
  EXPECT_EQ(n, 0u);  // at the end: success with nothing read
  // SetEnd cuts at the current position, so this seek decides the new length: 5 bytes, "hello".
  ASSERT_TRUE(f.Seek(5, win::FILE_BEGIN));
  ASSERT_TRUE(f.SetEnd());
  uint64_t size = 0;
  ASSERT_TRUE(f.GetSize(&size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(f.Seek(-1, win::FILE_BEGIN));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NEGATIVE_SEEK);
  f.Close();
  EXPECT_EQ(Contents(dir / "a.bin"), "hello");

  win::File r;
  ASSERT_TRUE(r.Open(dir / "a.bin", win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  EXPECT_FALSE(r.Write("x", 1, &n));  // opened for reading only
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  // Cutting needs write access just as writing does.
  EXPECT_FALSE(r.SetEnd());
}

// The steps share one file and run in order, each starting from what the one before left: the
// first CREATE_NEW makes the file that the second is refused for.
TEST(File, DispositionsAsCreateFileHasThem) {
  qor_test::ScratchFolder dir("qor_file");
  std::string name = dir / "d.txt";
  std::string missing_folder = dir / "none/d.txt";
  struct Step {
    const std::string* name;
    win::DWORD disposition;
    bool ok;
    win::DWORD error;
    // Null where no file exists to compare.
    const char* contents_after;  // after writing "new" (when opened)
  } steps[] = {
      {&name, win::OPEN_EXISTING, false, win::ERROR_FILE_NOT_FOUND, nullptr},
      {&name, win::TRUNCATE_EXISTING, false, win::ERROR_FILE_NOT_FOUND, nullptr},
      {&missing_folder, win::CREATE_ALWAYS, false, win::ERROR_PATH_NOT_FOUND, nullptr},
      {&name, win::CREATE_NEW, true, win::ERROR_SUCCESS, "new"},
      {&name, win::CREATE_NEW, false, win::ERROR_FILE_EXISTS, "new"},
      {&name, win::OPEN_ALWAYS, true, win::ERROR_ALREADY_EXISTS, "new"},  // overwrites in place
      {&name, win::CREATE_ALWAYS, true, win::ERROR_ALREADY_EXISTS, "new"},
      {&name, win::TRUNCATE_EXISTING, true, win::ERROR_SUCCESS, "new"},
      {&name, win::OPEN_EXISTING, true, win::ERROR_SUCCESS, "new"},
  };
  for (const Step& s : steps) {
    win::File f;
    EXPECT_EQ(f.Open(*s.name, win::GENERIC_WRITE, 0, s.disposition), s.ok) << s.disposition;
    // The last error is checked after a success too: OPEN_ALWAYS and CREATE_ALWAYS tell by
    // ERROR_ALREADY_EXISTS that the file was there, and the other opens leave ERROR_SUCCESS.
    EXPECT_EQ(win::GetLastError(), s.error) << s.disposition;
    if (f.IsOpen()) f.Write("new", 3, nullptr);
    f.Close();
    if (s.contents_after) {
      EXPECT_EQ(Contents(name), s.contents_after) << s.disposition;
    }
  }
  {
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the open. Nothing is written afterwards, so a cut by OPEN_ALWAYS would show, which "new"
    // over "new" in the table cannot tell.
    std::ofstream(name) << "longer text";
    win::File keep;
    ASSERT_TRUE(keep.Open(name, win::GENERIC_WRITE, 0, win::OPEN_ALWAYS));
  }
  EXPECT_EQ(Contents(name), "longer text");  // OPEN_ALWAYS keeps the bytes
}

TEST(File, ReadOnlyFilesAndFoldersAreRefusedEvenToRoot) {
  qor_test::ScratchFolder dir("qor_file");
  std::string name = dir / "ro.txt";
  std::ofstream(name) << "keep";
  chmod(name.c_str(), 0444);
  win::File f;
  EXPECT_FALSE(f.Open(name, win::GENERIC_WRITE, 0, win::OPEN_EXISTING));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  // Asks for reading only, but CREATE_ALWAYS would empty the file, so the read-only attribute
  // refuses it as well.
  EXPECT_FALSE(f.Open(name, win::GENERIC_READ, 0, win::CREATE_ALWAYS));
  EXPECT_EQ(Contents(name), "keep");
  EXPECT_TRUE(f.Open(name, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  f.Close();
  EXPECT_FALSE(f.Open(dir.path(), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::File created;
  // The attribute goes on the file as it is made and binds later opens, not the one that made it.
  ASSERT_TRUE(created.Open(dir / "made_ro", win::GENERIC_WRITE, 0, win::CREATE_NEW,
                           win::FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(created.Write("x", 1, nullptr));  // the new handle still writes
}

TEST(File, PipesDevicesAndSocketsAreRefusedWithoutWaiting) {
  // An open that waited for a pipe's writer would never return: the alarm
  // ends the test instead of leaving it hanging.
  alarm(120);
  qor_test::ScratchFolder dir("qor_file");
  const std::string fifo = dir / "pipe.po";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_name = dir / "sock";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array, and the name must fit with its closing zero, which the copy
  // below includes.
  ASSERT_LT(socket_name.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, socket_name.c_str(), socket_name.size() + 1);
  // bind makes the socket's name in the folder; nothing has to listen for the opens to meet it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  for (const std::string& name :
       {fifo, socket_name, std::string("/dev/null"), std::string("/dev/zero")}) {
    for (win::DWORD access :
         {win::GENERIC_READ, win::GENERIC_WRITE, win::GENERIC_READ | win::GENERIC_WRITE}) {
      // The two dispositions that may create are tried as well: a name held by something other
      // than a file must not be taken over.
      for (win::DWORD disposition : {win::OPEN_EXISTING, win::OPEN_ALWAYS, win::CREATE_ALWAYS}) {
        win::File f;
        // Cleared so that the error checked below comes from this open and not from the round
        // before.
        win::SetLastError(0);
        EXPECT_FALSE(f.OpenNative(name, access, win::FILE_SHARE_READ, disposition)) << name;
        EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED) << name;
      }
    }
    std::string bytes;
    // The refusal has to come from the open: /dev/zero has no end, and with no limit set the
    // reading would go on until memory ran out.
    EXPECT_FALSE(qor_platform::ReadWholeNativeFile(name, &bytes, qor_platform::kAnyFileSize)) << name;
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED) << name;
  }
  close(sock);
  // Without this the alarm would still go off and end the process during a later test.
  alarm(0);
}

TEST(File, LinksAreNotFollowedWhereTheOpenSaysSo) {
  qor_test::ScratchFolder dir("qor_file");
  std::ofstream(dir / "target.txt") << "keep";
  ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere.txt").c_str(), (dir / "dangling.txt").c_str()), 0);
  // The dangling link is there for the dispositions that create: followed, they would make
  // nowhere.txt.
  for (const char* link : {"link.txt", "dangling.txt"}) {
    for (win::DWORD disposition :
         {win::CREATE_ALWAYS, win::OPEN_ALWAYS, win::OPEN_EXISTING, win::CREATE_NEW}) {
      win::File f;
      EXPECT_FALSE(
          f.Open(dir / link, win::GENERIC_WRITE, 0, disposition, win::FILE_FLAG_OPEN_REPARSE_POINT))
          << link;
      // One error for all eight cases: the link is refused as such, whether its target exists or
      // not and whether or not the open would create.
      EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED) << link;
    }
  }
  EXPECT_EQ(Contents(dir / "target.txt"), "keep");
  EXPECT_FALSE(dir.Exists("nowhere.txt")) << "nothing is made through a link";
  // A plain file opens with the flag as without it; without it a link is followed.
  win::File plain;
  EXPECT_TRUE(plain.Open(dir / "target.txt", win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING,
                         win::FILE_FLAG_OPEN_REPARSE_POINT));
  win::File followed;
  EXPECT_TRUE(
      followed.Open(dir / "link.txt", win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
}

TEST(File, TimesRoundTrip) {
  qor_test::ScratchFolder dir("qor_file");
  win::File f;
  ASSERT_TRUE(f.Open(dir / "t", win::GENERIC_READ | win::GENERIC_WRITE, 0, win::CREATE_NEW));
  // 2024-01-02 03:04:05.5 UTC
  win::FILETIME write = qor_platform::FileTimeFromUnix(1704164645, 500000000), access = write - 10000000;
  // The null leaves the creation time alone. The access time is 10000000 units of 100 ns, one
  // second, before the write time, so that a swap would show.
  ASSERT_TRUE(f.SetTimes(nullptr, &access, &write));
  win::FILETIME c = 0, a = 0, w = 0;
  ASSERT_TRUE(f.GetTimes(&c, &a, &w));
  EXPECT_EQ(w, write);
  EXPECT_EQ(a, access);
  // Never set here, so all that can be asked is that there is one.
  EXPECT_NE(c, 0u);
  // Whole seconds come back: the half second in the write time is dropped.
  EXPECT_EQ(qor_platform::UnixFromFileTime(w), 1704164645);
  EXPECT_EQ(qor_platform::FileTimeFromUnix(0), qor_platform::kFileTimeOf1970);
}

}  // namespace
