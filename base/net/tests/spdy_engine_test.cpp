// The SPDY client and server against each other on loopback, and the client
// against a raw peer of the test's own that writes crafted frames: replies
// in the forms a stream can complete in, pushes, the worker chosen for each
// connection, start and stop, posting to a deleted session, connects that
// fail, sessions that end, and bursts and bad framing in one read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/net/bounds_internal.h"
#include "base/net/easyspdy.h"
#include "base/net/spdy_engine_internal.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/spdy_test_support.h"
#include "platform/spdy/errors.h"
#include "platform/spdy/session.h"
#include "platform/testing/loopback_socket.h"

using spdy_test::Recorder;

namespace {

struct ClientDel {
  void operator()(easyspdy_client* c) const { easyspdy_client_del(c); }
};
struct ServerDel {
  void operator()(easyspdy_server* s) const { easyspdy_server_del(s); }
};
using ClientPtr = std::unique_ptr<easyspdy_client, ClientDel>;
using ServerPtr = std::unique_ptr<easyspdy_server, ServerDel>;

unsigned short PortOf(easyspdy_server* server) {
  return static_cast<qor_base::CQorSpdySer*>(server)->port();
}

// Posts to the session's thread an event that holds it inside the hold.
int PostHold(easyspdy_session* session, net_test::ThreadHold* hold) {
  return easyspdy_session_post_event(
      session, [](easyspdy_session*, void* a, void*) { static_cast<net_test::ThreadHold*>(a)->Enter(); },
      hold, nullptr);
}

// Posts to the session's thread an event that counts its run.
int PostCount(easyspdy_session* session, std::atomic<int>* ran) {
  return easyspdy_session_post_event(
      session, [](easyspdy_session*, void* a, void*) { ++*static_cast<std::atomic<int>*>(a); }, ran,
      nullptr);
}

class SpdyEngineTest : public ::testing::TestWithParam<int> {
 protected:
  int version() const { return GetParam(); }

  void StartServer(const int* workers = nullptr) {
    server_events_.handler = [this](easyspdy_session* s, easyspdy_stream* r) {
      spdy_test::Answer(s, r, version());
    };
    easyspdy_server_callbacks sc = server_events_.ServerCallbacks();
    server_.reset(easyspdy_server_new(version(), &sc, workers, &server_events_));
    ASSERT_EQ(easyspdy_server_start(server_.get(), "127.0.0.1", 0), 0);
    client_.reset(easyspdy_client_new());
    ASSERT_EQ(easyspdy_client_start(client_.get()), 0);
  }

  // A connected client session (the recorder's last), to the port given or the server's.
  easyspdy_session* Connect(Recorder& events, unsigned short port = 0) {
    easyspdy_connect_options options{static_cast<uint16_t>(version()), 0, nullptr};
    easyspdy_connect_callbacks cc = events.ConnectCallbacks();
    const size_t before = events.Get(&Recorder::sessions).size();
    EXPECT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.1", port ? port : PortOf(server_.get()),
                                      &options, &cc, &events),
              0);
    if (!events.WaitSessions(before + 1)) return nullptr;
    return events.Get(&Recorder::sessions).back();
  }

  // Sends a request on the session's thread; its id.
  int Request(easyspdy_session* session, const std::string& path, const std::string& body) {
    return spdy_test::SendRequest(session, spdy_test::RequestHeaders(version(), path), &body);
  }

  void TearDown() override {
    for (easyspdy_session* s : client_events_.Get(&Recorder::sessions)) easyspdy_session_del(s);
    for (easyspdy_session* s : server_events_.Get(&Recorder::sessions)) easyspdy_session_del(s);
    client_.reset();
    server_.reset();
  }

  Recorder server_events_;
  Recorder client_events_;
  ServerPtr server_;
  ClientPtr client_;
};

INSTANTIATE_TEST_SUITE_P(Versions, SpdyEngineTest, ::testing::Values(2, 3));

