// The protocol clients against the quote-server simulator on loopback, over
// TCP, websocket and SPDY: what goes on the wire, what comes back, and what
// malformed packets leave behind.
#include "feedhub/net/proxy_client_internal.h"

#include <memory>
#include <mutex>

#include "base/table/table.h"
#include "feedhub/net/net_trace_log_internal.h"
#include "feedhub/net/tests/client_test_support.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/bytes/little_endian.h"

namespace {

using feedhub::AnswerPacket;
using feedhub::CProxyClient;

struct Answer {
  int type;  // 4 or 5
  int32_t id, count, kind;
  uint32_t flags;
  int rows;  // -1: no table
  std::string first_cell;
  std::vector<int> nested_rows;  // of each row's "data" table, when there is one
};

// Plays the root proxy: records what the client hands up.
class Recorder : public feedhub::ProxyClientOwner {
 public:
  void OnConnectStatus(int status) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.push_back(status);
  }
  bool OnLoginReply(const int32_t reply[2]) override {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back({reply[0], reply[1]});
    return true;
  }
  void OnResponsePacket(const AnswerPacket& packet) override { Take(4, packet); }
  void OnExceptionPacket(const AnswerPacket& packet) override { Take(5, packet); }

  int StatusCount(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(statuses_.begin(), statuses_.end(), status));
  }
  std::vector<std::pair<int32_t, int32_t>> Replies() {
    std::lock_guard<std::mutex> lock(mutex_);
    return replies_;
  }
  std::vector<Answer> Answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }
  bool WaitAnswers(size_t n) {
    return net_test::WaitUntil([&] { return Answers().size() >= n; }, 30);
  }

 private:
  void Take(int type, const AnswerPacket& packet) {
    Answer answer{type, packet.id, packet.count, packet.kind, packet.flags, -1, {}, {}};
    if (packet.table) {
      table_t* table = table_frombuff(packet.table, packet.table_length);
      if (table) {
        answer.rows = table_rows(table);
        const char* cell = answer.rows > 0 ? table_get_str(table, 0, 0) : nullptr;
        if (cell) answer.first_cell = cell;
        const int data = table_col_index(table, "data");
        for (int row = 0; data >= 0 && row < answer.rows; ++row) {
          table_t* nested = table_get_table(table, row, data);
          answer.nested_rows.push_back(nested ? table_rows(nested) : -1);
        }
        table_destory(table);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
  }

  std::mutex mutex_;
  std::vector<int> statuses_;
  std::vector<std::pair<int32_t, int32_t>> replies_;
  std::vector<Answer> answers_;
};

enum Transport { kTcp, kWs, kSpdy };
const char* const kTransportNames[] = {"tcp", "ws", "spdy"};

class ProxyClientTest : public client_test::ClientTest, public testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(server_.Start(GetParam() == kSpdy ? dir_ + "/tls" : std::string()));
    if (GetParam() == kSpdy) setenv("QOR_TLS_CA_FILE", server_.Ca().c_str(), 1);
  }
  void TearDown() override {
    OnKernel([&] {
      if (client_proxy_) client_proxy_->connection()->Stop();
      client_proxy_.reset();
    });
    ClientTest::TearDown();
    server_.Stop();
  }

  // The client of the transport, connected and logged in.
  void Connect() {
    OnKernel([&] {
      switch (GetParam()) {
        case kTcp: client_proxy_ = std::make_unique<feedhub::CCommProxyClient>(kernel_, &owner_); break;
        case kWs: client_proxy_ = std::make_unique<feedhub::CWSProxyClient>(kernel_, &owner_); break;
        case kSpdy: client_proxy_ = std::make_unique<feedhub::CSpdyProxyClient>(kernel_, &owner_); break;
      }
      client_proxy_->SetServer("127.0.0.1",
                               static_cast<uint16_t>(server_.Port(kTransportNames[GetParam()])), false);
      ASSERT_TRUE(client_proxy_->connection()->Start());
    });
    ASSERT_TRUE(net_test::WaitUntil([&] { return owner_.StatusCount(feedhub::kStateReady) == 1; }, 30));
  }
  void Login() {
    bool sent = false;
    OnKernel([&] { sent = client_proxy_->Login("feedhub_test", 0); });
    ASSERT_TRUE(sent);
    ASSERT_TRUE(net_test::WaitUntil([&] { return owner_.Replies().size() == 1; }, 30));
  }
  bool Request(int32_t id, const std::string& text) {
    auto request = std::make_shared<feedhub::Request>(text);
    if (!request->Parse()) return false;
    bool sent = false;
    OnKernel([&] { sent = client_proxy_->Request(id, request); });
    return sent;
  }
  // The bytes of every packet the server received, in order.
  std::vector<std::string> Received() {
    const std::string answer = server_.Control("{\"cmd\":\"received\",\"clear\":true}");
    std::vector<std::string> packets;
    for (size_t at = answer.find("\"bytes\":\""); at != std::string::npos;
         at = answer.find("\"bytes\":\"", at + 1)) {
      const size_t end = answer.find('"', at + 9);
      packets.push_back(answer.substr(at + 9, end - at - 9));
    }
    return packets;
  }
  static std::string Base64(const std::string& bytes) {
    return feedhub::NetTraceLog::Base64(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  quote_sim::QuoteServer server_;
  Recorder owner_;
  std::unique_ptr<CProxyClient> client_proxy_;
};

// The login goes out byte for byte: head, the name NUL-padded to 260 bytes,
// the request-id word; the server's first login answers 1 and its word.
TEST_P(ProxyClientTest, TheLoginIsByteForByteAndAnswered) {
  Connect();
  const std::string name = GetParam() == kSpdy ? "spdy.exe" : std::string(40, 'n');
  bool sent = false;
  OnKernel([&] { sent = client_proxy_->Login(std::string(40, 'n'), 0x81000005u); });
  ASSERT_TRUE(sent);
  ASSERT_TRUE(net_test::WaitUntil([&] { return owner_.Replies().size() == 1; }, 30));
  EXPECT_EQ(owner_.Replies()[0], std::make_pair(1, 1 << 24));

  std::string expected(277, '\0');
  expected[0] = 1;
  qor_platform::StoreLE32(&expected[1], 277);
  expected.replace(13, name.size(), name);
  qor_platform::StoreLE32(&expected[13 + 260], 0x81000005u);
  const std::vector<std::string> packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Base64(expected));
}

