// Our websocket client and server side against raw sockets of the test's
// own that write crafted bytes and read exactly what the kernel sends: the
// request and answer texts, answers that come in pieces or are refused,
// frame heads and masks, doubled close frames, bad frames, the bounded
// request, time-outs, and the close frame written out before the connection
// goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_buffer.h"
#include "base/net/dm_kernel.h"
#include "base/net/dm_websocket.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/raw_peer.h"
#include "base/net/tests/socket_events.h"
#include "base/net/tests/ws_test_support.h"

using net_test::KernelTest;
using net_test::LogCapture;
using net_test::RawListener;
using net_test::RawSocket;
using net_test::SocketEvents;
using net_test::WsServer;

namespace {

constexpr unsigned int kFailed = 0xFFFFFFFFu;

// A frame as a peer writes it: final, unmasked unless a key is given.
std::string Frame(uint8_t first, const std::string& payload, const std::string& key = "") {
  // The caller gives the whole first byte, final bit and opcode together: 0x81 is a final text
  // frame, 0x82 binary, 0x88 close, 0x89 ping and 0x8A pong.
  std::string out(1, static_cast<char>(first));
  const char mask_bit = key.empty() ? '\0' : '\x80';
  if (payload.size() <= 125) {
    out += static_cast<char>(mask_bit | static_cast<char>(payload.size()));
  } else {
    // There is no eight-byte form here, so payloads must not be longer than 65535 bytes. The cases
    // with larger lengths write their heads out by hand.
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(payload.size() >> 8);
    out += static_cast<char>(payload.size());
  }
  // The key is either empty or exactly four characters, since the mask below takes its index
  // modulo 4.
  out += key;
  for (size_t i = 0; i < payload.size(); ++i)
    out += key.empty() ? payload[i] : static_cast<char>(payload[i] ^ key[i % 4]);
  return out;
}

// Reads one frame the kernel wrote; the payload unmasked.
struct ReadFrame {
  uint8_t first = 0;
  bool masked = false;
  std::string head;  // the length bytes as sent (byte 1 and what follows, key excluded)
  std::string payload;
  // Stays false when the peer's read came up short, so a test can tell a missing frame from an
  // empty one.
  bool ok = false;
};

// Takes exactly one frame off the socket: two bytes, then as many length bytes as the code asks
// for, the key if the mask bit is set, and the payload. Nothing behind the frame is touched, so
// calls in a row return the frames in the order in which they were sent.
ReadFrame Next(RawSocket& peer) {
  ReadFrame f;
  std::string two = peer.Read(2);
  if (two.size() != 2) return f;
  f.first = static_cast<uint8_t>(two[0]);
  f.masked = (two[1] & 0x80) != 0;
  uint64_t length = two[1] & 0x7F;
  f.head = two.substr(1);
  if (length == 126 || length == 127) {
    std::string more = peer.Read(length == 126 ? 2 : 8);
    f.head += more;
    length = 0;
    // The bytes are taken as unsigned, or those from 0x80 up would be extended with ones and spoil
    // the sum. For 01 11 70 the length goes 1, 273, 70000.
    for (unsigned char c : more) length = (length << 8) | c;
  }
  std::string key = f.masked ? peer.Read(4) : "";
  f.payload = peer.Read(static_cast<size_t>(length));
  // The payload is still masked when this returns early; only a frame with ok set has been
  // unmasked.
  if (f.payload.size() != length) return f;
  for (size_t i = 0; i < f.payload.size() && f.masked; ++i)
    f.payload[i] = static_cast<char>(f.payload[i] ^ key[i % 4]);
  f.ok = true;
  return f;
}

// The value of a header line of a request or answer.
std::string Header(const std::string& block, const std::string& name) {
  // The line end before the name and the colon behind it keep the name from matching inside a
  // value or a longer name. The same 4 characters are skipped below: two of line end, one colon
  // and one blank. The search is case-sensitive.
  size_t at = block.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  at += name.size() + 4;
  return block.substr(at, block.find("\r\n", at) - at);
}

// Reads a header block up to and including its empty line. It goes byte by byte so that frames
// sent right behind the block stay in the socket for Next. If the peer stops early, the part read
// so far is returned.
std::string ReadBlock(RawSocket& peer) {
  std::string block;
  while (block.find("\r\n\r\n") == std::string::npos) {
    std::string one = peer.Read(1);
    if (one.empty()) break;
    block += one;
  }
  return block;
}

// The test plays the server on a raw socket. Connect stops after the request, so a test can write
// an answer of its own; Open goes on to a finished handshake.
class WsClientRawTest : public KernelTest<> {
 protected:
  // Our client to the raw listener; the request it sent comes back.
  unsigned int Connect(RawSocket* peer, std::string* request,
                       const std::string& path = "/feedhub_plugin") {
    qor_base::CONN_INFO info;
    info.path = path;
    unsigned int sock =
        qor_base::DMWebsocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(server_.port()),
                                     info, &SocketEvents::Data, &SocketEvents::Status, &events_, nullptr);
    // EXPECT is used in these helpers because ASSERT cannot return from a function that has a
    // result.
    EXPECT_NE(sock, kFailed);
    *peer = server_.Accept();
    EXPECT_TRUE(peer->ok());
    *request = ReadBlock(*peer);
    return sock;
  }
  // The accept value depends on the key, and the key differs from request to request, so the
  // answer has to be made from the request just read.
  std::string Answer(const std::string& request) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           net_test::AcceptFor(Header(request, "Sec-WebSocket-Key")) + "\r\n\r\n";
  }
  // Connected and answered.
  unsigned int Open(RawSocket* peer) {
    std::string request;
    unsigned int sock = Connect(peer, &request);
    EXPECT_TRUE(peer->Write(Answer(request)));
    // Without this wait a test could send before the handshake is done, and the send would be
    // refused.
    EXPECT_TRUE(events_.WaitStatus(SOCKET_CONNECTED));
    return sock;
  }

  RawListener server_;
  // The kernel gets this object's address and hands it to the callbacks, so it must live as long
  // as they can run.
  SocketEvents events_;
};