TEST_P(SpdyEngineTest, RepliesCompleteAsOneStreamWhateverFramesTheyCameIn) {
  StartServer();
  easyspdy_session* session = Connect(client_events_);
  ASSERT_NE(session, nullptr);
  // Bigger than a version 3 window, so that it waits for window updates.
  const std::string big(200000, 'b');
  const struct {
    const char* path;
    std::string body;
    std::string answer;
  } cases[] = {
      {"/empty", "", ""},
      {"/parts", "x", "0123456789abcdefghijklmnopqrst"},
      {"/headers", "", "tail"},
      {"/echo", "hello", "echo:hello"},
      {"/echo", big, "echo:" + big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const size_t before = client_events_.Get(&Recorder::streams).size();
    const int id = Request(session, c.path, c.body);
    EXPECT_EQ(id % 2, 1);
    ASSERT_TRUE(client_events_.WaitStreams(before + 1));
    const spdy_test::Stream got = client_events_.Get(&Recorder::streams).back();
    EXPECT_EQ(got.id, id);
    EXPECT_TRUE(got.body == c.answer) << got.body.size();
    EXPECT_EQ(got.data_size, static_cast<int>(c.answer.size()));
    EXPECT_EQ(got.Header(version() == 2 ? "status" : ":status"), "200");
    EXPECT_TRUE(got.flags & 1);
  }
  // The server saw each request whole, with its body.
  // The HEADERS frame's headers follow the reply's; the later value is found.
  const spdy_test::Stream with_headers = client_events_.Get(&Recorder::streams)[2];
  EXPECT_EQ(with_headers.Header("x-later"), "1");
  EXPECT_EQ(with_headers.Header("x-reply"), "again");
  EXPECT_EQ(with_headers.headers.size(), spdy_test::ReplyHeaders(version()).size() + 2);
  ASSERT_TRUE(server_events_.WaitStreams(5));
  EXPECT_EQ(server_events_.Get(&Recorder::streams)[4].data_size, static_cast<int>(big.size()));
  EXPECT_TRUE(client_events_.Get(&Recorder::errors).empty());
  EXPECT_TRUE(server_events_.Get(&Recorder::errors).empty());
}

TEST_P(SpdyEngineTest, APushArrivesAsAStreamOfItsOwnAssociatedWithTheRequest) {
  StartServer();
  easyspdy_session* session = Connect(client_events_);
  ASSERT_NE(session, nullptr);
  const int id = Request(session, "/push", "");
  ASSERT_TRUE(client_events_.WaitStreams(2));
  std::vector<spdy_test::Stream> got = client_events_.Get(&Recorder::streams);
  const spdy_test::Stream& pushed = got[0].assoc_id ? got[0] : got[1];
  const spdy_test::Stream& reply = got[0].assoc_id ? got[1] : got[0];
  EXPECT_EQ(pushed.assoc_id, id);
  EXPECT_EQ(pushed.id % 2, 0);
  EXPECT_EQ(pushed.body, "pushed body");
  EXPECT_EQ(reply.id, id);
  EXPECT_EQ(reply.data_size, 0);
  // Push belongs to servers.
  spdy_test::OnThread(session, [](easyspdy_session* s) {
    easyspdy_headers* h = easyspdy_headers_new();
    easyspdy_stream* st = easyspdy_stream_new();
    EXPECT_EQ(easyspdy_begin_push(s, 1, h), -1);
    EXPECT_EQ(easyspdy_push_stream(s, st), -1);
    EXPECT_EQ(easyspdy_end_push(s, 1), -1);
    easyspdy_stream_del(st);
    easyspdy_headers_del(h);
  });
}

TEST_P(SpdyEngineTest, ConnectionsGoToTheWorkerWithTheFewest) {
  const int two = 2;
  const struct {
    const int* workers;
    std::vector<int> expected;
  } cases[] = {{nullptr, {0, 0, 0}}, {&two, {0, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workers ? *c.workers : 0);
    TearDown();
    server_events_.sessions.clear();
    client_events_.sessions.clear();
    StartServer(c.workers);
    std::vector<int> landed;
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(Connect(client_events_), nullptr);
      ASSERT_TRUE(server_events_.WaitSessions(static_cast<size_t>(i) + 1));
      landed.push_back(
          qor_base::CNetServer::WorkerIndex(server_events_.Get(&Recorder::sessions).back()->conn));
    }
    EXPECT_EQ(landed, c.expected);
  }
}

TEST_P(SpdyEngineTest, StartAndStopReportWhatTheyDid) {
  Recorder events;
  easyspdy_server_callbacks sc = events.ServerCallbacks();
  ServerPtr server(easyspdy_server_new(version(), &sc, nullptr, &events));
  EXPECT_EQ(easyspdy_server_stop(server.get()), -1);
  EXPECT_EQ(easyspdy_server_start(server.get(), "not an address", 0), -1);
  EXPECT_EQ(easyspdy_server_start(server.get(), "127.0.0.1", 0), 0);
  EXPECT_EQ(easyspdy_server_start(server.get(), "127.0.0.1", 0), -1);
  EXPECT_EQ(easyspdy_server_stop(server.get()), 0);
  EXPECT_EQ(easyspdy_server_stop(server.get()), -1);
  EXPECT_EQ(events.Get(&Recorder::statuses), (std::vector<int>{3, 1, 0, 2, 3}));

  ClientPtr client(easyspdy_client_new());
  EXPECT_EQ(easyspdy_client_stop(client.get()), -1);
  EXPECT_EQ(easyspdy_client_connect(client.get(), "127.0.0.1", 1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(easyspdy_client_start(client.get()), 0);
  EXPECT_EQ(easyspdy_client_start(client.get()), -1);
  EXPECT_EQ(easyspdy_client_stop(client.get()), 0);
  EXPECT_EQ(easyspdy_client_start(client.get()), 0);
}

TEST_P(SpdyEngineTest, AnEventPostedBeforeTheSessionIsDeletedDoesNotRun) {
  StartServer();
  easyspdy_session* session = Connect(client_events_);
  ASSERT_NE(session, nullptr);
  net_test::ThreadHold hold;
  std::atomic<int> ran{0};
  // Holds the client's thread, so that the event waits behind it.
  ASSERT_EQ(PostHold(session, &hold), 0);
  ASSERT_TRUE(hold.Entered());
  ASSERT_EQ(PostCount(session, &ran), 0);
  easyspdy_session_del(session);
  client_events_.sessions.clear();
  hold.Open();
  // The server sees the client go; by then the client's thread ran the queue.
  ASSERT_TRUE(server_events_.Wait([](Recorder& r) { return !r.session_events.empty(); }));
  EXPECT_EQ(server_events_.Get(&Recorder::session_events), std::vector<int>{EASYSPDY_SESSION_CLOSED});
  EXPECT_EQ(ran.load(), 0);
}

// A client whose thread does not stop within the wait (held inside a
// callback) is left, with its sessions: when the callback returns, the
// thread runs nothing more of the client's or the user's, and touches
// nothing freed (under ASan a use of a freed client ends the program).
TEST_P(SpdyEngineTest, AClientStopThatLetsItsThreadGoFreesNothingTheThreadStillUses) {
  StartServer();
  easyspdy_session* session = Connect(client_events_);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(server_events_.WaitSessions(1));
  net_test::ThreadHold hold;
  std::atomic<int> ran{0};
  ASSERT_EQ(PostHold(session, &hold), 0);
  if (!hold.Entered()) {
    hold.Open();
    FAIL() << "the client's thread never ran the holding event";
  }
  // Queued behind the holder: an event for the user, and the server's end of
  // the link for the client.
  EXPECT_EQ(PostCount(session, &ran), 0);
  for (easyspdy_session* s : server_events_.Get(&Recorder::sessions)) easyspdy_session_del(s);
  server_events_.sessions.clear();

  easyspdy_client* client = client_.release();
  const auto before = std::chrono::steady_clock::now();
  easyspdy_client_del(client);
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_GE(waited, std::chrono::milliseconds(qor_base::CEventThread::kStopWaitMs));
  EXPECT_TRUE(static_cast<qor_base::CNetClient*>(client)->let_go());
  hold.Open();
  // The let-go thread's last steps: the events behind the holder and its
  // loop's end.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(client_events_.Get(&Recorder::session_events).empty());
  // The session stays with the thread (TearDown's delete leaves it).
}

TEST_P(SpdyEngineTest, ConnectsThatFailReachOnConnectFailed) {
  StartServer();
  // A port with nobody listening: one bound and closed.
  const unsigned short closed = static_cast<unsigned short>(qor_test::FreeLoopbackPort());
  ASSERT_NE(closed, 0);
  easyspdy_connect_callbacks cc = client_events_.ConnectCallbacks();
  easyspdy_connect_options v9{9, 0, nullptr};
  EXPECT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.1", closed, nullptr, &cc, &client_events_),
            0);
  EXPECT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.300", 80, nullptr, &cc, &client_events_), 0);
  EXPECT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.1", PortOf(server_.get()), &v9, &cc,
                                    &client_events_),
            0);
  ASSERT_TRUE(client_events_.Wait([](Recorder& r) { return r.connect_failures.size() == 3; }));
  std::vector<std::pair<int, int>> failures = client_events_.Get(&Recorder::connect_failures);
  std::sort(failures.begin(), failures.end());
  EXPECT_EQ(failures, (std::vector<std::pair<int, int>>{{EASYSPDY_CONNECT_BAD_ARGUMENT, 0},
                                                        {EASYSPDY_CONNECT_BAD_ARGUMENT, 0},
                                                        {EASYSPDY_CONNECT_REFUSED, ECONNREFUSED}}));
  EXPECT_TRUE(client_events_.Get(&Recorder::sessions).empty());
}

