// The socket options of the network kernel, read back from the socket.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/last_error.h"
#include "platform/win/socket_options.h"

namespace {

// Starts from -1 so that a failed read cannot pass for the option being off.
int NoDelayOf(int fd) {
  int on = -1;
  socklen_t len = sizeof on;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len);
  return on;
}

TEST(SocketOptions, NoDelayGoesOnAndOffAndABadSocketGivesItsError) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(NoDelayOf(fd), 0);
  EXPECT_TRUE(qor_platform::SetTcpNoDelay(fd, true));
  // An enabled option may read back as any nonzero number, so the check is not for 1.
  EXPECT_NE(NoDelayOf(fd), 0);
  EXPECT_TRUE(qor_platform::SetTcpNoDelay(fd, false));
  EXPECT_EQ(NoDelayOf(fd), 0);
  close(fd);
  // The closed descriptor makes the call fail, and the errno value arrives unchanged as the last
  // error.
  EXPECT_FALSE(qor_platform::SetTcpNoDelay(fd, true));
  EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(EBADF));
}

}  // namespace
