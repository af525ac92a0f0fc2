/*
 * Checks the lookup of loopback listener owners at two levels. Fixed table texts go straight to
 * the parser, so the choice of rows is tested without depending on the machine's sockets. The
 * other tests open real listeners on ports the kernel picks and look them up in the live tables,
 * first as the current user and then, when run as root, as a forked child with another user id.
 * Listen is the shared helper; whoever calls it owns the descriptor it returns.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/listener_owner.h"

namespace {

using qor_platform::CurrentUserId;
using qor_platform::LoopbackListenerBelongsTo;
using qor_platform::LoopbackListenerOwners;
using qor_platform::ParseLoopbackListenerOwners;

// Lines in the kernel's own layout (port 0x9C40 = 40000).
constexpr char kTcp[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0\n"
    "   1: 00000000:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 2 1 0\n"
    "   2: 0101A8C0:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002        0 3 1 0\n"
    "   3: 0100007F:9C41 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1003        0 4 1 0\n"
    "   4: 0100007F:9C40 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1004        0 5 1 0\n"
    "   5: 0100007F:ZZZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1005        0 6 1 0\n"
    "   6: 0100007F:9C40\n";
// Each 32-bit word is printed as a number, so on a little-endian machine its bytes look reversed:
// FFFF0000 is 00 00 FF FF in memory and 0100007F is 7F 00 00 01, which makes row 1
// ::ffff:127.0.0.1. The last word of row 2, 01000000, ends in 00 00 00 01, which is ::1.
constexpr char kTcp6[] =
    "  sl  local_address                         remote_address                        st tx_queue "
    "rx_queue "
    "tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:9C40 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 "
    "00:00000000 00000000  2000        0 7 1 0\n"
    "   1: 0000000000000000FFFF00000100007F:9C40 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 "
    "00:00000000 00000000  2001        0 8 1 0\n"
    "   2: 00000000000000000000000001000000:9C40 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 "
    "00:00000000 00000000  2002        0 9 1 0\n";

TEST(ListenerOwner, TablesGiveTheOwnersOfListenersThatTakeLoopbackConnections) {
  std::vector<uint32_t> owners;
  // The header drops out because its fourth field is "st", not "0A"; row 5 fails on its port and
  // row 6 has too few fields.
  ParseLoopbackListenerOwners(kTcp, false, 40000, &owners);
  // 127.0.0.1 and the wildcard; not 192.168.1.1, another port, a connection or bad lines.
  EXPECT_EQ(owners, (std::vector<uint32_t>{1000, 1001}));
  // The parser appends, so earlier owners would otherwise still be in the list.
  owners.clear();
  ParseLoopbackListenerOwners(kTcp6, true, 40000, &owners);
  // "::" and ::ffff:127.0.0.1; not ::1, which IPv4 connections never reach.
  EXPECT_EQ(owners, (std::vector<uint32_t>{2000, 2001}));
  owners.clear();
  // An IPv6 address needs 32 hex digits and these rows have 8, so each is rejected on length.
  ParseLoopbackListenerOwners(kTcp, true, 40000, &owners);
  EXPECT_TRUE(owners.empty()) << "IPv4 lines read as IPv6 do not parse";
}

// Returns a listening descriptor, or -1 with *port untouched. The zeroed address leaves the port
// at 0, so the kernel assigns a free one, which getsockname then reads back.
int Listen(int family, const char* address, uint16_t* port) {
  int fd = socket(family, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_storage ss{};
  socklen_t len;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    inet_pton(AF_INET, address, &a->sin_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &a->sin6_addr);
    len = sizeof *a;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  *port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                  : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return fd;
}

TEST(ListenerOwner, OurOwnListenersBelongToUs) {
  struct Case {
    int family;
    const char* address;
  };
  for (const Case& c : {Case{AF_INET, "127.0.0.1"}, Case{AF_INET, "0.0.0.0"}, Case{AF_INET6, "::"}}) {
    uint16_t port = 0;
    int fd = Listen(c.family, c.address, &port);
    if (fd < 0 && c.family == AF_INET6) continue;  // no IPv6 here
    ASSERT_GE(fd, 0) << c.address;
    std::vector<uint32_t> owners;
    ASSERT_TRUE(LoopbackListenerOwners(port, &owners));
    // Exact equality also catches a listener that is reported twice or from both tables.
    EXPECT_EQ(owners, std::vector<uint32_t>{CurrentUserId()}) << c.address;
    EXPECT_TRUE(LoopbackListenerBelongsTo(port, CurrentUserId())) << c.address;
    EXPECT_FALSE(LoopbackListenerBelongsTo(port, CurrentUserId() + 1)) << c.address;
    close(fd);
    EXPECT_FALSE(LoopbackListenerBelongsTo(port, CurrentUserId())) << "nobody listens any more";
  }
}

TEST(ListenerOwner, AListenerOfAnotherUserIsSeenAsTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  // The pipe carries the port and also synchronises: the child writes only once it is listening,
  // so the parent's read waits for that.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    uint16_t port = 0;
    // The group must change first, since a process that has given up root may no longer do so.
    // Both precede Listen so that the socket is created under the new user id.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    int fd = Listen(AF_INET, "127.0.0.1", &port);
    if (fd < 0) _exit(1);
    if (write(ready[1], &port, sizeof port) != sizeof port) _exit(1);
    pause();  // until the parent kills it
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that exits early makes read return 0
  // instead of blocking forever.
  close(ready[1]);
  uint16_t port = 0;
  ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  std::vector<uint32_t> owners;
  ASSERT_TRUE(LoopbackListenerOwners(port, &owners));
  EXPECT_EQ(owners, std::vector<uint32_t>{65534});
  EXPECT_FALSE(LoopbackListenerBelongsTo(port, CurrentUserId()));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
}

}  // namespace