TEST_P(SpdyEngineTest, StoppingTheClientRefusesItsPendingConnects) {
  client_.reset(easyspdy_client_new());
  ASSERT_EQ(easyspdy_client_start(client_.get()), 0);
  struct Refusal {
    easyspdy_client* client;
    std::atomic<int> calls{0};
    std::atomic<int> why{0};
    std::atomic<int> again{1};
  } refusal;
  refusal.client = client_.get();
  easyspdy_connect_callbacks cc{};
  cc.on_connect_failed = [](easyspdy_client* client, easyspdy_session*, int why, int, void* user) {
    auto* r = static_cast<Refusal*>(user);
    r->why = why;
    // Connecting again from the callback neither blocks nor is queued.
    r->again = easyspdy_client_connect(client, "127.0.0.1", 1, nullptr, nullptr, nullptr);
    ++r->calls;
  };
  // An address of the documentation range: the connect stays pending, or
  // fails at once where there is no route.
  ASSERT_EQ(easyspdy_client_connect(client_.get(), "192.0.2.1", 9, nullptr, &cc, &refusal), 0);
  ASSERT_EQ(easyspdy_client_stop(client_.get()), 0);
  EXPECT_EQ(refusal.calls.load(), 1);
  EXPECT_TRUE(refusal.why == EASYSPDY_CONNECT_STOPPED || refusal.why == EASYSPDY_CONNECT_REFUSED)
      << refusal.why;
  EXPECT_EQ(refusal.again.load(), -1);
}