TEST_F(WsClientRawTest, TheRequestNamesThePeerThePathAndAFreshKey) {
  RawSocket peer;
  std::string request;
  Connect(&peer, &request);
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /feedhub_plugin HTTP/1.1");
  const std::string port = std::to_string(server_.port());
  EXPECT_EQ(Header(request, "Host"), "127.0.0.1:" + port);
  EXPECT_EQ(Header(request, "Connection"), "Upgrade");
  EXPECT_EQ(Header(request, "Upgrade"), "WebSocket");
  EXPECT_EQ(Header(request, "Origin"), "http://127.0.0.1");
  EXPECT_EQ(Header(request, "Sec-WebSocket-Protocol"), "feedhub_plugin");
  EXPECT_EQ(Header(request, "Sec-WebSocket-Version"), "13");
  EXPECT_EQ(Header(request, "Sec-WebSocket-Key").size(), 24u);
  net_test::Drain(kernel_);
  EXPECT_TRUE(events_.Statuses().empty()) << "no status before the answer";
}

TEST_F(WsClientRawTest, AnAnswerInTwoReadsIsCheckedOnceAndFramesBehindItAreReadAtOnce) {
  RawSocket peer;
  std::string request;
  unsigned int sock = Connect(&peer, &request);
  std::string answer = Answer(request);
  // The status line takes 34 bytes, so the cut falls inside the word "Upgrade" of the next line.
  // The client must keep this part and wait, neither refusing it nor reporting a connection.
  ASSERT_TRUE(peer.Write(answer.substr(0, 40)));
  win::Sleep(30);
  net_test::Drain(kernel_);
  EXPECT_TRUE(events_.Statuses().empty());
  // The frame comes in the same write as the end of the answer. No further bytes arrive to wake
  // the reader, so the client has to read on behind the header block by itself.
  ASSERT_TRUE(peer.Write(answer.substr(40) + Frame(0x81, "first words")));
  ASSERT_TRUE(events_.WaitPackets(1));
  EXPECT_EQ(events_.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED});
  EXPECT_EQ(events_.Packets()[0].payload, "first words");
  EXPECT_EQ(events_.Packets()[0].sock, sock);
}

