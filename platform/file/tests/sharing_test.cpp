// Share modes: opens that do not share are refused, in this process and across processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/testing/scratch_folder.h"

namespace {

constexpr win::DWORD R = win::GENERIC_READ, W = win::GENERIC_WRITE;
constexpr win::DWORD SR = win::FILE_SHARE_READ, SW = win::FILE_SHARE_WRITE,
                     SD = win::FILE_SHARE_DELETE;

TEST(Sharing, SecondOpenMeetsTheFirstAsOnWindows) {
  qor_test::ScratchFolder dir("qor_file");
  std::string name = dir / "shared.dat";
  std::ofstream(name) << "x";
  struct Case {
    win::DWORD access1, share1, access2, share2;
    bool second_opens;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},       // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {W, SR | SW, R, SW, true},        // the second refuses readers, and the first does not read
      {R, SR | SW, R, SW, false},       // the second refuses readers, but the first reads
      {W, SR, W, SR | SW, false},
      {W, SR | SW, W, SR, false},       // the second refuses writers, but the first writes
      {R, 0, R, SR | SW | SD, false},   // exclusive
      {0, 0, R, SR, false},             // no access, still no sharing
      {R | W, SR | SW, R | W, SR | SW, true},
  };
  for (const Case& c : cases) {
    win::File first, second;
    ASSERT_TRUE(first.Open(name, c.access1, c.share1, win::OPEN_EXISTING));
    EXPECT_EQ(second.Open(name, c.access2, c.share2, win::OPEN_EXISTING), c.second_opens)
        << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (!c.second_opens) {
      EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    }
  }
  // A refused CREATE_ALWAYS leaves the bytes alone.
  win::File holder, truncating;
  ASSERT_TRUE(holder.Open(name, R, SR, win::OPEN_EXISTING));
  EXPECT_FALSE(truncating.Open(name, W, SR, win::CREATE_ALWAYS));
  uint64_t size = 0;
  ASSERT_TRUE(holder.GetSize(&size));
  EXPECT_EQ(size, 1u);
}

// A second process that opens the file and holds it until told to go.
class Holder {
 public:
  Holder(const std::string& name, win::DWORD access, win::DWORD share) {
    int ready[2], go[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      win::File f;
      char ok = f.Open(name, access, share, win::OPEN_EXISTING) ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      while (read(go[0], &c, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    close(ready[0]);
  }
  ~Holder() { Release(); }
  void Release() {
    if (pid_ <= 0) return;
    close(go_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

TEST(Sharing, FileHeldByAnotherProcessIsSeenAsHeld) {
  qor_test::ScratchFolder dir("qor_file");
  std::string name = dir / "held.log", other = dir / "moved.log";
  std::ofstream(name) << "data";
  Holder holder(name, W, SR);
  win::File f;
  EXPECT_TRUE(f.Open(name, R, SR | SW, win::OPEN_EXISTING));  // reading is shared
  f.Close();
  EXPECT_FALSE(f.Open(name, W, SR | SW, win::OPEN_EXISTING));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(f.Open(name, R, SR, win::OPEN_EXISTING));  // would refuse the holder's writing
  EXPECT_FALSE(win::DeleteFile(name));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(win::MoveFile(name, other));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  holder.Release();
  EXPECT_TRUE(f.Open(name, W, 0, win::OPEN_EXISTING));
  f.Close();
  EXPECT_TRUE(win::MoveFile(name, other));
  EXPECT_TRUE(win::DeleteFile(other));
}

TEST(Sharing, DeleteSharingLetsAHeldFileGo) {
  qor_test::ScratchFolder dir("qor_file");
  std::string name = dir / "rotating.log";
  std::ofstream(name) << "data";
  Holder holder(name, R, SR | SW | SD);
  EXPECT_TRUE(win::MoveFile(name, dir / "rotated.log"));
  EXPECT_TRUE(win::DeleteFile(dir / "rotated.log"));
}

}  // namespace