// A request of N text bytes is a packet of N + 21 bytes (first byte 0 over
// SPDY); its answers come back with the request's id, and an unknown
// service is answered by an exception.
TEST_P(ProxyClientTest, RequestsTravelAndAreAnswered) {
  Connect();
  Login();
  Received();
  std::string text = "/quote/kline?where=obj=SH600000&start=-3&count=3&field=close";
  feedhub::Request canonical(text);
  ASSERT_TRUE(canonical.Parse());
  std::string wire;
  canonical.ToCanonical(wire);
  ASSERT_TRUE(Request(7, text));
  ASSERT_TRUE(Request(8, "/nosuch/thing?where=obj=SH600000"));
  ASSERT_TRUE(owner_.WaitAnswers(2));
  std::vector<Answer> answers = owner_.Answers();
  std::sort(answers.begin(), answers.end(), [](const Answer& a, const Answer& b) { return a.id < b.id; });
  EXPECT_EQ(answers[0].type, 4);
  EXPECT_EQ(answers[0].count, 1);
  EXPECT_EQ(answers[0].kind, 0);
  EXPECT_EQ(answers[0].flags, 2u);
  EXPECT_EQ(answers[0].rows, 1);  // nested: one row per object
  EXPECT_EQ(answers[1].type, 5);
  EXPECT_EQ(answers[1].kind, -1);
  EXPECT_EQ(answers[1].rows, 1);
  EXPECT_EQ(answers[1].first_cell, "/nosuch/thing");

  const std::vector<std::string> packets = Received();
  ASSERT_EQ(packets.size(), 2u);
  std::string expected(13 + 8, '\0');
  expected[0] = GetParam() == kSpdy ? 0 : 1;
  qor_platform::StoreLE32(&expected[1], static_cast<uint32_t>(21 + wire.size()));
  qor_platform::StoreLE32(&expected[5], 1);
  qor_platform::StoreLE32(&expected[13], 7);
  qor_platform::StoreLE32(&expected[17], static_cast<uint32_t>(wire.size()));
  EXPECT_EQ(packets[0], Base64(expected + wire));
}

