// TCP connections and listeners against raw sockets of the test's own that
// write crafted bytes: framing across reads, bad heads with their status and
// text, sending, adopting accepted sockets, closing, and the instance's end.
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/net/dm_buffer.h"
#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "base/net/dm_timer.h"
#include "base/net/kernel_internal.h"
#include "base/net/socket_internal.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/raw_peer.h"
#include "base/net/tests/socket_events.h"
#include "platform/win/thread.h"

using net_test::FnCmd;
using net_test::KernelTest;
using net_test::LogCapture;
using net_test::PacketBytes;
using net_test::RawListener;
using net_test::RawSocket;
using net_test::SocketEvents;
using net_test::WaitUntil;

namespace {

// The id that DMSocketConnect and DMCreateListener return when they fail. Real ids count up from
// 1.
constexpr unsigned int kFailed = 0xFFFFFFFFu;

// Two upper case digits per byte with a space between bytes, so the bytes 1 and 18 give "01 12".
// The loop variable is unsigned because a negative char would be widened with its sign: F9 would
// become FFFFFFF9 and no longer fit the buffer.
std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += (out.empty() ? "" : " ") + std::string(b);
  }
  return out;
}

// One side is the kernel under test, the other a raw socket whose bytes the test writes and reads
// itself. events_ is the user pointer of the connections made by Connect and records their
// packets, statuses and threads.
class TcpTest : public KernelTest<> {
 protected:
  // A connection made by the kernel to the raw listener, once connected.
  unsigned int Connect(RawSocket* peer) {
    unsigned int sock =
        qor_base::DMSocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(server_.port()),
                                  &SocketEvents::Data, &SocketEvents::Status, &events_);
    EXPECT_NE(sock, kFailed);
    *peer = server_.Accept();
    EXPECT_TRUE(peer->ok());
    // The raw side can be accepted before the kernel has reported its own side. Waiting here lets
    // the tests send at once and count statuses from a known start.
    EXPECT_TRUE(events_.WaitStatus(SOCKET_CONNECTED));
    return sock;
  }
  // Sets an option of the socket behind an id on its descriptor.
  void SetSocketOption(unsigned int sock, int level, int name, int value) {
    qor_base::CDMEvent* kernel = qor_base::Kernel(kernel_);
    // Held while the table is searched and the descriptor used, so that the entry cannot be
    // removed by another thread in between.
    qor_base::AutoLock lock(kernel->lock);
    auto it = kernel->sockets.find(sock);
    ASSERT_NE(it, kernel->sockets.end());
    ASSERT_EQ(setsockopt(it->second->fd, level, name, &value, sizeof value), 0);
  }
  // An option of the socket behind an id, read from its descriptor.
  int SocketOption(unsigned int sock, int level, int name) {
    qor_base::CDMEvent* kernel = qor_base::Kernel(kernel_);
    qor_base::AutoLock lock(kernel->lock);
    auto it = kernel->sockets.find(sock);
    // An unknown id gives -1, which differs from both answers for a flag, 0 and 1.
    if (it == kernel->sockets.end()) return -1;
    int value = -1;
    socklen_t len = sizeof value;
    getsockopt(it->second->fd, level, name, &value, &len);
    // An enabled flag may be reported as some nonzero value other than 1, so it is reduced to 0 or
    // 1. The helper therefore suits on/off options, not sizes.
    return value != 0 ? 1 : 0;
  }

  RawListener server_;
  SocketEvents events_;
};

