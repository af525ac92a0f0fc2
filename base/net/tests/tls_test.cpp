// Framed connections over TLS, as the websocket layer asks for them: a
// server of the test's own on OpenSSL with a certificate made by the
// openssl tool; the session verifies it against the anchor it was given.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <thread>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "base/net/kernel_internal.h"
#include "base/net/socket_internal.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/raw_peer.h"
#include "base/net/tests/socket_events.h"
#include "platform/testing/scratch_folder.h"

using net_test::LogCapture;
using net_test::PacketBytes;
using net_test::RawListener;
using net_test::RawSocket;
using net_test::SocketEvents;

namespace {

// What ConnectFramed returns when it cannot even start connecting.
constexpr unsigned int kFailed = 0xFFFFFFFFu;

// The kernel is the TLS client, and a thread running OpenSSL on a raw socket is the server. The
// certificate is self-signed, so the same cert.pem serves as the server's certificate and as the
// client's anchor.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        scratch_.Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 "
                       "-subj /CN=localhost -addext subjectAltName=DNS:localhost"),
        0);
    server_ctx_ = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(
        SSL_CTX_use_certificate_file(server_ctx_, scratch_.Path("cert.pem").c_str(), SSL_FILETYPE_PEM),
        1);
    ASSERT_EQ(
        SSL_CTX_use_PrivateKey_file(server_ctx_, scratch_.Path("key.pem").c_str(), SSL_FILETYPE_PEM), 1);
    kernel_ = qor_base::DMInitKernel(capture_.log(), 0);
  }
  void TearDown() override {
    // The order matters: ending the kernel closes its connections, which releases a server thread
    // still waiting in SSL_read, so that the join can return. The context is freed last because
    // that thread uses it.
    qor_base::DMUninitKernel(kernel_);
    if (server_.joinable()) server_.join();
    SSL_CTX_free(server_ctx_);
  }

  // A client session that trusts the test's certificate when `trusting`.
  SSL* ClientSession(bool trusting) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Without this call the session has no anchors at all, so the server's certificate cannot be
    // verified.
    if (trusting) SSL_CTX_load_verify_locations(ctx, scratch_.Path("cert.pem").c_str(), nullptr);
    // Makes a failed verification end the handshake; a client session without it would go on
    // regardless.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(ctx);
    SSL_CTX_free(ctx);  // the session holds its own reference
    // The first call only sends the name to the server. The second makes verification compare it
    // with the certificate, which is issued for localhost although the tests connect to 127.0.0.1.
    SSL_set_tlsext_host_name(ssl, "localhost");
    SSL_set1_host(ssl, "localhost");
    return ssl;
  }

  // Accepts one connection; reads `expect` bytes and answers with `reply`.
  void Serve(size_t expect, std::string reply) {
    // Captures copies, since the parameters are gone before the thread ends. The thread writes
    // server_got_ without a lock, so a test may read it only after joining.
    server_ = std::thread([this, expect, reply] {
      RawSocket conn = listener_.Accept();
      if (!conn.ok()) return;
      SSL* ssl = SSL_new(server_ctx_);
      SSL_set_fd(ssl, conn.fd());
      if (SSL_accept(ssl) == 1) {
        std::string got;
        char buf[4096];
        // One read may return only part of what the client sent, so pieces are added up. An error
        // or the end of the connection leaves server_got_ short, and the test's comparison then
        // fails.
        while (got.size() < expect) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          got.append(buf, static_cast<size_t>(n));
        }
        server_got_ = got;
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_read(ssl, buf, sizeof buf);  // until the client goes
      }
      SSL_free(ssl);
      ERR_clear_error();
    });
  }

  qor_test::ScratchFolder scratch_{"qor_tls"};
  LogCapture capture_;
  void* kernel_ = nullptr;
  SSL_CTX* server_ctx_ = nullptr;
  RawListener listener_;
  SocketEvents events_;
  std::thread server_;
  std::string server_got_;
};

TEST_F(TlsTest, PacketsTravelBothWaysOverAVerifiedSession) {
  std::string request = PacketBytes(1, "login over tls");
  Serve(request.size(), PacketBytes(3, "welcome"));
  // The session passes to the connection along with the call; the tests do not free it themselves.
  unsigned int sock = qor_base::ConnectFramed(
      *qor_base::Kernel(kernel_), "127.0.0.1", static_cast<unsigned short>(listener_.port()),
      &SocketEvents::Data, &SocketEvents::Status, &events_, ClientSession(true));
  ASSERT_NE(sock, kFailed);
  ASSERT_TRUE(events_.WaitStatus(SOCKET_CONNECTED));
  EXPECT_TRUE(qor_base::DMSend(kernel_, sock, 1, "login over tls", 14));
  ASSERT_TRUE(events_.WaitPackets(1));
  EXPECT_EQ(events_.Packets()[0].type, 3);
  EXPECT_EQ(events_.Packets()[0].payload, "welcome");
  // Closing ends the server's last SSL_read, without which the join below would wait on.
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
  server_.join();
  // The server sees the packet with its head: 13 bytes and the 14 of the text, the 27 that Serve
  // was told to expect.
  EXPECT_EQ(server_got_, request);
}

TEST_F(TlsTest, AServerTheSessionDoesNotTrustIsStatusTwo) {
  // The arguments do not matter here: the client refuses the certificate, so the handshake fails
  // before anything is read or answered.
  Serve(1, "");
  unsigned int sock = qor_base::ConnectFramed(
      *qor_base::Kernel(kernel_), "127.0.0.1", static_cast<unsigned short>(listener_.port()),
      &SocketEvents::Data, &SocketEvents::Status, &events_, ClientSession(false));
  ASSERT_NE(sock, kFailed);
  ASSERT_TRUE(events_.WaitStatus(SOCKET_CLOSED));
  // Never connected. libevent may report the failed handshake and then the
  // server's end of the connection: a second 2.
  for (SOCKET_STATUS status : events_.Statuses()) EXPECT_EQ(status, SOCKET_CLOSED);
  EXPECT_TRUE(capture_.Has("the server's certificate is refused"));
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
}

TEST_F(TlsTest, ASessionIsFreedWhenTheConnectCannotStart) {
  // The address cannot be parsed, so the call fails at once and needs no server or callbacks.
  // There is no id to close afterwards.
  EXPECT_EQ(qor_base::ConnectFramed(*qor_base::Kernel(kernel_), "not an address", 443, nullptr, nullptr,
                                    nullptr, ClientSession(true)),
            kFailed);
  EXPECT_TRUE(capture_.Has("fail to connect not an address:443"));
}

}  // namespace