// Each malformed packet is dropped (an empty response is handed on without
// a table) and the link keeps working.
TEST_P(ProxyClientTest, MalformedPacketsAreDroppedAndTheLinkGoesOn) {
  Connect();
  Login();
  ASSERT_TRUE(Request(11, "/quote/dyna?where=obj=SH600000&response_times=-1"));
  ASSERT_TRUE(owner_.WaitAnswers(1));
  // Over TCP a truncated packet or a short head would end the stream's
  // framing; those are the kernel's to handle.
  std::vector<std::string> modes = {"type7", "short-login-reply", "bad-length",
                                    "kind",  "bad-zlib",          "empty"};
  if (GetParam() != kTcp) modes.insert(modes.end(), {"truncated", "short-head", "bad-flag"});
  for (const std::string& mode : modes) {
    const std::string answer =
        server_.Control("{\"cmd\":\"malformed\",\"mode\":\"" + mode + "\",\"id\":11}");
    EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << mode << answer;
  }
  ASSERT_TRUE(Request(12, "/objinfo/base?where=obj=SZ000001"));
  // The "empty" answer (id 11, no table), then the answer of 12.
  ASSERT_TRUE(net_test::WaitUntil([&] {
    for (const Answer& a : owner_.Answers())
      if (a.id == 12) return true;
    return false;
  }));
  std::vector<Answer> answers = owner_.Answers();
  int empty = 0;
  for (const Answer& a : answers) {
    EXPECT_NE(a.kind, 7);
    if (a.id == 11 && a.rows == -1) ++empty;
  }
  EXPECT_EQ(empty, GetParam() == kSpdy ? 2 : 1)
      << "SPDY reads no last word: bad-flag is a sound empty answer";
  EXPECT_EQ(owner_.Replies().size(), 1u);
  if (GetParam() == kSpdy)
    EXPECT_FALSE(LogHas("unknown packet type"));
  else
    EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("unknown packet type 7 "); }, 10)) << LogText();
}

// Compressed websocket answers inflate to the same tables; a response of a
// positive kind other than 0 never reaches the owner, on any transport.
TEST_P(ProxyClientTest, CompressedAnswersInflateAndOddKindsAreDropped) {
  Connect();
  Login();
  const bool ws = GetParam() == kWs;
  if (ws) {
    ASSERT_NE(server_.Control("{\"cmd\":\"set\",\"switches\":{\"zlib\":true}}").find("\"ok\":true"),
              std::string::npos);
  }
  // Every minute bar the simulator keeps for two codes, 19 days and the 60
  // minutes of today up to 10:30: about 1 MB, far past the 64 KB a SPDY
  // stream may carry before a window update.
  ASSERT_TRUE(Request(21, "/quote/kline?where=obj=SH600000,SZ000001&k_period=1m"));
  ASSERT_TRUE(owner_.WaitAnswers(1));
  constexpr int kBars = 19 * 240 + 60;
  EXPECT_EQ(owner_.Answers()[0].rows, 2);
  EXPECT_EQ(owner_.Answers()[0].nested_rows, (std::vector<int>{kBars, kBars}));
  ASSERT_NE(server_.Control("{\"cmd\":\"set\",\"switches\":{\"kind\":7}}").find("\"ok\":true"),
            std::string::npos);
  const long long answered =
      quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "answers");
  ASSERT_TRUE(Request(22, "/quote/dyna?where=obj=SH600000"));
  ASSERT_TRUE(net_test::WaitUntil([&] {
    return quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "answers") > answered;
  }));
  ASSERT_NE(server_.Control("{\"cmd\":\"set\",\"switches\":{\"kind\":0}}").find("\"ok\":true"),
            std::string::npos);
  ASSERT_TRUE(Request(23, "/quote/dyna?where=obj=SH600000"));
  ASSERT_TRUE(owner_.WaitAnswers(2));
  const std::vector<Answer> answers = owner_.Answers();
  EXPECT_EQ(answers.back().id, 23);
  EXPECT_EQ(answers.back().rows, 1);
  for (const Answer& a : answers) EXPECT_NE(a.id, 22);
}

INSTANTIATE_TEST_SUITE_P(Transports, ProxyClientTest, testing::Values(kTcp, kWs, kSpdy),
                         [](const testing::TestParamInfo<Transport>& info) {
                           return std::string(kTransportNames[info.param]);
                         });

}  // namespace