TEST_F(TcpTest, TwoPacketsInOneWriteComeAsTwoAndOneInThreeWritesComesOnce) {
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  // Written as one piece, so that a single read can bring both packets and the reader has to go on
  // after the first.
  ASSERT_TRUE(peer.Write(PacketBytes(4, "first") + PacketBytes(5, "second")));
  ASSERT_TRUE(events_.WaitPackets(2));
  // The head takes 13 bytes, so this packet has 3013, sent as 5, 1000 and 2008. The first cut lies
  // inside the head, the second inside the payload.
  std::string split = PacketBytes(-7, std::string(3000, 'z'));
  ASSERT_TRUE(peer.Write(split.substr(0, 5)));
  net_test::Drain(kernel_);
  win::Sleep(30);
  ASSERT_TRUE(peer.Write(split.substr(5, 1000)));
  // The sleep gives the kernel time to read the piece, and the drain after it waits for whatever
  // that read queued. The other way round, a packet delivered too early could be missed.
  win::Sleep(30);
  net_test::Drain(kernel_);
  EXPECT_EQ(events_.Packets().size(), 2u) << "nothing before the last byte";
  ASSERT_TRUE(peer.Write(split.substr(1005)));
  ASSERT_TRUE(events_.WaitPackets(3));
  // Waiting for three packets would not notice a fourth. The drain lets any surplus arrive before
  // the exact count is checked.
  net_test::Drain(kernel_);
  std::vector<net_test::Received> got = events_.Packets();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, 4);
  EXPECT_EQ(got[0].payload, "first");
  EXPECT_EQ(got[1].type, 5);
  EXPECT_EQ(got[1].payload, "second");
  EXPECT_EQ(got[2].type, -7);
  EXPECT_EQ(got[2].payload, std::string(3000, 'z'));
  for (const auto& p : got) EXPECT_EQ(p.sock, sock);
  for (win::DWORD t : events_.Threads()) {
    EXPECT_NE(t, win::GetCurrentThreadId());
    EXPECT_EQ(t, events_.Threads().front()) << "one delivery thread";
  }
}

TEST_F(TcpTest, AnEmptyPayloadIsAPacketToo) {
  RawSocket peer;
  Connect(&peer);
  // With no payload the total length is 13, the head alone. That is the smallest length taken; the
  // next test shows 12 refused.
  ASSERT_TRUE(peer.Write(PacketBytes(9, "")));
  ASSERT_TRUE(events_.WaitPackets(1));
  EXPECT_EQ(events_.Packets()[0].type, 9);
  EXPECT_EQ(events_.Packets()[0].payload, "");
}

// Each bad head gives status 3 once, with its text; what was buffered behind
// it is dropped, and the connection goes on with the next good packet.
TEST_F(TcpTest, BadHeadsGiveOneReadErrorEachAndTheConnectionGoesOn) {
  // The third and fourth arguments of PacketBytes replace the first byte and the total length. The
  // lengths 5 and 12 fail at different stages, as their texts show. The last case claims 67108865
  // bytes, one more than the cap of 64 MiB, and must fail on its head without waiting for a
  // payload.
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"total length 5", PacketBytes(1, "", 1, 5) + "garbage-after-it", "DM_HEAD_BASE.len 5 is invalid."},
      {"total length 12", PacketBytes(1, "", 1, 12).substr(0, 12), "DM_HEAD_V1.len 12 is invalid."},
      {"first byte 2", PacketBytes(1, "abc", 2), "unmatched packet's head version 2, should be 1"},
      {"over the cap", PacketBytes(1, "", 1, qor_base::kDMMaxPacketLength + 1) + std::string(100, 'q'),
       "DM_HEAD_BASE.len 67108865 is invalid."},
  };
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  int errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(peer.Write(c.bytes));
    // All cases share one connection, so the expected count grows by one with each.
    ASSERT_TRUE(events_.WaitStatus(SOCKET_READ_ERROR, ++errors));
    EXPECT_TRUE(capture_.Has("sock " + std::to_string(sock) + " read error. " + c.text));
    size_t before = events_.Packets().size();
    // Sent only after the error has been reported. Written together with the bad bytes, it could
    // be in the buffer that the error drops and would never arrive.
    ASSERT_TRUE(peer.Write(PacketBytes(3, "after")));
    ASSERT_TRUE(events_.WaitPackets(before + 1));
    EXPECT_EQ(events_.Packets().back().payload, "after");
    EXPECT_EQ(events_.CountStatus(SOCKET_READ_ERROR), errors) << "once, not at every later arrival";
  }
  EXPECT_EQ(events_.CountStatus(SOCKET_CLOSED), 0) << "the connection stays open";
}

