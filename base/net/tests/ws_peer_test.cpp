// Our websocket client against real servers on loopback (npm ws and
// python3-websockets, run by the scripts of peers/), and their clients
// against our server side: messages of every length code in both kinds, a
// message in three fragments, ping and pong, and the closing handshake.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/net/dm_buffer.h"
#include "base/net/dm_kernel.h"
#include "base/net/dm_websocket.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/socket_events.h"
#include "base/net/tests/ws_test_support.h"

using net_test::KernelTest;
using net_test::LogCapture;
using net_test::Pattern;
using net_test::PeerProcess;
using net_test::SocketEvents;
using net_test::WsServer;

namespace {

constexpr unsigned int kFailed = 0xFFFFFFFFu;
const size_t kSizes[] = {0, 125, 126, 65535, 65536, 70000};

class WsPeerTest : public KernelTest<::testing::TestWithParam<std::string>> {
 protected:
  std::vector<std::string> Peer(const std::vector<std::string>& args) {
    return GetParam() == "node" ? net_test::NodePeer(args) : net_test::PythonPeer(args);
  }

  // Our client on the peer server's route, once its handshake is done.
  unsigned int Connect(const std::string& route) {
    if (!server_.StartListening(Peer({"server"}))) return kFailed;
    qor_base::CONN_INFO info;
    info.path = route;
    unsigned int sock =
        qor_base::DMWebsocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(server_.port()),
                                     info, &SocketEvents::Data, &SocketEvents::Status, &events_, nullptr);
    if (sock == kFailed || !events_.WaitStatus(SOCKET_CONNECTED)) return kFailed;
    return sock;
  }

  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& p : events_.Packets()) out.push_back(p.payload);
    return out;
  }

  PeerProcess server_;
  SocketEvents events_;
  std::unique_ptr<WsServer> ours_;
};

TEST_P(WsPeerTest, OurMessagesOfEveryLengthCodeReachThePeerWithTheirKind) {
  unsigned int sock = Connect("/describe");
  ASSERT_NE(sock, kFailed);
  std::vector<std::string> want;
  for (size_t size : kSizes) {
    std::string payload = Pattern(size, static_cast<int>(size));
    ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, payload.data(), static_cast<unsigned>(size)));
    want.push_back("binary " + std::to_string(size) + " " + net_test::Sha1Hex(payload));
  }
  const struct {
    int kind;
    std::string payload;
    const char* name;
  } sends[] = {
      {2, u8"h\u00e9llo w\u00f6rld", "text"}, {1, Pattern(70000, 9), "binary"}, {0, "zero", "binary"}};
  for (const auto& s : sends) {
    void* buffer = qor_base::dmbuffer_new();
    qor_base::dmbuffer_add(buffer, s.payload.data(), static_cast<unsigned>(s.payload.size()));
    ASSERT_TRUE(qor_base::DMWebsocketSendEx(kernel_, sock, buffer, s.kind));
    EXPECT_EQ(qor_base::dmbuffer_get_length(buffer), 0u);
    qor_base::dmbuffer_free(buffer);
    want.push_back(std::string(s.name) + " " + std::to_string(s.payload.size()) + " " +
                   net_test::Sha1Hex(s.payload));
  }
  ASSERT_TRUE(events_.WaitPackets(want.size()));
  EXPECT_EQ(Messages(), want);
  for (const auto& p : events_.Packets()) EXPECT_EQ(p.type, 0);
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
}

TEST_P(WsPeerTest, ThePeersFramesOfEveryLengthCodeComeBackWhole) {
  unsigned int sock = Connect("/echo");
  ASSERT_NE(sock, kFailed);
  std::vector<std::string> want;
  for (size_t size : kSizes) {
    want.push_back(Pattern(size, 3));
    ASSERT_TRUE(
        qor_base::DMWebsocketSend(kernel_, sock, want.back().data(), static_cast<unsigned>(size)));
    // One at a time: each echo is checked as it comes.
    ASSERT_TRUE(events_.WaitPackets(want.size()));
  }
  EXPECT_EQ(Messages(), want);
}