// A callback on the client's thread that connects while Stop joins that
// thread is refused at once; it held the stop until the join gave up.
TEST_P(SpdyEngineTest, AConnectFromACallbackDuringStopIsRefusedWithoutHoldingTheStop) {
  StartServer();
  struct During {
    std::atomic<bool> entered{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> again{1};
  } during;
  easyspdy_connect_callbacks cc{};
  cc.on_connect_failed = [](easyspdy_client* client, easyspdy_session*, int, int, void* user) {
    auto* d = static_cast<During*>(user);
    d->entered = true;
    while (!d->stopping) usleep(1000);
    usleep(50 * 1000);  // Stop is joining this thread by now
    d->again = easyspdy_client_connect(client, "127.0.0.1", 1, nullptr, nullptr, nullptr);
  };
  ASSERT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.1", 1, nullptr, &cc, &during), 0);
  for (int i = 0; i < 5000 && !during.entered; ++i) usleep(1000);
  ASSERT_TRUE(during.entered);
  during.stopping = true;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(easyspdy_client_stop(client_.get()), 0);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(during.again.load(), -1);
  // Well inside the five seconds after which a stop lets its thread go.
  EXPECT_LT(took.count(), 2500);
}

TEST_P(SpdyEngineTest, EitherSideSeesTheOtherEndTheSession) {
  StartServer();
  easyspdy_session* first = Connect(client_events_);
  ASSERT_NE(first, nullptr);
  // The server deletes its session while answering.
  Request(first, "/close", "");
  ASSERT_TRUE(client_events_.Wait([](Recorder& r) { return r.session_events.size() == 1; }));
  EXPECT_EQ(client_events_.Get(&Recorder::session_events), std::vector<int>{EASYSPDY_SESSION_CLOSED});
  // The client deletes its session.
  Recorder second_events;
  easyspdy_session* second = Connect(second_events);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(server_events_.WaitSessions(2));
  easyspdy_session_del(second);
  second_events.sessions.clear();
  ASSERT_TRUE(server_events_.Wait([](Recorder& r) { return r.session_events.size() == 1; }));
  EXPECT_EQ(server_events_.Get(&Recorder::session_events), std::vector<int>{EASYSPDY_SESSION_CLOSED});
  // The server deleted the first one itself.
  std::vector<easyspdy_session*> left = server_events_.Get(&Recorder::sessions);
  server_events_.sessions.assign(left.begin() + 1, left.end());
}

TEST_P(SpdyEngineTest, SessionsOutliveTheirStoppedClient) {
  StartServer();
  easyspdy_session* session = Connect(client_events_);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(server_events_.WaitSessions(1));
  ASSERT_EQ(easyspdy_client_stop(client_.get()), 0);
  // Its connection is closed; the record stays the caller's to delete.
  ASSERT_TRUE(server_events_.Wait([](Recorder& r) { return !r.session_events.empty(); }));
  EXPECT_EQ(easyspdy_session_post_event(
                session, [](easyspdy_session*, void*, void*) {}, nullptr, nullptr),
            -1);
  easyspdy_session_del(session);
  client_events_.sessions.clear();
  // A server stopped under its sessions the same.
  ASSERT_EQ(easyspdy_server_stop(server_.get()), 0);
  for (easyspdy_session* s : server_events_.Get(&Recorder::sessions)) easyspdy_session_del(s);
  server_events_.sessions.clear();
}

// --- against a raw peer ---------------------------------------------------------

// A DATA frame: 31-bit stream id, flags, 24-bit length, big-endian.
std::string DataFrame(uint32_t stream_id, uint8_t flags, const std::string& payload) {
  std::string out;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((stream_id >> shift) & 0xFF);
  out += static_cast<char>(flags);
  const uint32_t n = static_cast<uint32_t>(payload.size());
  for (int shift : {16, 8, 0}) out += static_cast<char>((n >> shift) & 0xFF);
  return out + payload;
}

// A listening socket of the test's own; the server side of one connection
// decoded by a framer session, the rest written by hand.
class RawPeer {
 public:
  RawPeer() {
    int port = 0;
    listener_ = qor_test::ListenOnLoopback(4, &port);
    port_ = static_cast<unsigned short>(port);
  }
  ~RawPeer() {
    if (fd_ >= 0) close(fd_);
    close(listener_);
  }
  unsigned short port() const { return port_; }

  bool Accept(int version) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return false;
    fd_ = accept(listener_, nullptr, nullptr);
    spdy::SessionCallbacks callbacks;
    callbacks.send = [](spdy::Session*, const uint8_t* data, size_t length, void* user) -> ssize_t {
      static_cast<RawPeer*>(user)->out_.append(reinterpret_cast<const char*>(data), length);
      return static_cast<ssize_t>(length);
    };
    callbacks.on_ctrl_recv = [](spdy::Session*, const spdy::ControlFrame& frame, void* user) {
      auto* peer = static_cast<RawPeer*>(user);
      if (frame.type == spdy::kSynStream) peer->request_id_ = frame.stream_id;
      if (frame.type == spdy::kRstStream) peer->resets_.emplace_back(frame.stream_id, frame.status_code);
      if (frame.type == spdy::kPing) peer->pings_.push_back(frame.ping_id);
    };
    session_ =
        spdy::Session::Create(spdy::Side::kServer, static_cast<uint16_t>(version), callbacks, this);
    return fd_ >= 0 && session_;
  }

  // Reads until the client's SYN_STREAM has been decoded; its id.
  int32_t ReadRequest() {
    while (request_id_ == 0)
      if (!ReadSome()) return 0;
    return request_id_;
  }

  // Pings the client and reads until its answer: by then it has read
  // everything written before.
  bool PingAndWait() {
    uint32_t ping_id = 0;
    if (session_->SubmitPing(&ping_id) != 0 || session_->Send() != 0) return false;
    const std::string all = out_;
    out_.clear();
    if (write(fd_, all.data(), all.size()) != static_cast<ssize_t>(all.size())) return false;
    while (std::find(pings_.begin(), pings_.end(), ping_id) == pings_.end())
      if (!ReadSome()) return false;
    return true;
  }

  // Reads until the client has reset a stream; the (stream, status) pairs.
  std::vector<std::pair<int32_t, uint32_t>> ReadResets() {
    while (resets_.empty())
      if (!ReadSome()) break;
    return resets_;
  }

  // What submit has the framer queue, then the hand-made bytes, in one write.
  bool WriteSubmittedAnd(const std::function<void(spdy::Session*, int32_t request)>& submit,
                         const std::string& more) {
    submit(session_.get(), request_id_);
    if (session_->Send() != 0) return false;
    const std::string all = out_ + more;
    out_.clear();
    return write(fd_, all.data(), all.size()) == static_cast<ssize_t>(all.size());
  }

  // The framer's reply (without FIN), then the hand-made bytes, in one write.
  bool WriteReplyAnd(int version, const std::string& more) {
    spdy::Headers reply;
    for (const auto& p : spdy_test::ReplyHeaders(version)) reply.push_back({p.first, p.second});
    if (session_->SubmitSynReply(0, request_id_, reply) != 0 || session_->Send() != 0) return false;
    const std::string all = out_ + more;
    out_.clear();
    return write(fd_, all.data(), all.size()) == static_cast<ssize_t>(all.size());
  }

 private:
  bool ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return false;
    char chunk[4096];
    ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0) return false;
    return session_->Recv(reinterpret_cast<uint8_t*>(chunk), static_cast<size_t>(got)) >= 0;
  }

  int listener_ = -1;
  int fd_ = -1;
  unsigned short port_ = 0;
  std::unique_ptr<spdy::Session> session_;
  std::string out_;
  int32_t request_id_ = 0;
  std::vector<std::pair<int32_t, uint32_t>> resets_;
  std::vector<uint32_t> pings_;
};

