// A peer that resets its connection, over every transport, plain and TLS:
// no write after the reset may raise SIGPIPE. The reset is seen by a read;
// then this side writes, as a sender does that has not yet heard of the
// end, and as a websocket close does, which writes its close frame out.
// Each case runs in a child process with the signal's default action, as in
// a host that never touched it; the test sees how the child ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/log/qor_log.h"
#include "base/net/dm_kernel.h"
#include "base/net/dm_websocket.h"
#include "base/net/easyspdy.h"
#include "base/net/kernel_internal.h"
#include "base/net/socket_internal.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/socket_events.h"
#include "base/net/tls_client_internal.h"
#include "platform/testing/scratch_folder.h"

namespace {

enum class Transport { kTcp, kWebsocket, kSpdy };

struct Case {
  const char* name;
  Transport transport;
  bool tls;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Ways the child ends other than by the signal, for the failure message.
enum Exit { kDone = 0, kNoPeer = 2, kNoConnection = 3, kNoEnd = 4, kNoCertificate = 5 };

// What this side writes after the reset.
const std::string kLate(4096, 'q');

bool MakeCertificate(const qor_test::ScratchFolder& scratch) {
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  scratch.Write("cert.ext",
                "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  return scratch.Shell("openssl req -x509" + ec +
                       "-keyout ca.key -out ca.pem -days 2 -subj '/CN=qor reset test ca' "
                       "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
                       "2>/dev/null && openssl req" +
                       ec +
                       "-keyout cert.key -out cert.csr -subj /CN=peer 2>/dev/null && openssl x509 -req "
                       "-in cert.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out cert.pem "
                       "-extfile cert.ext 2>/dev/null") == 0;
}

// The SPDY client's side: the session once connected, and its end.
struct SpdySide {
  static void Connected(easyspdy_client*, easyspdy_session* session, void* user) {
    auto* self = static_cast<SpdySide*>(user);
    const easyspdy_session_callbacks callbacks{&SpdySide::Ended, nullptr, nullptr};
    easyspdy_session_set_user_data(session, self);
    easyspdy_session_set_callbacks(session, &callbacks);
    self->session = session;
    self->connected = true;
  }
  // A stream submitted on the session's thread.
  static void Send(easyspdy_session* session) {
    easyspdy_stream* stream = easyspdy_stream_new();
    easyspdy_headers* headers = easyspdy_headers_new();
    easyspdy_headers_add_header(headers, ":path", "/sock");
    easyspdy_stream_set_headers(stream, headers);
    easyspdy_headers_del(headers);
    easyspdy_stream_add_data(stream, kLate.data(), static_cast<int>(kLate.size()));
    easyspdy_send_stream(session, stream);
    easyspdy_stream_del(stream);
  }
  static void Failed(easyspdy_client*, easyspdy_session*, int, int, void* user) {
    static_cast<SpdySide*>(user)->ended = true;
  }
  static void Ended(easyspdy_session* session, int, void* user) {
    Send(session);
    static_cast<SpdySide*>(user)->ended = true;
  }