TEST_F(TcpTest, PacketsSentGoOutWithTheirHeadWholeAndInOrder) {
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  EXPECT_TRUE(qor_base::DMSend(kernel_, sock, 1, "login", 5));
  EXPECT_TRUE(qor_base::DMSend(kernel_, sock, 2, nullptr, 0));
  void* buffer = qor_base::dmbuffer_new();
  qor_base::dmbuffer_add(buffer, "from a buffer", 13);
  EXPECT_TRUE(qor_base::DMSendEx(kernel_, sock, 3, buffer));
  // A successful send takes the contents and leaves the buffer empty but usable. The buffer stays
  // the caller's: it is filled again below and freed at the end.
  EXPECT_EQ(qor_base::dmbuffer_get_length(buffer), 0u);
  // A megabyte between small packets: it need not leave in one write, and the packet after it must
  // still not overtake it.
  std::string big(1 << 20, 'b');
  EXPECT_TRUE(qor_base::DMSend(kernel_, sock, 4, big.data(), static_cast<unsigned int>(big.size())));
  EXPECT_TRUE(qor_base::DMSend(kernel_, sock, -7, nullptr, 0));
  std::string expected = PacketBytes(1, "login") + PacketBytes(2, "") + PacketBytes(3, "from a buffer") +
                         PacketBytes(4, big) + PacketBytes(-7, "");
  std::string got = peer.Read(expected.size());
  EXPECT_EQ(got, expected);
  // The worked examples of docs/formats/packet-head.md.
  EXPECT_EQ(Hex(got.substr(0, 18)), "01 12 00 00 00 01 00 00 00 00 00 00 00 6C 6F 67 69 6E");
  // The length 0D is 13, the head without payload. The type -7 is F9 FF FF FF, low byte first. In
  // the example above, 12 is hexadecimal for 18, that is 13 for the head and 5 for "login".
  EXPECT_EQ(Hex(got.substr(got.size() - 13)), "01 0D 00 00 00 F9 FF FF FF 00 00 00 00");

  // An id this kernel has not handed out. The send fails at the lookup, and for DMSendEx below
  // that means before anything is taken from the buffer.
  EXPECT_FALSE(qor_base::DMSend(kernel_, 12345, 1, "x", 1));
  EXPECT_TRUE(capture_.Has("socket 12345 not existed on send"));
  qor_base::dmbuffer_add(buffer, "kept", 4);
  EXPECT_FALSE(qor_base::DMSendEx(kernel_, 12345, 1, buffer));
  EXPECT_EQ(qor_base::dmbuffer_get_length(buffer), 4u) << "nothing taken on failure";
  qor_base::dmbuffer_free(buffer);
}

