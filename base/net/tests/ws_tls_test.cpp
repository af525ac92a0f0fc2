// Websocket clients over TLS against ws on Node's https and
// python3-websockets with an SSL context: certificates of a CA made with the
// openssl tool for the test, trusted through QOR_TLS_CA_FILE. The name or
// address checked, the server name sent, and every way a certificate or a
// server is refused: status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_websocket.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/socket_events.h"
#include "base/net/tests/ws_test_support.h"
#include "platform/testing/scratch_folder.h"

using net_test::LogCapture;
using net_test::PeerProcess;
using net_test::SocketEvents;

namespace {

// What a connect returns when it fails at once. A refused certificate is found later: the call
// returns a socket, and the failure comes as a status.
constexpr unsigned int kFailed = 0xFFFFFFFFu;

// The certificates are made once for the suite, the kernel anew for each test, and a server by
// each call of Serve. A test picks a certificate by its short name and the expected peer through
// tls_host.
class WsTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new qor_test::ScratchFolder("qor_ws_tls");
    // -nodes leaves the private keys without a passphrase, so neither the signing below nor the
    // peer programs have to ask for one.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    // Two self-signed CAs made alike, but SetUp trusts ca.pem alone. A certificate signed by
    // "stranger" is therefore well formed and fails only for its issuer.
    for (const char* ca : {"ca", "stranger"}) {
      ASSERT_EQ(scratch_->Shell(
                    "openssl req -x509" + ec + "-keyout " + ca + ".key -out " + ca +
                    ".pem -days 2 -subj '/CN=qor websocket test " + ca +
                    "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"),
                0);
    }
    // name, the CA that signs it, its subject alternative names
    const char* certs[][3] = {
        {"good", "ca", "DNS:localhost,IP:127.0.0.1"},
        {"elsewhere", "ca", "DNS:elsewhere.test,IP:127.0.0.2"},
        {"unknown", "stranger", "DNS:localhost,IP:127.0.0.1"},
    };
    // Each certificate differs from "good" in one respect that matters to the client: "elsewhere"
    // in its names, "unknown" in its signer. A refusal thus has a single cause.
    for (const auto& c : certs) {
      const std::string name = c[0], ca = c[1];
      // The extensions are given to the signing step through this file. good.ext is used again by
      // the trust anchor test, as a readable file that holds no certificate.
      scratch_->Write(name + ".ext", "subjectAltName=" + std::string(c[2]) +
                                         "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
      ASSERT_EQ(
          scratch_->Shell("openssl req" + ec + "-keyout " + name + ".key -out " + name +
                          ".csr -subj /CN=" + name + " && openssl x509 -req -in " + name + ".csr -CA " +
                          ca + ".pem -CAkey " + ca + ".key -CAcreateserial -days 2 -out " + name +
                          ".pem -extfile " + name + ".ext"),
          0);
    }
  }
  static void TearDownTestSuite() { delete scratch_; }

  void SetUp() override {
    // The TLS client reads the variable whenever it makes a context, not once per process, so a
    // test may still change it after this.
    setenv("QOR_TLS_CA_FILE", scratch_->Path("ca.pem").c_str(), 1);
    kernel_ = qor_base::DMInitKernel(capture_.log(), 0);
  }
  // The kernel goes first, while the log of capture_ and the peer process, both members of the
  // fixture, still exist.
  void TearDown() override {
    qor_base::DMUninitKernel(kernel_);
    unsetenv("QOR_TLS_CA_FILE");
  }

  // Starts a peer with the arguments: program, "server", "--tls", certificate, key, then the extra
  // ones. A second call in one test replaces the earlier server, so the port must be read from
  // server_ again, as Connect does.
  bool Serve(const std::vector<std::string>& program, const std::string& cert,
             const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = program;
    args.insert(args.end(),
                {"server", "--tls", scratch_->Path(cert + ".pem"), scratch_->Path(cert + ".key")});
    args.insert(args.end(), more.begin(), more.end());
    server_ = std::make_unique<PeerProcess>();
    return server_->StartListening(args);
  }

  unsigned int Connect(const std::string& route, const std::string& tls_host, SocketEvents* events) {
    qor_base::CONN_INFO info;
    info.path = route;
    qor_base::CONN_CONFIG config;
    config.use_tls = 1;
    config.tls_host = tls_host;
    return qor_base::DMWebsocketConnect(kernel_, "127.0.0.1",
                                        static_cast<unsigned short>(server_->port()), info,
                                        &SocketEvents::Data, &SocketEvents::Status, events, &config);
  }

  static qor_test::ScratchFolder* scratch_;
  LogCapture capture_;
  void* kernel_ = nullptr;
  std::unique_ptr<PeerProcess> server_;
};

qor_test::ScratchFolder* WsTlsTest::scratch_ = nullptr;