TEST_F(WsClientRawTest, ARefusedAnswerIsAFailedConnect) {
  // The second accept value is correct for the sample key of RFC 6455, but not for the random key
  // that this client sent, so it is well formed and still wrong.
  const struct {
    const char* what;
    std::string answer;
    const char* text;
  } cases[] = {
      {"a 400 answer", "HTTP/1.1 400 Bad Request\r\nContent-Length: 5\r\n\r\nnope.",
       "the answer is not 101"},
      {"a wrong accept value",
       "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       "Sec-WebSocket-Accept is wrong"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own events, so the statuses of one cannot satisfy the wait of another.
    SocketEvents events;
    qor_base::CONN_INFO info;
    info.path = "/x";
    unsigned int sock =
        qor_base::DMWebsocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(server_.port()),
                                     info, &SocketEvents::Data, &SocketEvents::Status, &events, nullptr);
    RawSocket peer = server_.Accept();
    ReadBlock(peer);
    ASSERT_TRUE(peer.Write(c.answer));
    // A refused handshake is reported as closed, not as a read error, and the reason is found only
    // in the log.
    ASSERT_TRUE(events.WaitStatus(SOCKET_CLOSED));
    EXPECT_TRUE(capture_.Has(c.text));
    // A good frame after the refusal shows that the client no longer reads: it must bring neither
    // a packet nor a second status.
    ASSERT_TRUE(peer.Write(Frame(0x82, "after the refusal")));
    net_test::Drain(kernel_);
    win::Sleep(30);
    net_test::Drain(kernel_);
    EXPECT_EQ(events.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CLOSED})
        << "reported once, never connected";
    EXPECT_TRUE(events.Packets().empty());
    // The socket number stays known after the report and still has to be closed by its user.
    EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
    net_test::Drain(kernel_);  // no callback still runs for `events`
  }
}

TEST_F(WsClientRawTest, FramesCarryTheLengthCodeAndAFreshMaskEach) {
  RawSocket peer;
  unsigned int sock = Open(&peer);
  // The second byte is the length code with the mask bit on top: 125 gives FD, 126 gives FE and
  // 127 gives FF. The sizes lie at the edges between the three forms.
  const struct {
    uint32_t size;
    std::string code;  // byte 1 (mask bit set) and the length bytes
  } cases[] = {
      {0, "\x80"},
      {125, "\xFD"},
      {126, std::string("\xFE\x00\x7E", 3)},
      {65535, "\xFE\xFF\xFF"},
      {65536, std::string("\xFF\x00\x00\x00\x00\x00\x01\x00\x00", 9)},
      {70000, std::string("\xFF\x00\x00\x00\x00\x00\x01\x11\x70", 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string payload = net_test::Pattern(c.size, 5);
    ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, payload.data(), c.size));
    ReadFrame f = Next(peer);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.first, 0x82);
    EXPECT_TRUE(f.masked);
    EXPECT_EQ(f.head, c.code);
    EXPECT_EQ(f.payload, payload);
  }
  // The same bytes twice go out under two keys.
  std::string bytes(32, 'k');
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, bytes.data(), 32));
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, bytes.data(), 32));
  // Each frame is 2 bytes of head, 4 of key and 32 of payload, 38 in all.
  std::string two = peer.Read(2 * (2 + 4 + 32));
  // Key and masked payload of the first frame start at byte 2, those of the second at 38 + 2 = 40.
  // The payloads are equal, so a difference can only come from the key.
  EXPECT_NE(two.substr(2, 36), two.substr(40, 36));
  // Kinds of DMWebsocketSendEx.
  for (int kind : {2, 1}) {
    void* buffer = qor_base::dmbuffer_new();
    qor_base::dmbuffer_add(buffer, "kind", 4);
    ASSERT_TRUE(qor_base::DMWebsocketSendEx(kernel_, sock, buffer, kind));
    // The send takes the contents, but the buffer itself still belongs to the caller.
    qor_base::dmbuffer_free(buffer);
    ReadFrame f = Next(peer);
    // Kind 2 goes out as text and kind 1 as binary.
    EXPECT_EQ(f.first, kind == 2 ? 0x81 : 0x82);
    EXPECT_EQ(f.payload, "kind");
  }
}

TEST_F(WsClientRawTest, NothingIsSentBeforeTheHandshakeIsDone) {
  RawSocket peer;
  std::string request;
  unsigned int sock = Connect(&peer, &request);
  // The request is out but the answer is not, so the send must fail at once and must not be
  // queued.
  EXPECT_FALSE(qor_base::DMWebsocketSend(kernel_, sock, "early", 5));
  EXPECT_TRUE(capture_.Has("the websocket handshake is not done"));
  ASSERT_TRUE(peer.Write(Answer(request)));
  ASSERT_TRUE(events_.WaitStatus(SOCKET_CONNECTED));
  EXPECT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, "late", 4));
  // The first frame to arrive is "late", so nothing of the earlier attempt was kept and sent after
  // the handshake.
  EXPECT_EQ(Next(peer).payload, "late");
}

