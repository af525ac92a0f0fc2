// Name resolution against a name server of the test's own: dotted
// addresses, names with several addresses, unknown names, cancelling, and
// requests still pending when the instance ends.
#include <arpa/inet.h>
#include <event2/util.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/net/dm_dns.h"
#include "base/net/dm_kernel.h"
#include "base/net/tests/dns_server.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/thread.h"

using net_test::DnsServer;
using net_test::FnCmd;
using net_test::LogCapture;
using net_test::WaitUntil;

namespace {

// One callback's arguments, copied so that the test thread can look at them after the callback has
// returned.
struct Answer {
  int request = 0;
  std::vector<std::pair<std::string, int32_t>> addresses;
  std::string error;
  bool failed = false;
  win::DWORD thread = 0;
};

// The callback comes on the instance's delivery thread while the test thread polls Count, so the
// list is reached under the mutex.
struct Answers {
  std::mutex mutex;
  std::vector<Answer> got;
  // A static function, to fit the plain callback pointer; the Answers object comes in as the user
  // argument. The answer is pushed complete, so once Count has risen, At gives a finished one.
  static void Take(int request, qor_base::dm_addrinfo* list, const char* error, void* self) {
    Answer a;
    a.request = request;
    // Follows the chain in its own order, which the test with two addresses relies on; a null list
    // leaves the addresses empty.
    for (qor_base::dm_addrinfo* r = list; r; r = r->next) a.addresses.emplace_back(r->addr, r->port);
    a.failed = error != nullptr;
    if (error) a.error = error;
    a.thread = win::GetCurrentThreadId();
    auto* answers = static_cast<Answers*>(self);
    std::lock_guard<std::mutex> lock(answers->mutex);
    answers->got.push_back(a);
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return got.size();
  }
  Answer At(size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    return got.at(i);
  }
};

class DnsTest : public ::testing::Test {
 protected:
  // The name server is set before a test makes its first request, so that names are asked of
  // server_ and not of the system's resolver.
  void SetUp() override {
    kernel_ = qor_base::DMInitKernel(capture_.log(), 0);
    ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, server_.address().c_str()));
  }
  // Null when a test has already ended the instance itself. This runs before the members are
  // destroyed, so the log and the name server outlast the instance.
  void TearDown() override {
    if (kernel_) qor_base::DMUninitKernel(kernel_);
  }
  // Runs a command on the instance and returns the id of the thread it ran on as the command's
  // result; the casts to int and back keep its bits.
  win::DWORD DeliveryThread() {
    FnCmd where([] { return static_cast<int>(win::GetCurrentThreadId()); });
    return static_cast<win::DWORD>(qor_base::DMSyncCommand(kernel_, &where));
  }

  DnsServer server_;
  LogCapture capture_;
  void* kernel_ = nullptr;
  Answers answers_;
};

// The expected port as the callback gives it: 8080 is 0x1F90, which a little-endian machine reads
// as 0x901F, or 36895, in network order.
int32_t NetworkPort(uint16_t port) { return htons(port); }

TEST_F(DnsTest, ADottedAddressResolvesToItselfWithThePortInNetworkOrder) {
  int id = qor_base::DMDnsAddrinfoRequest(kernel_, "127.0.0.1", "8080", &Answers::Take, &answers_);
  // Ids start at 1 in a new instance, and 0 is the refusal.
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(WaitUntil([&] { return answers_.Count() == 1; }));
  Answer a = answers_.At(0);
  EXPECT_EQ(a.request, id);
  EXPECT_FALSE(a.failed);
  ASSERT_EQ(a.addresses.size(), 1u);
  EXPECT_EQ(a.addresses[0].first, "127.0.0.1");
  EXPECT_EQ(a.addresses[0].second, NetworkPort(8080));
  EXPECT_EQ(a.thread, DeliveryThread());
}