  easyspdy_session* session = nullptr;
  std::atomic<bool> connected{false};
  std::atomic<bool> ended{false};
};

// The child: connects to the peer, has it reset, and writes once the end
// is reported.
[[noreturn]] void ResetWhileWriting(const Case& c) {
  signal(SIGPIPE, SIG_DFL);
  qor_test::ScratchFolder scratch("qor_reset_peer");
  std::vector<std::string> args = {QOR_NODE, net_test::PeerScript("reset_peer.js"),
                                   c.transport == Transport::kWebsocket ? "ws" : "raw"};
  if (c.tls) {
    if (!MakeCertificate(scratch)) _exit(kNoCertificate);
    setenv("QOR_TLS_CA_FILE", scratch.Path("ca.pem").c_str(), 1);
    args.insert(args.end(), {"--tls", scratch.Path("cert.pem"), scratch.Path("cert.key")});
    if (c.transport == Transport::kSpdy) args.insert(args.end(), {"--alpn", "spdy/2"});
  }
  net_test::PeerProcess peer;
  if (!peer.StartListening(args)) _exit(kNoPeer);
  const auto port = static_cast<unsigned short>(peer.port());

  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  net_test::SocketEvents events;
  SpdySide spdy;
  easyspdy_client* client = nullptr;
  unsigned int sock = 0xFFFFFFFFu;
  bool connected = false;
  switch (c.transport) {
    case Transport::kTcp: {
      ssl_st* session = c.tls ? qor_base::NewTlsClientSession(qor_base::QorLog::GetInstance(),
                                                              "127.0.0.1", std::string())
                              : nullptr;
      sock = qor_base::ConnectFramed(*qor_base::Kernel(kernel), "127.0.0.1", port,
                                     &net_test::SocketEvents::Data, &net_test::SocketEvents::Status,
                                     &events, session);
      connected = events.WaitStatus(SOCKET_CONNECTED);
      break;
    }
    case Transport::kWebsocket: {
      qor_base::CONN_INFO info;
      info.path = "/reset";
      qor_base::CONN_CONFIG config;
      config.use_tls = c.tls ? 1 : 0;
      sock = qor_base::DMWebsocketConnect(kernel, "127.0.0.1", port, info, &net_test::SocketEvents::Data,
                                          &net_test::SocketEvents::Status, &events, &config);
      // The peer's pings follow its answer; each gets a pong it never reads.
      connected = events.WaitStatus(SOCKET_CONNECTED);
      break;
    }
    case Transport::kSpdy: {
      client = easyspdy_client_new();
      easyspdy_client_start(client);
      const easyspdy_connect_options options{2, static_cast<uint8_t>(c.tls ? 1 : 0), "127.0.0.1"};
      const easyspdy_connect_callbacks callbacks{&SpdySide::Failed, &SpdySide::Connected};
      easyspdy_client_connect(client, "127.0.0.1", port, &options, &callbacks, &spdy);
      connected = net_test::WaitUntil([&] { return spdy.connected.load(); });
      break;
    }
  }
  if (!connected || !peer.WaitLine("accepted")) _exit(kNoConnection);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  peer.WriteLine("reset");
  peer.WaitLine("reset");
  const bool ended =
      c.transport == Transport::kSpdy
          ? net_test::WaitUntil([&] { return spdy.ended.load(); })
          : net_test::WaitUntil([&] {
              return events.CountStatus(SOCKET_CLOSED) + events.CountStatus(SOCKET_READ_ERROR) > 0;
            });
  switch (c.transport) {
    case Transport::kTcp:
      qor_base::DMSend(kernel, sock, 7, kLate.data(), static_cast<unsigned>(kLate.size()));
      break;
    case Transport::kWebsocket:
      qor_base::DMWebsocketSend(kernel, sock, kLate.data(), static_cast<unsigned>(kLate.size()));
      qor_base::DMCloseWebsocket(kernel, sock);
      sock = 0xFFFFFFFFu;
      break;
    case Transport::kSpdy: break;  // its end sent a stream
  }
  // The writes meet the reset socket meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (client) {
    easyspdy_client_stop(client);
    if (spdy.session) easyspdy_session_del(spdy.session);
    easyspdy_client_del(client);
  }
  if (sock != 0xFFFFFFFFu) qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  _exit(ended ? kDone : kNoEnd);
}

class ResetPeer : public testing::TestWithParam<Case> {};

TEST_P(ResetPeer, WritesAfterTheResetRaiseNoSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ResetWhileWriting(GetParam()), testing::ExitedWithCode(kDone), "");
}

INSTANTIATE_TEST_SUITE_P(
    Transports, ResetPeer,
    testing::Values(Case{"tcp", Transport::kTcp, false}, Case{"tls", Transport::kTcp, true},
                    Case{"websocket", Transport::kWebsocket, false},
                    Case{"websocket_tls", Transport::kWebsocket, true},
                    Case{"spdy", Transport::kSpdy, false}, Case{"spdy_tls", Transport::kSpdy, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