TEST_F(WsClientRawTest, TwoClosesFromTheServerAreAnsweredOnce) {
  RawSocket peer;
  unsigned int sock = Open(&peer);
  // Both closes are in one write, so the second is likely to be there already when the first is
  // being answered.
  ASSERT_TRUE(peer.Write(Frame(0x88, "") + Frame(0x88, "")));
  ReadFrame answer = Next(peer);
  EXPECT_EQ(answer.first, 0x88);
  EXPECT_TRUE(answer.masked);
  EXPECT_EQ(answer.payload, "");
  // The next frame after the answer is the one sent after it: no second close.
  net_test::Drain(kernel_);
  win::Sleep(30);
  // Frames leave in the order in which they were made, so a second close would arrive ahead of
  // this marker. That is a firmer proof than waiting for nothing to come.
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, "marker", 6));
  ReadFrame next = Next(peer);
  EXPECT_EQ(next.first, 0x82);
  EXPECT_EQ(next.payload, "marker");
  // Our own close adds none either, and the socket closes.
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
  EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(WsClientRawTest, BadFramesFromTheServerAreReadErrors) {
  // The upper-half case has 5 in its lower half, so a reader that looked only there would take it
  // for a short frame. The last length is 0x04000001, or 67108865 bytes, and only its head is
  // sent: it must be refused without waiting for the payload.
  const struct {
    const char* what;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"a masked frame", Frame(0x82, "masked", "abcd"), "a masked frame from the server"},
      {"a 64-bit length with its upper half set",
       std::string("\x82\x7F\x00\x00\x00\x01\x00\x00\x00\x05", 10), "non-zero upper half"},
      {"a length over the packet cap", std::string("\x82\x7F\x00\x00\x00\x00\x04\x00\x00\x01", 10),
       "is over the cap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SocketEvents events;
    qor_base::CONN_INFO info;
    info.path = "/x";
    unsigned int sock =
        qor_base::DMWebsocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(server_.port()),
                                     info, &SocketEvents::Data, &SocketEvents::Status, &events, nullptr);
    RawSocket peer = server_.Accept();
    ASSERT_TRUE(peer.Write(Answer(ReadBlock(peer))));
    ASSERT_TRUE(events.WaitStatus(SOCKET_CONNECTED));
    // A correct frame follows the bad one. It must not be delivered, since after a bad head there
    // is no telling where the next frame begins.
    ASSERT_TRUE(peer.Write(c.bytes + Frame(0x82, "never read")));
    ASSERT_TRUE(events.WaitStatus(SOCKET_READ_ERROR));
    EXPECT_TRUE(capture_.Has(c.text));
    net_test::Drain(kernel_);
    EXPECT_TRUE(events.Packets().empty());
    EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
    net_test::Drain(kernel_);  // no callback still runs for `events`
  }
}

TEST_F(WsClientRawTest, CloseWritesTheCloseFrameOutBeforeTheSocketGoes) {
  RawSocket peer;
  unsigned int sock = Open(&peer);
  // This is 3145728 bytes. The peer has read none of it when the close is called, so the rest is
  // still waiting in the kernel's output.
  std::string big = net_test::Pattern(3 << 20, 1);  // more than the socket buffers hold at once
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, sock, big.data(), static_cast<unsigned>(big.size())));
  ASSERT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
  // The number is given up at once, although the output behind it is still being written; a second
  // close finds nothing and says so in the log.
  EXPECT_FALSE(qor_base::DMCloseWebsocket(kernel_, sock));
  EXPECT_TRUE(capture_.Has("socket " + std::to_string(sock) + " not find"));
  ReadFrame data = Next(peer);
  EXPECT_EQ(data.payload.size(), big.size());
  EXPECT_TRUE(data.payload == big);
  // The close frame comes behind all of the data, and the connection ends only after it. Dropping
  // the output at the close would cut the big message short.
  ReadFrame close = Next(peer);
  EXPECT_EQ(close.first, 0x88);
  EXPECT_TRUE(close.masked);
  EXPECT_TRUE(peer.WaitClosed());
  net_test::Drain(kernel_);
  // A close that the user asked for is not reported back; the only status is the one from the
  // handshake.
  EXPECT_EQ(events_.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED})
      << "no status after the close";
}

