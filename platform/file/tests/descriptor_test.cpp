// Closing a descriptor the file layer handed out.
#include "platform/file/descriptor.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file/file.h"
#include "platform/tests/scratch_folder.h"

namespace {

class DescriptorTest : public ::testing::Test, protected qor_test::ScratchFolder {
 protected:
  DescriptorTest() : ScratchFolder("qor_descriptor") {}
};

TEST_F(DescriptorTest, ClosesOnceAndRefusesWhatIsNoDescriptor) {
  int fd = ::open(Path("d.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(qor_platform::CloseDescriptor(fd));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is gone";
  EXPECT_FALSE(qor_platform::CloseDescriptor(-1));
  EXPECT_EQ(errno, EBADF);
}

TEST_F(DescriptorTest, TheSharingOfTheOpenEndsWithIt) {
  Write("held.bin", "x");
  win::File holder;
  ASSERT_TRUE(holder.Open(Path("held.bin"), win::GENERIC_READ | win::GENERIC_WRITE, 0, win::OPEN_EXISTING));
  // The descriptor leaves the file object, as the file helpers hand theirs out.
  int fd = ::dup(holder.Descriptor());
  ASSERT_GE(fd, 0);
  holder.Close();
  win::File other;
  EXPECT_FALSE(other.Open(Path("held.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
  EXPECT_TRUE(qor_platform::CloseDescriptor(fd));
  EXPECT_TRUE(other.Open(Path("held.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING));
}

}  // namespace