TEST_P(WsPeerTest, AMessageInThreeFragmentsIsDeliveredOnce) {
  unsigned int sock = Connect("/fragments");
  ASSERT_NE(sock, kFailed);
  ASSERT_TRUE(events_.WaitPackets(1));
  net_test::Drain(kernel_);
  EXPECT_EQ(Messages(), std::vector<std::string>{Pattern(100, 1) + Pattern(70000, 2) + Pattern(5, 3)});
}

TEST_P(WsPeerTest, APingIsAnsweredWithAPongThatCarriesItsData) {
  unsigned int sock = Connect("/ping");
  ASSERT_NE(sock, kFailed);
  ASSERT_TRUE(events_.WaitPackets(1));
  EXPECT_EQ(Messages(), std::vector<std::string>{"pong:are you there"});
}

TEST_P(WsPeerTest, ThePeersCloseIsAnsweredAndThenTheConnectionEnds) {
  unsigned int sock = Connect("/close");
  ASSERT_NE(sock, kFailed);
  // The server ends the connection once our answer has come.
  ASSERT_TRUE(events_.WaitStatus(SOCKET_CLOSED));
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
  // 1005: the peer got a close frame, without a code, as our answer.
  EXPECT_TRUE(server_.WaitLine("closed /close 1005"));
  EXPECT_EQ(events_.CountStatus(SOCKET_READ_ERROR), 0);
}

TEST_P(WsPeerTest, ThePeersClientExchangesMessagesWithOurServer) {
  ours_ = std::make_unique<WsServer>(kernel_, 0, true);
  WsServer& ours = *ours_;
  ASSERT_TRUE(ours.Listen());
  PeerProcess client;
  ASSERT_TRUE(client.Start(Peer({"client", std::to_string(ours.port()), "messages"})));
  ASSERT_TRUE(client.WaitLine("done"));
  // The close frame goes out before the connection: the peer sees it (1005:
  // a close frame without a code), not a connection lost without one (1006).
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, ours.First()));
  EXPECT_TRUE(client.WaitLine("closed 1005"));

  EXPECT_EQ(ours.Paths(), std::vector<std::string>{"/client"});
  std::vector<std::string> want;
  for (size_t size : kSizes) want.push_back(Pattern(size, static_cast<int>(size)));
  want.push_back(u8"h\u00e9llo w\u00f6rld");
  want.push_back("frag-one-frag-two-frag-three");
  std::vector<std::string> got;
  for (const auto& p : ours.events().Packets()) got.push_back(p.payload);
  EXPECT_EQ(got, want);
  int echoes = 0;
  for (const std::string& line : client.lines()) {
    if (line.rfind("echo ", 0) != 0) continue;
    ++echoes;
    EXPECT_NE(line.find(" ok"), std::string::npos) << line;
  }
  EXPECT_EQ(echoes, static_cast<int>(want.size()));
  EXPECT_EQ(ours.events().CountStatus(SOCKET_READ_ERROR), 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, WsPeerTest, ::testing::Values("node", "python"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ws answers pings by itself; our server side pings whenever the client has
// been quiet for the read time-out (microseconds), and reads on after it.
class WsServerTimeoutTest : public KernelTest<> {
 protected:
  std::unique_ptr<WsServer> ours_;
};

TEST_F(WsServerTimeoutTest, AQuietClientIsPingedAgainAndAgainWhileItAnswers) {
  ours_ = std::make_unique<WsServer>(kernel_, 100000);
  ASSERT_TRUE(ours_->Listen());
  PeerProcess client;
  ASSERT_TRUE(client.Start(net_test::NodePeer({"client", std::to_string(ours_->port()), "idle"})));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.WaitLine("ping"));
  EXPECT_EQ(ours_->events().CountStatus(SOCKET_READ_ERROR), 0);
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, ours_->First()));
  EXPECT_TRUE(client.WaitLine("closed 1005"));
}

}  // namespace
