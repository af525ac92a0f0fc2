/*
 * Tests how CDMCommClient connects, retries and reports, using real sockets on loopback addresses
 * and a local name server. Each test adopts a client, starts it on the kernel's thread and waits
 * on the recorder for status numbers, then compares their order and tick gaps. The waits come
 * before the checks because reports arrive asynchronously. Checks of the client's own fields run
 * through OnKernel.
 */
#include "feedhub/net/comm_client_internal.h"

#include <netinet/tcp.h>

#include <thread>

#include "base/net/dm_dns.h"
#include "base/net/tests/dns_server.h"
#include "feedhub/net/tests/client_test_support.h"

namespace {

using client_test::ClientTest;
using client_test::Listener;
using client_test::Report;
using feedhub::CDMCommClient;

// The tick gaps between successive reports of one status.
std::vector<uint32_t> GapsOf(const std::vector<Report>& reports, int status) {
  // Fewer than two reports of the status give no gaps, and n reports give n - 1. The unsigned
  // subtraction stays right when the tick count wraps past zero.
  std::vector<uint32_t> ticks;
  for (const Report& r : reports)
    if (r.status == status) ticks.push_back(r.tick);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back(ticks[i] - ticks[i - 1]);
  return gaps;
}

// The tick of the first report of `status` after the first of `after`.
uint32_t TickAfter(const std::vector<Report>& reports, int after, int status) {
  // Returns 0 when there is no such report, so callers first wait until both statuses have been
  // recorded.
  bool seen = false;
  for (const Report& r : reports) {
    if (r.status == after) seen = true;
    if (seen && r.status == status) return r.tick;
  }
  return 0;
}

// Twelve reports of 5 give eleven gaps. The first ten are about a second each and the eleventh
// about three, some 13 seconds in all, which is why the wait is raised to 40 seconds.
TEST_F(ClientTest, RefusedLoopbackAttemptsRetryEverySecondThenEveryThreeFromTheEleventh) {
  Adopt(new CDMCommClient(kernel_), "127.0.0.1",
        static_cast<uint16_t>(net_test::RawListener::FreePort()));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitCount(5, 12, 40));
  std::vector<int> statuses = recorder_.Statuses();
  ASSERT_GE(statuses.size(), 4u);
  // The first attempt is led by 1 and 2, so the repeating pairs of 5 and 7 begin at index 3. The
  // loop below stops short of a last 5 whose 7 has not arrived yet.
  EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 4), (std::vector<int>{1, 2, 7, 5}));
  // Every attempt is refused at once: each 5 is followed by a 7.
  for (size_t i = 3; i + 1 < statuses.size(); i += 2) {
    EXPECT_EQ(statuses[i], 5) << i;
    EXPECT_EQ(statuses[i + 1], 7) << i;
  }
  std::vector<uint32_t> gaps = GapsOf(recorder_.Reports(), 5);
  ASSERT_GE(gaps.size(), 11u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_GE(gaps[i], 900u) << i;
    EXPECT_LT(gaps[i], 2700u) << i;
  }
  EXPECT_GE(gaps[10], 2900u);
  // The text says "connection timed out": a refusal must not be logged as a timeout.
  EXPECT_FALSE(LogHas("连接超时"));
}

TEST_F(ClientTest, ALinkClosedAfterOneSecondIsRetriedAfterTheDelay) {
  Listener listener("127.0.0.2");
  Adopt(new CDMCommClient(kernel_), "127.0.0.2", listener.port());
  ASSERT_TRUE(Start());
  net_test::RawSocket peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  // The second is counted from status 9, so the link is short-lived when it closes. The test with
  // 3.5-second links shows the other side, where the retry comes at once.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  peer.Close();
  ASSERT_TRUE(recorder_.WaitCount(5, 1));
  std::vector<int> statuses = recorder_.Statuses();
  ASSERT_GE(statuses.size(), 6u);
  EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 6),
            (std::vector<int>{1, 2, 6, 9, 7, 5}));
  std::vector<Report> reports = recorder_.Reports();
  // Reports are only ever appended, so the indices checked in the earlier copy hold here too: 4 is
  // the 7 of the closed link and 5 is the next attempt.
  EXPECT_GE(reports[5].tick - reports[4].tick, 2900u);
  EXPECT_TRUE(listener.Accept().ok());
}

// A name with three addresses, links each closed after 3.5 s: each is
// retried at once, on the next address, the fourth on the first again.
TEST_F(ClientTest, ResolvedAddressesAreUsedInTurnAndLongLinksAreRetriedAtOnce) {
  net_test::DnsServer names;
  names.Add("quotes.test", {"127.0.0.2", "127.0.0.3", "127.0.0.4"});
  ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, names.address().c_str()));
  // Bound to every address, so one port serves all three and LocalAddressOf tells which of them
  // the client chose.
  Listener listener;
  Adopt(new CDMCommClient(kernel_), "quotes.test", listener.port());
  ASSERT_TRUE(Start());
  std::vector<std::string> reached;
  for (int i = 0; i < 4; ++i) {
    net_test::RawSocket peer = listener.Accept();
    ASSERT_TRUE(peer.ok()) << i;
    reached.push_back(client_test::LocalAddressOf(peer.fd()));
    // Status 9 is awaited before the pause so that the 3.5 seconds are a lower bound on the link's
    // life. The peer then goes out of scope at the end of the round.
    ASSERT_TRUE(recorder_.WaitCount(9, i + 1)) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.2"}));
  EXPECT_TRUE(LogHas("request dns addr quotes.test"));
  EXPECT_TRUE(LogHas("dns request callback with 3 ips, first is 127.0.0.2"));
  std::vector<Report> reports = recorder_.Reports();
  // The last 7 may have no successor yet, so the loop looks only at reports that have one.
  for (size_t i = 0; i + 1 < reports.size(); ++i)
    if (reports[i].status == 7) {
      EXPECT_EQ(reports[i + 1].status, 5);
      EXPECT_LT(reports[i + 1].tick - reports[i].tick, 1000u);
    }
}