TEST_P(SpdyEngineTest, ABurstOfFramesInOneWriteIsAllRead) {
  client_.reset(easyspdy_client_new());
  ASSERT_EQ(easyspdy_client_start(client_.get()), 0);
  RawPeer peer;
  easyspdy_connect_options options{static_cast<uint16_t>(version()), 0, nullptr};
  easyspdy_connect_callbacks cc = client_events_.ConnectCallbacks();
  ASSERT_EQ(
      easyspdy_client_connect(client_.get(), "127.0.0.1", peer.port(), &options, &cc, &client_events_),
      0);
  ASSERT_TRUE(peer.Accept(version()));
  ASSERT_TRUE(client_events_.WaitSessions(1));
  easyspdy_session* session = client_events_.Get(&Recorder::sessions)[0];
  Request(session, "/burst", "");
  const int32_t id = peer.ReadRequest();
  ASSERT_EQ(id, 1);
  // 10 bytes, a frame for stream 7 that was never opened, many small frames
  // (more than one read's first chunk holds), and 20 bytes with FIN.
  std::string burst = DataFrame(1, 0, std::string(10, 'a')) + DataFrame(7, 0, "stray");
  const int small = version() == 2 ? 3000 : 500;  // within a version 3 window
  for (int i = 0; i < small; ++i) burst += DataFrame(1, 0, std::string(100, 'm'));
  burst += DataFrame(1, 1, std::string(20, 'z'));
  ASSERT_TRUE(peer.WriteReplyAnd(version(), burst));
  ASSERT_TRUE(client_events_.WaitStreams(1));
  const spdy_test::Stream got = client_events_.Get(&Recorder::streams)[0];
  EXPECT_EQ(got.data_size, 30 + small * 100);
  EXPECT_EQ(got.body.substr(0, 10), std::string(10, 'a'));
  EXPECT_EQ(got.body.substr(got.body.size() - 20), std::string(20, 'z'));
  EXPECT_EQ(client_events_.Get(&Recorder::errors), (std::vector<std::pair<int, int>>{{7, -513}}));
}