// --- our server side ----------------------------------------------------------------

std::string Request(const std::string& path, const std::string& origin = "http://127.0.0.1") {
  // The key is the one of RFC 6455's example, so the accept value in the answer is known. The Host
  // names port 9 whatever port the server listens on, so an answer with that port can only have
  // echoed the request.
  return "GET " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1:9\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
         origin + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A server that pings and never reads the pongs: once more than the bound
// of them waits, the connection is reported closed with one line, and
// reading stops.
TEST_F(WsClientRawTest, PongsThatAreNeverReadCloseTheConnectionAtTheBoundWithOneLine) {
  RawSocket peer;
  unsigned int sock = Open(&peer);
  std::string pings;
  // A ping is 2 + 125 = 127 bytes, so one round of 1000 makes 127000 bytes and the 500 rounds
  // below 63.5 million.
  for (int i = 0; i < 1000; ++i) pings += Frame(0x89, std::string(125, 'p'));
  // 64 MB of pings; the writes stop once this side stops reading.
  std::thread writer([&] {
    for (int i = 0; i < 500 && peer.Write(pings); ++i) {
    }
  });
  // Some 130,000 pongs are made before the bound: slow under a sanitizer.
  EXPECT_TRUE(net_test::WaitUntil([&] { return events_.CountStatus(SOCKET_CLOSED) > 0; }, 120));
  // Once the connection has been reported closed, the socket takes no more output even though its
  // number is still known.
  EXPECT_FALSE(qor_base::DMWebsocketSend(kernel_, sock, "late", 4));
  EXPECT_EQ(capture_.Count("bytes of output unsent"), 1);
  // This has to come before the join: the writer may be blocked in a write that ends only when the
  // connection goes.
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, sock));
  // The peer's writes fail once the socket is gone.
  writer.join();
  // Counted after the join, so that neither the writer's last pings nor the close can have added a
  // second report unnoticed.
  EXPECT_EQ(events_.CountStatus(SOCKET_CLOSED), 1);
}

// The test plays the client on raw sockets against the server side of the kernel. Listen comes
// first in each test, as it makes the server with the read time-out wanted there.
class WsServerRawTest : public KernelTest<> {
 protected:
  WsServer& Listen(int read_timeout = 0) {
    server_ = std::make_unique<WsServer>(kernel_, read_timeout);
    EXPECT_TRUE(server_->Listen());
    return *server_;
  }

  // A raw client whose request our server has answered.
  RawSocket Open(WsServer& server, const std::string& path = "/quotes") {
    RawSocket client = RawSocket::Connect(server.port());
    EXPECT_TRUE(client.Write(Request(path)));
    // The answer is read off completely, so the next bytes on this socket are frames; it is kept
    // for the test that compares its text.
    answer_ = ReadBlock(client);
    EXPECT_TRUE(server.WaitPath());
    return client;
  }

  std::unique_ptr<WsServer> server_;
  std::string answer_;
};

TEST_F(WsServerRawTest, TheAnswerAcceptsTheKeyAndEchoesOriginAndHost) {
  WsServer& server = Listen();
  // The query must reach the server with the path, while the location in the answer ends in a bare
  // slash.
  RawSocket client = Open(server, "/quotes?x=1");
  EXPECT_EQ(answer_,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nWebSocket-Origin: http://127.0.0.1\r\n"
            "WebSocket-Location: ws://127.0.0.1:9/\r\n\r\n");
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/quotes?x=1"});
  ASSERT_TRUE(client.Write(Frame(0x82, "to the server", "k3y!")));
  ASSERT_TRUE(server.events().WaitPackets(1));
  EXPECT_EQ(server.events().Packets()[0].payload, "to the server");
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, server.First(), "to the client", 13));
  ReadFrame f = Next(client);
  // The mask goes one way only: the client's frame above had to carry a key, and the server's must
  // not.
  EXPECT_FALSE(f.masked);
  EXPECT_EQ(f.payload, "to the client");
}

