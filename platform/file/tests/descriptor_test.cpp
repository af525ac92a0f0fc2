// Descriptors handed out of win::File: they keep the open's sharing until
// closed, and they seek and close with the file layer's errors.
#include "platform/file/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/write_all.h"
#include "platform/testing/scratch_test.h"

namespace {

constexpr win::DWORD R = win::GENERIC_READ, W = win::GENERIC_WRITE;
constexpr win::DWORD SR = win::FILE_SHARE_READ, SW = win::FILE_SHARE_WRITE;

using DescriptorTest = qor_test::ScratchTest;

TEST_F(DescriptorTest, AReleasedDescriptorKeepsTheSharingUntilClosed) {
  Write("f.txt", "abc");
  win::File file;
  ASSERT_TRUE(file.Open(Path("f.txt"), R | W, SR, win::OPEN_EXISTING));
  int fd = file.Release();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(file.IsOpen());
  // The first Release gave the descriptor away, so a second has none to give.
  EXPECT_EQ(file.Release(), -1);
  win::File other;
  // Refused by the first open's SR, which shares reading alone; what this open shares itself, SR |
  // SW, would have suited it.
  EXPECT_FALSE(other.Open(Path("f.txt"), W, SR | SW, win::OPEN_EXISTING));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  // Passes both ways: the first open shares reading, and this one shares the reading and writing
  // that the first one has.
  EXPECT_TRUE(other.Open(Path("f.txt"), R, SR | SW, win::OPEN_EXISTING));
  other.Close();
  EXPECT_TRUE(qor_platform::CloseDescriptor(fd));
  // A share of 0 refuses every other reader and writer, so this open succeeds only if the first
  // one's locks went with its descriptor.
  EXPECT_TRUE(other.Open(Path("f.txt"), W, 0, win::OPEN_EXISTING));
}

TEST_F(DescriptorTest, SeeksAndCloses) {
  win::File file;
  ASSERT_TRUE(file.OpenNative(Path("s.bin"), R | W, SR | SW, win::CREATE_NEW));
  int fd = file.Release();
  ASSERT_TRUE(qor_platform::WriteAll(fd, "0123456789", 10));
  // No seek below ends at 99, so a position left unwritten would show.
  uint64_t pos = 99;
  // Ten bytes less 4 is 6, and 2 on from there is 8.
  EXPECT_TRUE(qor_platform::SeekDescriptor(fd, -4, win::FILE_END, &pos));
  EXPECT_EQ(pos, 6u);
  EXPECT_TRUE(qor_platform::SeekDescriptor(fd, 2, win::FILE_CURRENT, &pos));
  EXPECT_EQ(pos, 8u);
  // The position argument may be left out. "AB" then covers bytes 1 and 2, which gives
  // "0AB3456789" below.
  EXPECT_TRUE(qor_platform::SeekDescriptor(fd, 1, win::FILE_BEGIN));
  ASSERT_TRUE(qor_platform::WriteAll(fd, "AB", 2));
  EXPECT_FALSE(qor_platform::SeekDescriptor(fd, -1, win::FILE_BEGIN));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NEGATIVE_SEEK);
  // 7 is none of the three origins, so it is refused even with an offset of 0.
  EXPECT_FALSE(qor_platform::SeekDescriptor(fd, 0, 7));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(qor_platform::CloseDescriptor(fd));
  EXPECT_EQ(Read("s.bin"), "0AB3456789");

  EXPECT_FALSE(qor_platform::SeekDescriptor(-1, 0, win::FILE_BEGIN));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(qor_platform::CloseDescriptor(-1));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(DescriptorTest, AClosedDescriptorIsGone) {
  win::File file;
  ASSERT_TRUE(file.OpenNative(Path("d.bin"), R | W, SR | SW, win::CREATE_NEW));
  int fd = file.Release();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(qor_platform::CloseDescriptor(fd));
  // Nothing is opened after the close, so the number cannot have been given to another file.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is gone";
}

}  // namespace