TEST_F(DnsTest, ANameGetsEveryAddressTheServerGivesInOrder) {
  server_.Add("quote.test", {"10.1.2.3", "10.1.2.4"});
  int id = qor_base::DMDnsAddrinfoRequest(kernel_, "quote.test", "443", &Answers::Take, &answers_);
  ASSERT_TRUE(WaitUntil([&] { return answers_.Count() == 1; }));
  Answer a = answers_.At(0);
  EXPECT_EQ(a.request, id);
  ASSERT_EQ(a.addresses.size(), 2u);
  EXPECT_EQ(a.addresses[0], std::make_pair(std::string("10.1.2.3"), NetworkPort(443)));
  EXPECT_EQ(a.addresses[1], std::make_pair(std::string("10.1.2.4"), NetworkPort(443)));
}

TEST_F(DnsTest, AnUnknownNameGivesTheResolversTextAndNoList) {
  int id = qor_base::DMDnsAddrinfoRequest(kernel_, "missing.test", "80", &Answers::Take, &answers_);
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(WaitUntil([&] { return answers_.Count() == 1; }));
  Answer a = answers_.At(0);
  EXPECT_TRUE(a.failed);
  EXPECT_TRUE(a.addresses.empty());
  // The server's NXDOMAIN must arrive as libevent's own text for an unknown name.
  EXPECT_EQ(a.error, evutil_gai_strerror(EVUTIL_EAI_NONAME));
}

TEST_F(DnsTest, ACancelledRequestGetsNoCallbackAndItsAnswerIsLogged) {
  server_.Add("slow.test", {"10.9.9.9"});
  server_.Hold("slow.test");
  int cancelled = qor_base::DMDnsAddrinfoRequest(kernel_, "slow.test", "80", &Answers::Take, &answers_);
  // Waits until the query has reached the server, so that the cancel meets a request whose answer
  // is still to come.
  ASSERT_TRUE(WaitUntil([&] { return server_.HeldCount() == 1; }));
  qor_base::DMDnsAddrinfoCancel(kernel_, cancelled);
  qor_base::DMDnsAddrinfoCancel(kernel_, 999);  // unknown: ignored
  server_.Release();
  // The log line shows that the late answer has been dealt with. Without this wait, the count of
  // one below could be read before a wrong callback had its chance to come.
  EXPECT_TRUE(capture_.WaitFor("dns req " + std::to_string(cancelled) + " has been canceled"));
  int next = qor_base::DMDnsAddrinfoRequest(kernel_, "127.0.0.2", "80", &Answers::Take, &answers_);
  // A cancelled id is not given out again.
  EXPECT_EQ(next, cancelled + 1);
  ASSERT_TRUE(WaitUntil([&] { return answers_.Count() == 1; }));
  EXPECT_EQ(answers_.At(0).request, next) << "only the request that was not cancelled";
}

TEST_F(DnsTest, ARequestWithoutACallbackIsLogged) {
  int id = qor_base::DMDnsAddrinfoRequest(kernel_, "127.0.0.1", "80", nullptr, nullptr);
  EXPECT_TRUE(capture_.WaitFor("dns error callback " + std::to_string(id)));
}

TEST_F(DnsTest, RequestsStillPendingAtTheEndAreDroppedWithoutACallback) {
  server_.Add("slow.test", {"10.9.9.9"});
  server_.Hold("slow.test");
  qor_base::DMDnsAddrinfoRequest(kernel_, "slow.test", "80", &Answers::Take, &answers_);
  qor_base::DMDnsAddrinfoRequest(kernel_, "slow.test", "81", &Answers::Take, &answers_);
  // Both queries must be at the server before the instance ends, or there might be nothing pending
  // to drop.
  ASSERT_TRUE(WaitUntil([&] { return server_.HeldCount() == 2; }));
  qor_base::DMUninitKernel(kernel_);
  // Keeps TearDown from ending the instance a second time.
  kernel_ = nullptr;
  // The answers now go out to an instance that has ended, and must reach no callback.
  server_.Release();
  EXPECT_EQ(answers_.Count(), 0u);
}

}  // namespace