TEST_F(TcpTest, AnAdoptedConnectionSendsOnlyOnceItHasReceivedAPacket) {
  int port = RawListener::FreePort();
  unsigned int listener = qor_base::DMCreateListener(kernel_, static_cast<unsigned short>(port),
                                                     &SocketEvents::Accept, nullptr, &events_);
  ASSERT_NE(listener, kFailed);
  // A recorder of its own, so that events of the adopted connection are not mixed with those of
  // the listener.
  SocketEvents adopted;
  std::atomic<bool> took{false};
  // Runs on the delivery thread, which is why took is atomic. The accepted socket is adopted right
  // inside the callback, and the result is checked on the test's thread.
  events_.on_accept = [&](unsigned int accepted) {
    took = qor_base::DMCreateConnection(kernel_, accepted, &SocketEvents::Data, &SocketEvents::Status,
                                        &adopted);
  };
  RawSocket client = RawSocket::Connect(port);
  ASSERT_TRUE(client.ok());
  ASSERT_TRUE(events_.WaitAccepted(1));
  // The recording of the accepted id and the adoption are separate steps, so each is waited for.
  // Only after both may the test use the connection.
  ASSERT_TRUE(WaitUntil([&] { return took.load(); }));
  auto [from, accepted] = events_.Accepted()[0];
  EXPECT_EQ(from, listener);
  EXPECT_NE(accepted, listener);
  // Keep-alive on the listener (its accepted sockets inherit it); Nagle's
  // algorithm off on the adopted connection.
  EXPECT_EQ(SocketOption(listener, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(SocketOption(accepted, IPPROTO_TCP, TCP_NODELAY), 1);
  // An adopted connection does not know which head version its peer speaks until a packet has
  // arrived; until then the version is 0 and sending fails. The connections made by Connect can
  // send at once.
  EXPECT_FALSE(qor_base::DMSend(kernel_, accepted, 1, "early", 5));
  EXPECT_TRUE(capture_.Has("unknown packet's head version 0"));
  ASSERT_TRUE(client.Write(PacketBytes(6, "hello")));
  ASSERT_TRUE(adopted.WaitPackets(1));
  EXPECT_EQ(adopted.Packets()[0].sock, accepted);
  EXPECT_EQ(adopted.Packets()[0].payload, "hello");
  EXPECT_TRUE(qor_base::DMSend(kernel_, accepted, 7, "reply", 5));
  // Exactly 18 bytes, the head and "reply". Had the refused "early" gone out after all, it would
  // be read here first.
  EXPECT_EQ(client.Read(18), PacketBytes(7, "reply"));

  EXPECT_FALSE(qor_base::DMCreateConnection(kernel_, accepted, nullptr, nullptr, nullptr))
      << "taken already";
  EXPECT_FALSE(qor_base::DMCreateConnection(kernel_, 4242, nullptr, nullptr, nullptr));
  EXPECT_TRUE(capture_.Has("socket 4242 not existed on create connection"));
  // The close is reported to the recorder given at adoption, not to the listener's.
  client.Close();
  EXPECT_TRUE(adopted.WaitStatus(SOCKET_CLOSED));
}

TEST_F(TcpTest, AnAcceptedSocketNobodyTakesIsClosed) {
  int port = RawListener::FreePort();
  // Without an accept callback there is nobody to adopt the socket, so the kernel closes it and
  // writes a log line. The client still sees its connect succeed first.
  ASSERT_NE(
      qor_base::DMCreateListener(kernel_, static_cast<unsigned short>(port), nullptr, nullptr, nullptr),
      kFailed);
  RawSocket client = RawSocket::Connect(port);
  ASSERT_TRUE(client.ok());
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_TRUE(capture_.Has("accept callback not supported on listener"));
}

TEST_F(TcpTest, CloseUnregistersOnceAndNoStatusFollows) {
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  // The first close removes the id from the table, so the second finds nothing, returns false and
  // logs it.
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
  EXPECT_FALSE(qor_base::DMCloseSocket(kernel_, sock));
  EXPECT_TRUE(capture_.Has("socket " + std::to_string(sock) + " not existed on close"));
  EXPECT_TRUE(peer.WaitClosed());
  // The result is not checked: the other end is already closed, so the write may fail.
  peer.Write(PacketBytes(1, "too late"));
  net_test::Drain(kernel_);
  // Drained before and after the pause: first what was queued at the close, then whatever a late
  // read might still have added.
  win::Sleep(50);
  net_test::Drain(kernel_);
  EXPECT_EQ(events_.Packets().size(), 0u);
  // Closing from this side is not reported as SOCKET_CLOSED; the caller already knows.
  EXPECT_EQ(events_.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED});
  EXPECT_FALSE(qor_base::DMSend(kernel_, sock, 1, "x", 1));
}

TEST_F(TcpTest, SocketIdsComeFromACounterNotFromDescriptors) {
  RawSocket a, b;
  unsigned int first = Connect(&a);
  // The exact value holds because the connection is the first socket of this test's kernel.
  EXPECT_EQ(first, 1u) << "descriptor 1 is the standard output";
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, first));
  unsigned int second = Connect(&b);
  EXPECT_EQ(second, 2u) << "a closed socket's id is not handed out again";
}

TEST_F(TcpTest, ConnectTakesOnlyDottedAddressesAndAFailedConnectIsStatusTwo) {
  // Host names are not resolved. Such a call fails at once with kFailed, and no status follows, as
  // the exact list below confirms.
  EXPECT_EQ(qor_base::DMSocketConnect(kernel_, "quote.test", 80, &SocketEvents::Data,
                                      &SocketEvents::Status, &events_),
            kFailed);
  EXPECT_TRUE(capture_.Has("fail to connect quote.test:80"));
  int port = RawListener::FreePort();
  // Nobody listens on the port, yet the call returns a valid id, because the refusal is known only
  // later. It comes as a status, without SOCKET_CONNECTED before it.
  unsigned int sock = qor_base::DMSocketConnect(kernel_, "127.0.0.1", static_cast<unsigned short>(port),
                                                &SocketEvents::Data, &SocketEvents::Status, &events_);
  ASSERT_NE(sock, kFailed);
  EXPECT_TRUE(events_.WaitStatus(SOCKET_CLOSED));
  EXPECT_EQ(events_.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CLOSED});
  // A failed connect leaves its id registered, so the caller still has to close it.
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
}

