/*
 * Runs the websocket client against servers on loopback and compares the statuses it reports with
 * the expected sequence. In two tests the test itself is the server: it accepts raw connections
 * and either stays silent or answers the handshake and sends hand-built frames. The TLS test uses
 * a separate peer process and a test name server instead. Callbacks and the peer must be set up
 * before Start.
 */
#include "feedhub/net/ws_client_internal.h"

#include <thread>

#include "base/net/dm_dns.h"
#include "base/net/tests/dns_server.h"
#include "base/net/tests/ws_test_support.h"
#include "feedhub/net/tests/client_test_support.h"
#include "platform/testing/scratch_folder.h"

namespace {

using client_test::ClientTest;
using client_test::Listener;
using client_test::Report;
using feedhub::CDMWSClient;

// Reads the client's opening request and answers it as a server would;
// the request line.
std::string AnswerHandshake(net_test::RawSocket& peer) {
  std::string request;
  // The request may arrive in pieces, so reading goes on to the blank line that ends the header. A
  // read that yields nothing gives an empty result, which fails the caller's comparison.
  while (request.find("\r\n\r\n") == std::string::npos) {
    std::string more = peer.Read(1, 20000);
    if (more.empty()) return std::string();
    request += more;
  }
  const std::string field = "Sec-WebSocket-Key: ";
  size_t at = request.find(field);
  if (at == std::string::npos) return std::string();
  at += field.size();
  const std::string key = request.substr(at, request.find("\r\n", at) - at);
  // The accept value has to be computed from the key of this very request, since a websocket
  // client must fail the connection on any other value.
  peer.Write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      net_test::AcceptFor(key) + "\r\n\r\n");
  return request.substr(0, request.find("\r\n"));
}

// A final binary frame of a short payload; masked frames are the client's.
std::string Frame(const std::string& payload, bool masked) {
  std::string out;
  out += static_cast<char>(0x82);
  // The length shares its byte with the mask bit, so a payload may have at most 125 bytes; 126 and
  // 127 announce a longer length field. A masked "bad" gives 0x83.
  out += static_cast<char>((masked ? 0x80 : 0) | payload.size());
  if (masked) {
    const char key[4] = {1, 2, 3, 4};
    out.append(key, 4);
    for (size_t i = 0; i < payload.size(); ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
  } else {
    out += payload;
  }
  return out;
}

TEST_F(ClientTest, AHandshakeNeverAnsweredTimesOutAfterThreeSecondsAndTriesAgain) {
  Listener listener("127.0.0.2");
  Adopt(new CDMWSClient(kernel_), "127.0.0.2", listener.port());
  // Taken before Start, so the difference checked below covers the whole wait. Unsigned
  // subtraction keeps it right even if the tick count wraps, and 2900 leaves 100 ms of slack.
  const uint32_t started = win::GetTickCount();
  ASSERT_TRUE(Start());
  net_test::RawSocket first = listener.Accept();
  ASSERT_TRUE(first.ok());
  net_test::RawSocket second = listener.Accept();
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(recorder_.WaitCount(5, 1));
  std::vector<Report> reports = recorder_.Reports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 7, 5}));
  EXPECT_GE(reports[2].tick - started, 2900u);
  EXPECT_TRUE(LogHas("连接超时3秒"));
  // The client must close the connection it gave up, not only open the second one.
  EXPECT_TRUE(first.WaitClosed());
}

TEST_F(ClientTest, AWebsocketReadErrorIsReportedAsEightWithoutALine) {
  Listener listener("127.0.0.2");
  auto* client = new CDMWSClient(kernel_);
  Adopt(client, "127.0.0.2", listener.port());
  std::mutex mutex;
  std::vector<std::string> messages;
  struct Sink {
    std::mutex* mutex;
    std::vector<std::string>* messages;
  } sink{&mutex, &messages};
  client->SetMessageCallback(
      [](const char* payload, unsigned int length, void* user) {
        auto* s = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> lock(*s->mutex);
        s->messages->emplace_back(payload, length);
      },
      &sink);
  ASSERT_TRUE(Start());
  net_test::RawSocket peer = listener.Accept();
  EXPECT_EQ(AnswerHandshake(peer), "GET /feedhub_plugin HTTP/1.1");
  ASSERT_TRUE(recorder_.WaitCount(9, 1));
  ASSERT_TRUE(peer.Write(Frame("hello", false)));
  ASSERT_TRUE(net_test::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return messages.size() == 1;
  }));
  EXPECT_EQ(messages[0], "hello");
  // A server must not mask its frames, so this well-formed but masked frame is a protocol error
  // that makes the client's read fail.
  ASSERT_TRUE(peer.Write(Frame("bad", true)));
  ASSERT_TRUE(recorder_.WaitCount(8, 1));
  EXPECT_EQ(recorder_.Statuses(), (std::vector<int>{1, 2, 6, 9, 8}));
  EXPECT_FALSE(LogHas("读取数据错误"));
}

// The server's certificate names only "elsewhere.test" (and 127.0.0.2);
// the connection goes to 127.0.0.1 and is accepted because the configured
// host is what the certificate is checked against.
TEST_F(ClientTest, OverTlsTheCertificateIsCheckedAgainstTheConfiguredHost) {
  ASSERT_TRUE(MakeCertificate());
  net_test::PeerProcess server;
  ASSERT_TRUE(server.StartListening(
      net_test::NodePeer({"server", "--tls", dir_ + "/cert.pem", dir_ + "/cert.key"})));
  net_test::DnsServer names;
  names.Add("elsewhere.test", {"127.0.0.1"});
  ASSERT_TRUE(qor_base::DMDnsUseNameServerForTest(kernel_, names.address().c_str()));
  Adopt(new CDMWSClient(kernel_), "elsewhere.test", static_cast<uint16_t>(server.port()));
  client_->set_need_ssl(true);
  ASSERT_TRUE(Start());
  // Status 9 does not appear when a handshake goes unanswered, so reaching it means that both TLS
  // and the websocket handshake succeeded.
  EXPECT_TRUE(recorder_.WaitCount(9, 1));
}

}  // namespace