TEST_P(SpdyEngineTest, FramingOutOfStepEndsTheSessionThroughOnError) {
  client_.reset(easyspdy_client_new());
  ASSERT_EQ(easyspdy_client_start(client_.get()), 0);
  RawPeer peer;
  easyspdy_connect_options options{static_cast<uint16_t>(version()), 0, nullptr};
  easyspdy_connect_callbacks cc = client_events_.ConnectCallbacks();
  ASSERT_EQ(
      easyspdy_client_connect(client_.get(), "127.0.0.1", peer.port(), &options, &cc, &client_events_),
      0);
  ASSERT_TRUE(peer.Accept(version()));
  ASSERT_TRUE(client_events_.WaitSessions(1));
  easyspdy_session* session = client_events_.Get(&Recorder::sessions)[0];
  Request(session, "/bad", "");
  ASSERT_EQ(peer.ReadRequest(), 1);
  // A control frame of version 9, then data that must not be read.
  const std::string bad("\x80\x09\x00\x06\x00\x00\x00\x00", 8);
  ASSERT_TRUE(peer.WriteReplyAnd(version(), bad + DataFrame(1, 1, "late")));
  ASSERT_TRUE(client_events_.Wait([](Recorder& r) { return !r.errors.empty(); }));
  std::vector<std::pair<int, int>> errors = client_events_.Get(&Recorder::errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 0);
  EXPECT_TRUE(spdy::IsFatal(errors[0].second)) << errors[0].second;
  EXPECT_TRUE(client_events_.Get(&Recorder::streams).empty());
}

