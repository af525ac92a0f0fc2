// Every byte written at the position asked for, or false.
#include "platform/file/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/testing/scratch_test.h"

namespace {

using WriteAllTest = qor_test::ScratchTest;

TEST_F(WriteAllTest, AtThePositionOrAtAnOffset) {
  std::string file = path() + "/w.bin";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // One mebibyte written at the current position, which moves on, so "tail" lands right behind it.
  std::string big(1 << 20, 'x');
  EXPECT_TRUE(qor_platform::WriteAll(fd, big.data(), big.size()));
  EXPECT_TRUE(qor_platform::WriteAll(fd, "tail", 4));
  // An offset writes in place and leaves the position alone: bytes 1 and 2 change, giving "xABx".
  EXPECT_TRUE(qor_platform::WriteAll(fd, "AB", 2, 1));
  // No bytes means no system call and success, and the file does not grow.
  EXPECT_TRUE(qor_platform::WriteAll(fd, "", 0, 5));
  ::close(fd);
  std::string text = Read("w.bin");
  ASSERT_EQ(text.size(), big.size() + 4);
  EXPECT_EQ(text.substr(0, 4), "xABx");
  EXPECT_EQ(text.substr(text.size() - 4), "tail");
}

TEST_F(WriteAllTest, AFullDeviceFails) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  // Every write to this device fails with a full disk.
  EXPECT_FALSE(qor_platform::WriteAll(fd, "bytes", 5));
  ::close(fd);
}

}  // namespace