TEST_F(WsTlsTest, TheCertificateIsCheckedAgainstTheNameOrAddressAndANameIsSent) {
  const struct {
    const char* tls_host;
    const char* servername;  // as the server saw it
  } cases[] = {
      {"", "null"},                    // the dotted address connected to
      {"localhost", "\"localhost\""},  // a name: checked and sent
      {"127.0.0.1", "null"},           // an address: checked, never sent
  };
  ASSERT_TRUE(Serve(net_test::NodePeer({}), "good"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tls_host);
    SocketEvents events;
    unsigned int sock = Connect("/headers", c.tls_host, &events);
    ASSERT_NE(sock, kFailed);
    ASSERT_TRUE(events.WaitPackets(1));
    EXPECT_EQ(events.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED});
    const std::string headers = events.Packets()[0].payload;
    // The quotes are part of the match: no name sent reads as a bare null, which a server name
    // spelled "null" could not match.
    EXPECT_NE(headers.find("\"servername\":" + std::string(c.servername)), std::string::npos) << headers;
    // The Host header keeps the address and port connected to, even when tls_host is localhost.
    EXPECT_NE(headers.find("\"host\":\"127.0.0.1:" + std::to_string(server_->port()) + "\""),
              std::string::npos);
    EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
    // events ends with this turn of the loop while the kernel lives on, so the socket is closed
    // and the kernel drained first.
    net_test::Drain(kernel_);
  }
}

TEST_F(WsTlsTest, MessagesTravelBothWaysOverTlsToPython) {
  ASSERT_TRUE(Serve(net_test::PythonPeer({}), "good"));
  SocketEvents events;
  unsigned int sock = Connect("/echo", "localhost", &events);
  ASSERT_NE(sock, kFailed);
  ASSERT_TRUE(events.WaitStatus(SOCKET_CONNECTED));
  // 70000 bytes are above 65535, so the frame needs the 64-bit length form, and above the 16384
  // bytes of one TLS record, so they take at least five records.
  const std::string big = net_test::Pattern(70000, 4);
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, big.data(), static_cast<unsigned>(big.size())));
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, "small", 5));
  ASSERT_TRUE(events.WaitPackets(2));
  // Compared inside EXPECT_TRUE so that a mismatch does not print both 70000-byte payloads.
  EXPECT_TRUE(events.Packets()[0].payload == big);
  EXPECT_EQ(events.Packets()[1].payload, "small");
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
  // 1005 is the code reported for a close frame that carried no status; a connection that just
  // broke off would read 1006.
  EXPECT_TRUE(server_->WaitLine("closed /echo 1005"));
}

TEST_F(WsTlsTest, ARefusedCertificateOrAnOldServerIsAFailedConnect) {
  const struct {
    const char* what;
    const char* cert;
    const char* tls_host;
    std::vector<std::string> more;
    const char* text;
  } cases[] = {
      {"a name the certificate lacks",
       "good",
       "elsewhere.test",
       {},
       "the server's certificate is refused"},
      {"an address the certificate lacks", "elsewhere", "", {}, "the server's certificate is refused"},
      {"a CA nobody trusts", "unknown", "localhost", {}, "the server's certificate is refused"},
      {"a server of TLS 1.1 at most", "good", "localhost", {"--max-tls", "TLSv1.1"}, "sock "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Serve(net_test::NodePeer({}), c.cert, c.more));
    SocketEvents events;
    unsigned int sock = Connect("/headers", c.tls_host, &events);
    // The refusal happens during the handshake, so the connect itself still returns a socket.
    ASSERT_NE(sock, kFailed);
    ASSERT_TRUE(events.WaitStatus(SOCKET_CLOSED));
    net_test::Drain(kernel_);
    // Never connected; a server that also ends the connection brings a second 2.
    for (SOCKET_STATUS status : events.Statuses()) EXPECT_EQ(status, SOCKET_CLOSED);
    EXPECT_TRUE(events.Packets().empty());
    EXPECT_TRUE(capture_.Has(c.text));
    // A socket whose connect failed is still open to the kernel's user: it has to be closed like
    // any other, and that succeeds.
    EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
    net_test::Drain(kernel_);
  }
}

// Unlike a refused certificate, this fails inside the connect call, which returns no socket. No
// server is started and the callbacks may be null, since the call is expected to end before either
// matters.
TEST_F(WsTlsTest, TrustAnchorsThatCannotBeReadStopTheConnect) {
  const struct {
    const char* what;
    std::string file;
    const char* text;
  } cases[] = {
      {"a missing file", scratch_->Path("missing.pem"), "cannot read the trust anchors"},
      {"a file without certificates", scratch_->Path("good.ext"), "no certificate in the trust anchors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the value of SetUp; TearDown unsets it, and the next SetUp puts the suite's CA
    // back.
    setenv("QOR_TLS_CA_FILE", c.file.c_str(), 1);
    qor_base::CONN_INFO info;
    info.path = "/x";
    qor_base::CONN_CONFIG config;
    config.use_tls = 1;
    EXPECT_EQ(
        qor_base::DMWebsocketConnect(kernel_, "127.0.0.1", 443, info, nullptr, nullptr, nullptr, &config),
        kFailed);
    EXPECT_TRUE(capture_.Has(c.text));
  }
}

}  // namespace