// A version 2 session with a peer of our own. The recorder outlives the
// client: the client's thread reports the peer's close until the client stops.
class SpdyEngineLimitTest : public ::testing::Test {
 protected:
  // Connects and sends a request for path; id_ is its stream.
  void OpenAndAsk(const char* path) {
    ASSERT_EQ(easyspdy_client_start(client_.get()), 0);
    easyspdy_connect_options options{2, 0, nullptr};
    easyspdy_connect_callbacks cc = events_.ConnectCallbacks();
    ASSERT_EQ(easyspdy_client_connect(client_.get(), "127.0.0.1", peer_.port(), &options, &cc, &events_),
              0);
    ASSERT_TRUE(peer_.Accept(2));
    ASSERT_TRUE(events_.WaitSessions(1));
    session_ = events_.Get(&Recorder::sessions)[0];
    id_ = spdy_test::SendRequest(session_, spdy_test::RequestHeaders(2, path));
  }

  Recorder events_;
  ClientPtr client_{easyspdy_client_new()};
  RawPeer peer_;
  easyspdy_session* session_ = nullptr;
  int id_ = 0;
};

// A peer cannot make a stream gather data without bound: past 64 MiB the
// stream is reset and reported once, and the rest of it is dropped quietly.
// Version 2 only: it has no flow control that would stop the peer first.
TEST_F(SpdyEngineLimitTest, AStreamPastItsLimitIsResetOnceAndTheRestDropped) {
  ASSERT_NO_FATAL_FAILURE(OpenAndAsk("/huge"));
  ASSERT_EQ(peer_.ReadRequest(), id_);
  // 64 MiB exactly is kept; the next byte is one too many. More data, a
  // HEADERS frame's worth of nothing and the final frame follow.
  std::string answer;
  answer.reserve((65u << 20) + 64);
  const std::string mib(1u << 20, 'd');
  for (int i = 0; i < 64; ++i) answer += DataFrame(static_cast<uint32_t>(id_), 0, mib);
  answer += DataFrame(static_cast<uint32_t>(id_), 0, "x");
  answer += DataFrame(static_cast<uint32_t>(id_), 0, std::string(1000, 'y'));
  answer += DataFrame(static_cast<uint32_t>(id_), 1, "z");
  ASSERT_TRUE(peer_.WriteReplyAnd(2, answer));
  ASSERT_FALSE(peer_.ReadResets().empty());
  ASSERT_TRUE(peer_.PingAndWait());
  // This side's CANCEL first. Frames that arrive once the reset is written
  // name a stream the framer has closed, which it answers as SPDY says.
  const std::vector<std::pair<int32_t, uint32_t>> resets = peer_.ReadResets();
  EXPECT_EQ(resets[0], (std::pair<int32_t, uint32_t>{id_, spdy::kCancel}));
  for (size_t i = 1; i < resets.size(); ++i)
    EXPECT_EQ(resets[i], (std::pair<int32_t, uint32_t>{id_, spdy::kInvalidStream}));
  EXPECT_EQ(events_.Get(&Recorder::errors),
            (std::vector<std::pair<int, int>>{{id_, EASYSPDY_ERR_STREAM_TOO_LARGE}}));
  EXPECT_TRUE(events_.Get(&Recorder::streams).empty());
  easyspdy_session_del(session_);
}

