// The SPDY client and server against npm spdy-transport on loopback, over
// Node's own net and tls: our client with its server over TLS, the protocol
// agreed through ALPN, on both versions, and refused when TLS agrees on none
// or another; its client with our server over plain TCP. Streams carry
// headers and bodies in several DATA frames, and the servers push. NPN
// against openssl s_server, which still speaks it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/net/easyspdy.h"
#include "base/net/spdy_engine_internal.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/spdy_test_support.h"
#include "platform/testing/scratch_folder.h"

using net_test::PeerProcess;
using spdy_test::Recorder;

namespace {

// Builds the command line of the Node peer: the interpreter, the script, then the caller's
// arguments in their order. Callers put the mode word, "server" or "client", first.
std::vector<std::string> SpdyPeer(const std::vector<std::string>& args) {
  std::vector<std::string> all = {QOR_NODE, net_test::PeerScript("spdy_peer.js")};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The parameter is the SPDY version. The certificates are made once for the suite, while each test
// gets its own client, recorder and peer process. events_ is the user pointer of the callbacks, so
// TearDown deletes the sessions, the client and the server while the recorder still exists.
class SpdyTransportTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new qor_test::ScratchFolder("qor_spdy_tls");
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    ASSERT_EQ(scratch_->Shell(
                  "openssl req -x509" + ec +
                  "-keyout ca.key -out ca.pem -days 2 -subj '/CN=qor spdy test ca' "
                  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"),
              0);
    scratch_->Write(
        "good.ext",
        "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // Needs ca.pem and ca.key from the command above, because the test CA signs this certificate.
    // The && makes a failure of either openssl step fail the assertion.
    ASSERT_EQ(scratch_->Shell(
                  "openssl req" + ec +
                  "-keyout good.key -out good.csr -subj /CN=good && openssl x509 -req -in good.csr "
                  "-CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out good.pem -extfile good.ext"),
              0);
  }
  static void TearDownTestSuite() { delete scratch_; }

  void SetUp() override {
    setenv("QOR_TLS_CA_FILE", scratch_->Path("ca.pem").c_str(), 1);
    client_ = easyspdy_client_new();
    ASSERT_EQ(easyspdy_client_start(client_), 0);
  }
  void TearDown() override {
    // Sessions go before the client that made them. The recorder's list keeps its pointers, so a
    // test that deleted a session of events_ itself would have it deleted again here.
    for (easyspdy_session* s : events_.Get(&Recorder::sessions)) easyspdy_session_del(s);
    easyspdy_client_del(client_);
    // Only the test of our own server sets this, and it puts back null once it has deleted the
    // server itself.
    if (server_) easyspdy_server_del(server_);
    peer_.Stop();
    unsetenv("QOR_TLS_CA_FILE");
  }

  // Offers both versions unless told otherwise, so that the client's version decides the outcome.
  // The port is known to peer_ afterwards, and ConnectTls reads it there, so this has to come
  // first.
  bool ServeTls(const std::string& alpn = "spdy/3,spdy/2") {
    return peer_.StartListening(SpdyPeer(
        {"server", "--tls", scratch_->Path("good.pem"), scratch_->Path("good.key"), "--alpn", alpn}));
  }

  // A result of 0 means only that the attempt has begun. The outcome arrives later in events_, as
  // a session or as a connect failure, and each caller waits for the one it expects.
  void ConnectTls(int version) {
    easyspdy_connect_options options{static_cast<uint16_t>(version), 1, nullptr};
    easyspdy_connect_callbacks cc = events_.ConnectCallbacks();
    ASSERT_EQ(easyspdy_client_connect(client_, "127.0.0.1", static_cast<unsigned short>(peer_.port()),
                                      &options, &cc, &events_),
              0);
  }

  static qor_test::ScratchFolder* scratch_;
  Recorder events_;
  easyspdy_client* client_ = nullptr;
  easyspdy_server* server_ = nullptr;
  PeerProcess peer_;
};

qor_test::ScratchFolder* SpdyTransportTest::scratch_ = nullptr;

INSTANTIATE_TEST_SUITE_P(Versions, SpdyTransportTest, ::testing::Values(2, 3));

TEST_P(SpdyTransportTest, OurClientTalksToItsServerOverTls) {
  const int v = GetParam();
  ASSERT_TRUE(ServeTls());
  ConnectTls(v);
  ASSERT_TRUE(events_.WaitSessions(1));
  easyspdy_session* session = events_.Get(&Recorder::sessions)[0];
  // Three DATA frames of the body.
  const std::string body(40000, 'q');
  // The path /push makes the peer open a pushed stream besides its reply, hence the wait for two
  // streams below.
  spdy_test::Pairs pairs = spdy_test::RequestHeaders(v, "/push");
  pairs.emplace_back("x-test", "qor");
  // The returned id ties the results together: the reply must carry it as its own id, the pushed
  // stream as its associated id.
  const int id = spdy_test::SendRequest(session, pairs, &body);
  ASSERT_TRUE(peer_.WaitLine("stream "));
  // The alpn part shows what TLS agreed on. The server lists spdy/3 first, so for version 2 the
  // answer spdy/2 proves that the client's choice counted.
  EXPECT_EQ(peer_.lines().back(), "stream POST /push x-test=qor alpn=spdy/" + std::to_string(v));
  std::string line;
  ASSERT_TRUE(peer_.WaitLine("body ", &line));
  // Compared inside EXPECT_TRUE so that a mismatch prints a length and not 40000 letters. The
  // right length is 40007: six characters before the body and the closing quote after it.
  EXPECT_TRUE(line == "body \"" + body + "\"") << line.size();
  ASSERT_TRUE(events_.WaitStreams(2));
  std::vector<spdy_test::Stream> got = events_.Get(&Recorder::streams);
  // The two streams may be recorded in either order. The pushed one is told by its nonzero
  // associated id, the reply has 0 there.
  const spdy_test::Stream& pushed = got[0].assoc_id ? got[0] : got[1];
  const spdy_test::Stream& reply = got[0].assoc_id ? got[1] : got[0];
  EXPECT_EQ(pushed.assoc_id, id);
  EXPECT_EQ(pushed.body, "pushed body");
  EXPECT_EQ(pushed.Header("x-push"), "1");
  EXPECT_EQ(reply.id, id);
  EXPECT_EQ(reply.body, "reply one, reply two");
  // The 20 bytes are the sum over the reply's frames: 9 for "reply one", 2 for the comma and
  // space, 9 for "reply two".
  EXPECT_EQ(reply.data_size, 20);
  EXPECT_EQ(reply.Header("x-reply"), "transport");
  // Version 2 names this header without the colon, version 3 with it. Only the first three
  // characters are compared, as a reason phrase may follow the code.
  EXPECT_EQ(reply.Header(v == 2 ? "status" : ":status").substr(0, 3), "200");
  EXPECT_TRUE(events_.Get(&Recorder::errors).empty());
}

TEST_P(SpdyTransportTest, TlsThatAgreesOnNoneOrAnotherProtocolFailsTheConnect) {
  const int v = GetParam();
  const std::string other = v == 2 ? "spdy/3" : "spdy/2";
  for (const std::string& alpn : {std::string("none"), other}) {
    SCOPED_TRACE(alpn);
    peer_.Stop();
    ASSERT_TRUE(ServeTls(alpn));
    // Both rounds share events_, so failures add up: 0 before the first round, 1 before the
    // second. Waiting for a list that is merely not empty would end the second round on the first
    // one's failure.
    const size_t before = events_.Get(&Recorder::connect_failures).size();
    ConnectTls(v);
    ASSERT_TRUE(events_.Wait([&](Recorder& r) { return r.connect_failures.size() > before; }));
    // With no ALPN the handshake succeeds without a protocol; with another
    // name alone Node may end the handshake with an alert instead.
    const int why = events_.Get(&Recorder::connect_failures).back().first;
    if (alpn == "none")
      EXPECT_EQ(why, EASYSPDY_CONNECT_NO_PROTOCOL);
    else
      EXPECT_TRUE(why == EASYSPDY_CONNECT_NO_PROTOCOL || why == EASYSPDY_CONNECT_REFUSED) << why;
  }
  EXPECT_TRUE(events_.Get(&Recorder::sessions).empty());
}

// NPN alone, as openssl s_server speaks it (TLS 1.2: TLS 1.3 has no NPN).
TEST_P(SpdyTransportTest, NpnAloneAgreesOnTheVersionOrOnNothing) {
  const int v = GetParam();
  const std::string same = "spdy/" + std::to_string(v);
  const std::string other = v == 2 ? "spdy/3" : "spdy/2";
  for (const std::string& offered : {same, other}) {
    SCOPED_TRACE(offered);
    PeerProcess server;
    // Port 0 lets the system choose, and the ACCEPT line tells which port it was. With -naccept 1
    // the server ends after a single connection, so each offer gets a server of its own.
    ASSERT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1_2", "-cert",
                              scratch_->Path("good.pem"), "-key", scratch_->Path("good.key"),
                              "-nextprotoneg", offered, "-naccept", "1"}));
    std::string line;
    ASSERT_TRUE(server.WaitLine("ACCEPT ", &line));
    const unsigned short port = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(':') + 1)));
    Recorder events;
    easyspdy_connect_options options{static_cast<uint16_t>(v), 1, nullptr};
    easyspdy_connect_callbacks cc = events.ConnectCallbacks();
    ASSERT_EQ(easyspdy_client_connect(client_, "127.0.0.1", port, &options, &cc, &events), 0);
    // Waits for either outcome, so that the wrong one fails in the checks below at once and not by
    // running out of time.
    ASSERT_TRUE(
        events.Wait([](Recorder& r) { return !r.sessions.empty() || !r.connect_failures.empty(); }));
    if (offered == same) {
      EXPECT_EQ(events.Get(&Recorder::sessions).size(), 1u);
    } else {
      // Our selection declines, which OpenSSL makes a failed handshake.
      ASSERT_EQ(events.Get(&Recorder::connect_failures).size(), 1u);
      EXPECT_EQ(events.Get(&Recorder::connect_failures)[0].first, EASYSPDY_CONNECT_REFUSED);
      EXPECT_TRUE(events.Get(&Recorder::sessions).empty());
    }
    // TearDown knows only the sessions of events_. Those of this round's recorder have to go here,
    // before the recorder itself leaves scope.
    for (easyspdy_session* s : events.Get(&Recorder::sessions)) easyspdy_session_del(s);
  }
}