TEST_F(TcpTest, ThePeerClosingIsStatusTwo) {
  RawSocket peer;
  Connect(&peer);
  peer.Close();
  EXPECT_TRUE(events_.WaitStatus(SOCKET_CLOSED));
}

TEST_F(TcpTest, UninitWithAnOpenSocketAndAnActiveTimerCallsNothingAfterwards) {
  RawSocket peer;
  Connect(&peer);
  std::atomic<int> ticks{0};
  // The lambda captures nothing, so it can be passed as a plain function pointer; the counter
  // reaches it through the user pointer.
  int timer = qor_base::DMCreateTimer(
      kernel_, [](int, void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks, 10, 1);
  ASSERT_NE(timer, 0);
  // Makes sure the timer is really running before the instance ends.
  ASSERT_TRUE(WaitUntil([&] { return ticks.load() >= 2; }));
  // Data keeps arriving while the instance ends.
  for (int i = 0; i < 20; ++i) peer.Write(PacketBytes(1, "busy"));
  qor_base::DMUninitKernel(kernel_);
  // Cleared so that the fixture does not end the same instance again.
  kernel_ = nullptr;
  // Read only after DMUninitKernel has returned: callbacks may still run during the call, but not
  // after it.
  size_t events = events_.Events();
  int ticked = ticks.load();
  EXPECT_TRUE(peer.WaitClosed());
  // Ten periods of the timer, long enough for a surviving tick to show in the comparison.
  win::Sleep(100);
  EXPECT_EQ(events_.Events(), events);
  EXPECT_EQ(ticks.load(), ticked);
}

TEST(TcpWindowMode, CallbacksComeOnThePumpingThread) {
  // With 1 as the second argument there is no delivery thread: callbacks wait until
  // DMKernelLoopOnce is called and run on the thread that calls it.
  void* kernel = qor_base::DMInitKernel(nullptr, 1);
  RawListener server;
  SocketEvents events;
  unsigned int sock =
      qor_base::DMSocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(server.port()),
                                &SocketEvents::Data, &SocketEvents::Status, &events);
  ASSERT_NE(sock, kFailed);
  RawSocket peer = server.Accept();
  ASSERT_TRUE(peer.ok());
  peer.Write(PacketBytes(2, "pumped"));
  // The condition itself pumps. A plain wait would never see the packet, since nothing else
  // delivers here.
  ASSERT_TRUE(WaitUntil([&] {
    qor_base::DMKernelLoopOnce(kernel, 10);
    return events.Packets().size() == 1;
  }));
  EXPECT_EQ(events.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED});
  for (win::DWORD t : events.Threads()) EXPECT_EQ(t, win::GetCurrentThreadId());
  // The kernel is ended while events, the target of its callbacks, still exists.
  qor_base::DMUninitKernel(kernel);
}

// A peer that reads nothing: once more than the bound of output waits, the
// next send fails, the connection is reported closed, once, with one line,
// and what it held is let go.
TEST_F(TcpTest, OutputBeyondItsBoundClosesTheConnectionWithOneLine) {
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  const std::string payload(1u << 20, 'o');
  int sent = 0;
  // Stops after 200 MiB at the latest, so that a missing bound fails the test and does not fill
  // the memory.
  while (sent < 200 &&
         qor_base::DMSend(kernel_, sock, 1, payload.data(), static_cast<unsigned>(payload.size())))
    ++sent;
  EXPECT_LT(sent, 200);
  // Each send is one megabyte, so at least 16 MiB must have been taken before the refusal, far
  // more than socket buffers alone are expected to explain.
  EXPECT_GE(sent, 16) << "the bound is the output's, not the socket's";
  EXPECT_TRUE(events_.WaitStatus(SOCKET_CLOSED));
  EXPECT_FALSE(qor_base::DMSend(kernel_, sock, 1, "late", 4));
  // Lets a second SOCKET_CLOSED arrive, if there is one, before the count is compared with 1.
  net_test::Drain(kernel_);
  EXPECT_EQ(events_.CountStatus(SOCKET_CLOSED), 1);
  EXPECT_EQ(capture_.Count("bytes of output unsent"), 1);
  // The connection is closed but its id is still registered until the caller gives it up.
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
}