// Streams in progress are held to the session's totals whatever the
// peer spreads them over: data of two pushed streams beyond 64 MiB
// together, more than 4096 pushed streams left open, and HEADERS frames
// that grow a stream without end. The stream that would go beyond is reset
// and reported; the others go on. Version 2: no flow control stops the peer.
TEST_F(SpdyEngineLimitTest, StreamsInProgressAreHeldToTheSessionsTotals) {
  ASSERT_NO_FATAL_FAILURE(OpenAndAsk("/many"));
  ASSERT_EQ(peer_.ReadRequest(), id_);
  ASSERT_TRUE(peer_.WriteReplyAnd(2, ""));
  const spdy::Headers push_headers = {{"url", "/pushed"}};
  std::vector<int32_t> pushed;
  const auto push = [&](int n) {
    return peer_.WriteSubmittedAnd(
        [&](spdy::Session* framer, int32_t request) {
          for (int i = 0; i < n; ++i)
            pushed.push_back(framer->SubmitSynStream(0, request, 0, push_headers));
        },
        "");
  };
  const auto wait_errors = [&](size_t n) {
    EXPECT_TRUE(events_.Wait([n](Recorder& r) { return r.errors.size() >= n; }));
    return events_.Get(&Recorder::errors);
  };

  // Two pushes of 40 MiB each: the second goes beyond the total.
  ASSERT_TRUE(push(2));
  const std::string mib(1u << 20, 'd');
  std::string data;
  for (int i = 0; i < 40; ++i) data += DataFrame(static_cast<uint32_t>(pushed[0]), 0, mib);
  for (int i = 0; i < 40; ++i) data += DataFrame(static_cast<uint32_t>(pushed[1]), 0, mib);
  ASSERT_TRUE(peer_.WriteSubmittedAnd([](spdy::Session*, int32_t) {}, data));
  EXPECT_EQ(wait_errors(1),
            (std::vector<std::pair<int, int>>{{pushed[1], EASYSPDY_ERR_STREAM_TOO_LARGE}}));
  ASSERT_TRUE(peer_.WriteSubmittedAnd([](spdy::Session*, int32_t) {},
                                      DataFrame(static_cast<uint32_t>(pushed[0]), 1, "end")));
  ASSERT_TRUE(events_.WaitStreams(1));
  EXPECT_EQ(events_.Get(&Recorder::streams)[0].body.size(), (40u << 20) + 3);

  // 4096 pushes left open are taken; the next is reset.
  pushed.clear();
  ASSERT_TRUE(push(4097));
  EXPECT_EQ(wait_errors(2).back(), (std::pair<int, int>{pushed.back(), EASYSPDY_ERR_STREAM_TOO_LARGE}));
  // HEADERS frames on the open request stream, 960,000 bytes of header each
  // (SPDY/2 values are at most 65535 bytes).
  spdy::Headers big;
  for (int i = 0; i < 16; ++i) big.push_back({"filler" + std::to_string(i), std::string(60000, 'h')});
  ASSERT_TRUE(peer_.WriteSubmittedAnd(
      [&](spdy::Session* framer, int32_t request) {
        for (int i = 0; i < 75; ++i) ASSERT_EQ(framer->SubmitHeaders(0, request, big), 0) << i;
      },
      ""));
  EXPECT_EQ(wait_errors(3).back(), (std::pair<int, int>{id_, EASYSPDY_ERR_STREAM_TOO_LARGE}));

  EXPECT_EQ(events_.Get(&Recorder::errors).size(), 3u);
  easyspdy_session_del(session_);
}

// A peer that opens stream after stream only to have each one reset cannot
// grow what the session keeps of them: the newest kMostRememberedResets stay
// quiet when the peer goes on sending on them, an older one is reported as
// any stream the session does not know.
TEST_F(SpdyEngineLimitTest, StreamsResetForThePeerAreRememberedWithinABound) {
  ASSERT_NO_FATAL_FAILURE(OpenAndAsk("/resets"));
  ASSERT_NE(peer_.ReadRequest(), 0);
  ASSERT_TRUE(peer_.WriteReplyAnd(2, ""));

  // 4096 pushes left open fill the session; every later one is reset.
  const size_t refused = qor_base::kMostRememberedResets + 2000;
  const spdy::Headers push_headers = {{"url", "/pushed"}};
  std::vector<int32_t> pushed;
  ASSERT_TRUE(peer_.WriteSubmittedAnd(
      [&](spdy::Session* framer, int32_t request) {
        for (size_t i = 0; i < qor_base::kMostIncompletePeerStreams + refused; ++i)
          pushed.push_back(framer->SubmitSynStream(0, request, 0, push_headers));
      },
      ""));
  ASSERT_TRUE(events_.Wait([&](Recorder& r) { return r.errors.size() >= refused; }));
  ASSERT_TRUE(peer_.PingAndWait());
  size_t kept = 0, ordered = 0;
  spdy_test::OnThread(session_, [&](easyspdy_session* s) {
    kept = s->dropped.size();
    ordered = s->dropped_order.size();
  });
  EXPECT_EQ(kept, qor_base::kMostRememberedResets);
  EXPECT_EQ(ordered, kept);

  const auto newest = static_cast<uint32_t>(pushed.back());
  const auto oldest = static_cast<uint32_t>(pushed[qor_base::kMostIncompletePeerStreams]);
  ASSERT_TRUE(peer_.WriteSubmittedAnd([](spdy::Session*, int32_t) {},
                                      DataFrame(newest, 0, "late") + DataFrame(oldest, 0, "late")));
  ASSERT_TRUE(peer_.PingAndWait());
  const std::vector<std::pair<int, int>> errors = events_.Get(&Recorder::errors);
  ASSERT_EQ(errors.size(), refused + 1);
  EXPECT_EQ(errors.back(), (std::pair<int, int>{static_cast<int>(oldest), spdy::kErrInvalidStreamId}));
  easyspdy_session_del(session_);
}

}  // namespace