TEST_P(SpdyTransportTest, AServerCertificateOfAnUntrustedIssuerFailsTheConnect) {
  ASSERT_TRUE(ServeTls());
  // The system's anchors do not hold the test's CA.
  unsetenv("QOR_TLS_CA_FILE");
  // The variable was set when the client started and is removed just before the connect. The
  // expected refusal therefore also requires that the anchors are looked up no earlier than here.
  ConnectTls(GetParam());
  ASSERT_TRUE(events_.Wait([](Recorder& r) { return !r.connect_failures.empty(); }));
  EXPECT_EQ(events_.Get(&Recorder::connect_failures)[0].first, EASYSPDY_CONNECT_REFUSED);
  EXPECT_TRUE(events_.Get(&Recorder::sessions).empty());
}

TEST_P(SpdyTransportTest, ItsClientTalksToOurServerOverTcp) {
  const int v = GetParam();
  Recorder server_events;
  // Set before the server starts, so that no request can arrive without a handler. The version is
  // captured by value and goes to Answer with each request.
  server_events.handler = [v](easyspdy_session* s, easyspdy_stream* r) { spdy_test::Answer(s, r, v); };
  easyspdy_server_callbacks sc = server_events.ServerCallbacks();
  server_ = easyspdy_server_new(v, &sc, nullptr, &server_events);
  ASSERT_EQ(easyspdy_server_start(server_, "127.0.0.1", 0), 0);
  // The server was started on port 0, so the port the system chose has to be read back from the
  // object behind the C handle.
  const unsigned short port = static_cast<qor_base::CQorSpdySer*>(server_)->port();
  for (const char* route : {"/push", "/echo"}) {
    SCOPED_TRACE(route);
    PeerProcess client;
    ASSERT_TRUE(client.Start(SpdyPeer({"client", std::to_string(port), std::to_string(v), route})));
    ASSERT_TRUE(client.WaitLine("done")) << ::testing::PrintToString(client.lines());
    std::vector<std::string> want = {"response 200 x-reply=qor"};
    if (std::string(route) == "/push") {
      want = {"response 200 x-reply=qor", "push /pushed x-push=1", "push body \"pushed body\"",
              "body \"\"", "done"};
    } else {
      want = {"response 200 x-reply=qor", "body \"echo:hello from transport\"", "done"};
    }
    std::vector<std::string> lines = client.lines();
    // Responses, pushes and bodies may be printed in different orders, so both lists are sorted up
    // to their last element. "done" stays out of the sort and must still come last. The wait above
    // guarantees at least one line, which keeps end() - 1 valid.
    std::sort(lines.begin(), lines.end() - 1);
    std::sort(want.begin(), want.end() - 1);
    EXPECT_EQ(lines, want);
  }
  ASSERT_TRUE(server_events.WaitStreams(2));
  // The client processes run one after the other, so index 1 is the request of the second route,
  // /echo.
  const spdy_test::Stream got = server_events.Get(&Recorder::streams)[1];
  EXPECT_EQ(got.body, "hello from transport");
  EXPECT_EQ(got.Header("x-test"), "transport");
  EXPECT_EQ(got.Header(v == 2 ? "url" : ":path"), "/echo");
  // Gives the events of both sessions time to arrive before the sessions are deleted. The result
  // is not asserted.
  server_events.Wait([](Recorder& r) { return r.session_events.size() == 2; });
  for (easyspdy_session* s : server_events.Get(&Recorder::sessions)) easyspdy_session_del(s);
  // Deleted here and not in TearDown, because server_events is local to this test and the server
  // still points to it.
  easyspdy_server_del(server_);
  server_ = nullptr;
}

}  // namespace