TEST_F(WsServerRawTest, RequestsOverTheBoundsOrWithoutTheirHeadersAreRefused) {
  const struct {
    const char* what;
    std::string request;
    const char* text;
  } cases[] = {
      {"an over-long path", Request("/" + std::string(2000, 'p')), "the request's path is too long"},
      {"no Origin", "GET / HTTP/1.1\r\nHost: h\r\nSec-WebSocket-Key: k\r\n\r\n",
       "the request has no Origin"},
      {"an over-long Origin", Request("/", "http://" + std::string(600, 'o')),
       "Origin or Host is too long"},
      {"a header that never ends", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'x'),
       "header is too long"},
  };
  WsServer& server = Listen();
  // One server serves all the cases, and its read errors add up. Waiting for the first, second,
  // third and fourth in turn keeps a case from passing on the error of the case before it.
  int errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawSocket client = RawSocket::Connect(server.port());
    ASSERT_TRUE(client.Write(c.request));
    ASSERT_TRUE(server.events().WaitStatus(SOCKET_READ_ERROR, ++errors));
    EXPECT_TRUE(capture_.Has(c.text)) << c.text;
    // A refused client gets no HTTP error text, not even one byte.
    EXPECT_EQ(client.Read(1, 100), "") << "no answer";
  }
  // The path is reported only for an accepted request, so four refusals leave the list empty.
  EXPECT_TRUE(server.Paths().empty());
}

TEST_F(WsServerRawTest, TwoClosesFromTheClientAreAnsweredOnceAndCloseWritesItsFrameOut) {
  WsServer& server = Listen();
  RawSocket client = Open(server);
  // Even an empty frame from a client needs the mask bit and a key, or it would be a read error
  // and not a close.
  ASSERT_TRUE(client.Write(Frame(0x88, "", "abcd") + Frame(0x88, "", "efgh")));
  ReadFrame answer = Next(client);
  EXPECT_EQ(answer.first, 0x88);
  EXPECT_FALSE(answer.masked);
  net_test::Drain(kernel_);
  win::Sleep(30);
  // As on the client side, a second close would come ahead of this marker.
  ASSERT_TRUE(qor_base::DMWebsocketSend(kernel_, server.First(), "marker", 6));
  EXPECT_EQ(Next(client).payload, "marker");
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, server.First()));
  EXPECT_TRUE(client.WaitClosed());

  // A connection that sent no close gets ours before it goes.
  RawSocket second = Open(server);
  // Makes sure that the second connection is in the list before its entry is taken below.
  ASSERT_TRUE(server.WaitConnections(2));
  EXPECT_TRUE(qor_base::DMCloseWebsocket(kernel_, server.Connections()[1]));
  ReadFrame close = Next(second);
  EXPECT_EQ(close.first, 0x88);
  EXPECT_EQ(close.payload, "");
  EXPECT_TRUE(second.WaitClosed());
}

TEST_F(WsServerRawTest, AnUnmaskedFrameFromTheClientIsAReadError) {
  WsServer& server = Listen();
  RawSocket client = Open(server);
  // Without a key the mask bit is clear, which the server side does not take from a client,
  // however correct the rest of the frame is.
  ASSERT_TRUE(client.Write(Frame(0x82, "bare")));
  ASSERT_TRUE(server.events().WaitStatus(SOCKET_READ_ERROR));
  EXPECT_TRUE(capture_.Has("an unmasked frame from the client"));
  EXPECT_TRUE(server.events().Packets().empty());
}

// The read time-out is in microseconds: a tenth of a second here. A client
// that does not answer the ping is reported at the next time-out; reading
// goes on after each one.
TEST_F(WsServerRawTest, AClientThatLeavesAPingUnansweredIsAReadErrorAndReadingGoesOn) {
  WsServer& server = Listen(100000);
  RawSocket client = Open(server);
  // The client has been silent since its request, so the first frame it gets is the ping of the
  // first time-out.
  ReadFrame ping = Next(client);
  EXPECT_EQ(ping.first, 0x89);
  EXPECT_FALSE(ping.masked);
  // A data frame is delivered but does not count as the answer to the ping, so the next time-out
  // still reports a read error.
  ASSERT_TRUE(client.Write(Frame(0x82, "after the time-out", "abcd")));
  ASSERT_TRUE(server.events().WaitPackets(1));
  EXPECT_EQ(server.events().Packets()[0].payload, "after the time-out");
  ASSERT_TRUE(server.events().WaitStatus(SOCKET_READ_ERROR));
  // A pong clears it: the next quiet spell brings a ping again, not a report.
  ASSERT_TRUE(client.Write(Frame(0x8A, "", "abcd")));
  ReadFrame again = Next(client);
  EXPECT_EQ(again.first, 0x89);
}

}  // namespace
