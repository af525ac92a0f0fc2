#include "feedhub/net/spdy_client_internal.h"

#include <thread>

#include "base/net/dm_dns.h"
#include "base/net/tests/dns_server.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/spdy_test_support.h"
#include "feedhub/net/tests/client_test_support.h"

namespace {

using client_test::ClientTest;
using feedhub::CDMSpdyClient;
using feedhub::DMSpdyStream;

// Received stream bodies, kept for the test.
struct Bodies {
  static void Take(DMSpdyStream* message, void* self) {
    auto* bodies = static_cast<Bodies*>(self);
    std::lock_guard<std::mutex> lock(bodies->mutex);
    easyspdy_stream* stream = message->stream();
    bodies->got.emplace_back(easyspdy_stream_get_data(stream),
                             static_cast<size_t>(easyspdy_stream_get_data_size(stream)));
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return got.size();
  }
  std::mutex mutex;
  std::vector<std::string> got;
};

// spdy-transport over TLS, offering SPDY/2 alone, with the certificate for
// "elsewhere.test" that the name server of the test sends to 127.0.0.1.
class SpdyClientTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(MakeCertificate());
    ASSERT_TRUE(peer_.StartListening({QOR_NODE, net_test::PeerScript("spdy_peer.js"), "server", "--tls",
                                      dir_ + "/cert.pem", dir_ + "/cert.key", "--alpn", "spdy/2"}));
    names_.Add("elsewhere.test", {"127.0.0.1"});
    ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, names_.address().c_str()));
    spdy_ = new CDMSpdyClient(kernel_);
    Adopt(spdy_, "elsewhere.test", static_cast<uint16_t>(peer_.port()));
    spdy_->SetStreamCallback(&Bodies::Take, &bodies_);
  }
  void TearDown() override {
    ClientTest::TearDown();
    peer_.Stop();
  }

  DMSpdyStream* Request(const std::string& path, const std::string& body) {
    auto* message = new DMSpdyStream();
    easyspdy_headers* headers = spdy_test::NewHeaders(spdy_test::RequestHeaders(2, path));
    easyspdy_stream_set_headers(message->stream(), headers);
    easyspdy_headers_del(headers);
    easyspdy_stream_add_data(message->stream(), body.data(), static_cast<int>(body.size()));
    return message;
  }

  net_test::PeerProcess peer_;
  net_test::DnsServer names_;
  CDMSpdyClient* spdy_ = nullptr;
  Bodies bodies_;
};

// A request out and its reply back in order; a closed session and a refused
// connect both arrive as closed, and the connection retries as over TCP.
TEST_F(SpdyClientTest, StreamsTravelAndALostSessionIsRetried) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  OnKernel([&] {
    EXPECT_TRUE(spdy_->QueueMessage(Request("/one", "first")));
    EXPECT_TRUE(spdy_->QueueMessage(Request("/two", "second")));
  });
  ASSERT_TRUE(peer_.WaitLine("body \"first\""));
  ASSERT_TRUE(peer_.WaitLine("body \"second\""));
  ASSERT_TRUE(net_test::WaitUntil([&] { return bodies_.Count() == 2; }));
  EXPECT_EQ(bodies_.got, (std::vector<std::string>{"reply one, reply two", "reply one, reply two"}));
  peer_.Stop();
  ASSERT_TRUE(recorder_.WaitCount(7, 2));
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 6, 9, 7, 5, 7}));
  OnKernel([&] {
    DMSpdyStream* refused = Request("/three", "");
    EXPECT_FALSE(spdy_->QueueMessage(refused));
    delete refused;
  });
}

// Close ends the session, and the attempt it abandons connects later:
// that session is deleted and nothing is reported for it. (A leaked
// session would fail the test under LeakSanitizer.)
TEST_F(SpdyClientTest, ALateConnectOfAnAbandonedAttemptChangesNothing) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  OnKernel([&] {
    client_->Connect();  // to the same server: its session comes late
    EXPECT_TRUE(client_->Close());
    DMSpdyStream* refused = Request("/gone", "");
    EXPECT_FALSE(spdy_->QueueMessage(refused));
    delete refused;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 6, 9}));
  OnKernel([&] {
    DMSpdyStream* refused = Request("/late", "");
    EXPECT_FALSE(spdy_->QueueMessage(refused)) << "the late session was taken";
    delete refused;
    client_->Stop();
  });
}

}  // namespace