TEST_F(ClientTest, AResolutionPastItsWaitIsCancelledAndAskedAgain) {
  net_test::DnsServer names;
  names.Add("slow.test", {"127.0.0.2"});
  // The name server holds its answer back, which keeps the client waiting for the name until the
  // 5000 ms run out.
  names.Hold("slow.test");
  ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, names.address().c_str()));
  Listener listener("127.0.0.2");
  Adopt(new CDMCommClient(kernel_), "slow.test", listener.port());
  ASSERT_TRUE(Start());
  OnKernel([&] { EXPECT_EQ(client_->wait_period(), 5000); });
  ASSERT_TRUE(recorder_.WaitCount(7, 1));
  // The text says "name resolution timed out after 5 seconds".
  EXPECT_TRUE(LogHas("域名解析超时5秒"));
  // The late answer of the first request changes nothing; the second
  // connects. (The resolver may have asked more than once meanwhile.)
  ASSERT_TRUE(net_test::WaitUntil([&] { return LogHas("2 request dns addr slow.test"); }));
  names.Release();
  net_test::RawSocket peer = listener.Accept();
  EXPECT_TRUE(peer.ok());
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  // One 7 for the timeout and no 5 after it: asking again for the name is not reported as a new
  // attempt. The peer is still open, so no closing adds to the list.
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 7, 6, 9}));
  EXPECT_FALSE(listener.Accept(500).ok());
}

TEST_F(ClientTest, AFailedResolutionLeavesTheConnectionIdle) {
  net_test::DnsServer names;
  ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, names.address().c_str()));
  Adopt(new CDMCommClient(kernel_), "nowhere.test", 9);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitCount(7, 1));
  EXPECT_TRUE(LogHas("dns request callback with error: "));
  // Leaves time for a further report to show up; the state check then asks the client itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 7}));
  OnKernel([&] { EXPECT_EQ(client_->state(), feedhub::kStateIdle); });
}

// An idle or interval of -1 means that the value is not checked, as with keep-alive off.
struct KeepAliveCase {
  const char* host;
  int keep_alive, idle, interval;
};

TEST_F(ClientTest, KeepAliveIsOnForEveryHostButTheLoopbackName) {
  for (const KeepAliveCase& c :
       {KeepAliveCase{"127.0.0.1", 0, -1, -1}, KeepAliveCase{"127.0.0.2", 1, 30, 2}}) {
    SCOPED_TRACE(c.host);
    Listener listener(c.host);
    Adopt(new CDMCommClient(kernel_), c.host, listener.port());
    // The recorder is shared by both rounds, so the second must wait for one more 9 than the first
    // left behind.
    const int before = recorder_.Count(9);
    ASSERT_TRUE(Start());
    net_test::RawSocket peer = listener.Accept();
    ASSERT_TRUE(recorder_.WaitCount(9, before + 1));
    OnKernel([&] {
      int fd = qor_base::DMSocketDescriptor(kernel_, static_cast<unsigned int>(client_->socket()));
      ASSERT_GE(fd, 0);
      // Neither 0 nor 1, so a getsockopt call that fails cannot pass for a keep-alive setting.
      int value = -1;
      socklen_t len = sizeof value;
      getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, &len);
      EXPECT_EQ(value, c.keep_alive);
      if (c.idle > 0) {
        getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &value, &len);
        EXPECT_EQ(value, c.idle);
        getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &value, &len);
        EXPECT_EQ(value, c.interval);
      }
      EXPECT_EQ(client_->local_address(), "127.0.0.1");
      EXPECT_NE(client_->local_port(), 0);
      // Stopped on the kernel's thread before the next Adopt replaces the client.
      client_->Stop();
    });
  }
}

TEST_F(ClientTest, ATcpReadErrorIsLoggedAndReportedAsEight) {
  Listener listener("127.0.0.2");
  auto* client = new CDMCommClient(kernel_);
  Adopt(client, "127.0.0.2", listener.port());
  std::atomic<int> packets{0};
  client->SetPacketCallback(
      [](int type, const char*, unsigned int length, void* user) {
        // The lambda captures nothing and reaches the counter through the user pointer. Only
        // packets of type 4 with 2 bytes count, which "ok" matches.
        if (type == 4 && length == 2) ++*static_cast<std::atomic<int>*>(user);
      },
      &packets);
  ASSERT_TRUE(Start());
  net_test::RawSocket peer = listener.Accept();
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  ASSERT_TRUE(peer.Write(net_test::PacketBytes(4, "ok")));
  ASSERT_TRUE(net_test::WaitUntil([&] { return packets == 1; }));
  ASSERT_TRUE(peer.Write(net_test::PacketBytes(4, "bad", 2)));
  ASSERT_TRUE(recorder_.WaitCount(8, 1));
  EXPECT_TRUE(LogHas("读取数据错误"));
  // Compared soon after the 8, since the retry adds a 5 to the list about three seconds later.
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 6, 9, 8}));
  OnKernel([&] { EXPECT_EQ(client_->socket(), -1); });
  // A short-lived link: the next attempt comes after the delay.
  EXPECT_TRUE(listener.Accept().ok());
  ASSERT_TRUE(recorder_.WaitCount(5, 1));
  std::vector<Report> reports = recorder_.Reports();
  // The first term is the tick of the 5 after the 8, the second that of the 8 itself, so the
  // difference is the delay before the retry.
  EXPECT_GE(TickAfter(reports, 8, 5) - TickAfter(reports, 9, 8), 2900u);
}

}  // namespace