// A peer that streams to a delivery thread that takes nothing: reading
// stops once the bound of undelivered input waits, so the peer is held back
// by the TCP window; once the delivery thread runs again, reading goes on
// and every packet comes, whole and in order.
TEST_F(TcpTest, UndeliveredInputStopsReadingAtItsBoundAndNothingIsLost) {
  RawSocket peer;
  unsigned int sock = Connect(&peer);
  // Small socket buffers, so that what the peer gets written is what the
  // connection holds, give or take a megabyte.
  SetSocketOption(sock, SOL_SOCKET, SO_RCVBUF, 128 << 10);
  int small = 128 << 10;
  ASSERT_EQ(setsockopt(peer.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  win::Event open(true, false);
  // Keeps the delivery thread busy until open is set. Packets are still read and queued in the
  // meantime, but none is delivered.
  net_test::HoldDelivery(kernel_, open);

  // Twice the bound is to be written: 32 MiB in payloads of 64 KiB makes 512 packets, each 65549
  // bytes with its head.
  constexpr size_t kPayload = 64 << 10, kBound = 16u << 20, kPackets = 2 * kBound / kPayload;
  constexpr size_t kPacket = kPayload + 13;
  std::atomic<size_t> written{0};
  // On a thread of its own, because the write blocks once the kernel stops reading. The counter
  // moves only after a whole packet has been written.
  std::thread writer([&] {
    for (size_t i = 0; i < kPackets; ++i) {
      // The type is the packet's number and the letter repeats after 26 packets, so number 27 is
      // filled with 'b'. A lost, swapped or damaged packet shows in one or the other.
      if (!peer.Write(PacketBytes(static_cast<int32_t>(i), std::string(kPayload, static_cast<char>('a' + i % 26)))))
        return;
      written.store(i + 1);
    }
  });
  // Until the writes stand still for half a second.
  size_t last = 0;
  // 25 rounds of 20 ms without progress. A single further packet starts the count again, so a slow
  // machine is not mistaken for a stopped reader.
  for (int still = 0; still < 25;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t now = written.load();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  EXPECT_LT(last, kPackets);
  // In packets of 65549 bytes the two limits mean at least 256 and at most 319 written. The 4 MiB
  // above the bound leave room for the socket buffers and for the last read.
  EXPECT_GE(last * kPacket, kBound) << "reading stopped before the bound";
  EXPECT_LE(last * kPacket, kBound + (4u << 20)) << "reading went on past the bound";
  EXPECT_TRUE(events_.Packets().empty());

  // Delivery empties the queue, which lets reading go on, which in turn opens the window for the
  // blocked writer.
  open.Set();
  const bool resumed = WaitUntil([&] { return written.load() == kPackets; }, 60);
  if (!resumed) shutdown(peer.fd(), SHUT_RDWR);  // lets the writer go
  // Joined before the assertion below, since that returns from the test on failure and destroying
  // a thread still joinable ends the process.
  writer.join();
  ASSERT_TRUE(resumed) << "reading did not go on";
  ASSERT_TRUE(WaitUntil([&] { return events_.Packets().size() >= kPackets; }, 60));
  const std::vector<net_test::Received> packets = events_.Packets();
  ASSERT_EQ(packets.size(), kPackets);
  for (size_t i = 0; i < kPackets; ++i) {
    ASSERT_EQ(packets[i].type, static_cast<int>(i));
    ASSERT_EQ(packets[i].payload, std::string(kPayload, static_cast<char>('a' + i % 26)));
  }
  // The pause in reading is invisible to the user of the connection: no error and no close were
  // reported.
  EXPECT_EQ(events_.Statuses(), std::vector<SOCKET_STATUS>{SOCKET_CONNECTED});
  EXPECT_TRUE(qor_base::DMCloseSocket(kernel_, sock));
}

}  // namespace
