// The root proxy against the quote-server simulator on loopback: the login,
// requests kept until it and sent after it, answers through the service
// chain to the caller's callback, time-outs, and the reconnect.
#include "feedhub/proxy/root_proxy_internal.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which
// GCC does not ship).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "base/table/table.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/net/tests/client_test_support.h"
#include "feedhub/net/tests/quote_server.h"
#include "feedhub/registry/id_registry_internal.h"

namespace {

using feedhub::CIDRegistry;
using feedhub::DataRequest;
using feedhub::DeferredEventQueue;
using feedhub::MakeService;
using feedhub::RootProxy;

struct Got {
  int32_t type, id;
  uint32_t flags;
  int rows;
  std::string info;  // the exception table's info cell
};

struct Callbacks {
  static void Take(DSResponse* r, void* user) {
    auto* self = static_cast<Callbacks*>(user);
    Got got{r->type, r->id, r->flags, r->data ? table_rows(r->data) : -1, {}};
    if (r->type < 0 && r->data && table_rows(r->data) > 0) {
      const char* info = table_get_str(r->data, 0, 2);
      if (info) got.info = info;
    }
    std::unique_lock<std::mutex> hold(self->lock);
    // A busy consumer: the callbacks' thread waits here while held.
    self->let_go.wait(hold, [self] { return !self->held; });
    self->got.push_back(got);
  }
  void Hold(bool on) {
    {
      std::lock_guard<std::mutex> hold(lock);
      held = on;
    }
    let_go.notify_all();
  }
  std::vector<Got> Wait(size_t n, int seconds = 30) {
    net_test::WaitUntil(
        [&] {
          std::lock_guard<std::mutex> hold(lock);
          return got.size() >= n;
        },
        seconds);
    std::lock_guard<std::mutex> hold(lock);
    return got;
  }
  std::mutex lock;
  std::condition_variable let_go;
  bool held = false;
  std::vector<Got> got;
};

// The heap this process holds, in bytes: under a sanitizer its allocator's
// count, which leaves out the freed blocks it keeps in quarantine.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Kernel command thread: closes the root, when there is one, and forgets it.
void CloseRoot(std::shared_ptr<RootProxy>* root) {
  if (*root) {
    (*root)->Close();
    (*root)->DropSelf();
    root->reset();
  }
  CIDRegistry::GetInstance().RemoveRoot();
  DeferredEventQueue::GetInstance().Drain();
}

enum Transport { kTcp, kWs, kSpdy };
const char* const kNames[] = {"tcp", "ws", "spdy"};
const char* const kProtocols[] = {"", "WS", "spdy"};

class RootProxyTest : public client_test::ClientTest, public testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    DeferredEventQueue::GetInstance().set_pump(nullptr);
    ASSERT_TRUE(server_.Start(GetParam() == kSpdy ? dir_ + "/tls" : std::string(), server_args_));
    if (GetParam() == kSpdy) setenv("QOR_TLS_CA_FILE", server_.Ca().c_str(), 1);
  }
  void TearDown() override {
    OnKernel([&] { CloseRoot(&root_); });
    feedhub::DestroyCallbackExecutor();
    ClientTest::TearDown();
    server_.Stop();
  }

  std::string Config(const std::string& more = std::string()) const {
    std::string text =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port(kNames[GetParam()]));
    if (*kProtocols[GetParam()]) text += std::string("&comm_protocol=") + kProtocols[GetParam()];
    return text + more;
  }
  bool StartRoot(const std::string& config) {
    bool started = false;
    OnKernel([&] {
      root_ = MakeService<RootProxy>(kernel_);
      root_->set_config_text(config);
      CIDRegistry::GetInstance().AddRoot(root_->proxy_id());
      root_->AddRootCallback(&Callbacks::Take, &notices_);
      started = root_->Start();
    });
    return started;
  }
  bool WaitLoggedIn() {
    return net_test::WaitUntil([&] {
      int32_t state = 0;
      OnKernel([&] { state = root_->state(); });
      return state == RootProxy::kLoggedIn;
    });
  }
  int32_t Send(const std::string& text, Callbacks* to) {
    int32_t id = 0;
    OnKernel([&] {
      DataRequest* request = root_->CreateRequest(text.c_str());
      ASSERT_TRUE(request);
      request->SetCallback(&Callbacks::Take, to);
      CIDRegistry::GetInstance().Add(request->id(), feedhub::ID_KIND_REQUEST, root_->proxy_id());
      id = request->id();
      request->Start(nullptr);
      DeferredEventQueue::GetInstance().Drain();
    });
    return id;
  }
  long long Stat(const std::string& name) {
    return quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), name);
  }

  std::vector<std::string> server_args_;
  quote_sim::QuoteServer server_;
  std::shared_ptr<RootProxy> root_;
  Callbacks notices_;
  // Members, so that they outlive every callback the root still posts.
  Callbacks answers_, late_, prompt_;
};

// Logged in, a request is answered through the chain: flags 2 on the wire
// reach the caller as 3; an unknown service gives the server's exception.
TEST_P(RootProxyTest, RequestsAreAnsweredThroughTheRoot) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  std::vector<Got> notices = notices_.Wait(1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].type, 3);
  Send("/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5", &answers_);
  Send("/nosuch/thing?where=obj=SH600000", &answers_);
  std::vector<Got> got = answers_.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  std::sort(got.begin(), got.end(), [](const Got& a, const Got& b) { return a.type > b.type; });
  EXPECT_EQ(got[0].type, 0);
  EXPECT_EQ(got[0].flags, 3u);
  EXPECT_EQ(got[0].rows, 1);
  EXPECT_EQ(got[1].type, -1);
  EXPECT_EQ(got[1].info, "不支持的服务");
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("收到响应("); }, 10));
}

// Requests made before the login reply are kept, then sent in order.
TEST_P(RootProxyTest, RequestsBeforeTheLoginAreKeptThenSent) {
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"loginDelayMs\":800}}");
  ASSERT_TRUE(StartRoot(Config()));
  const int32_t first = Send("/quote/dyna?where=obj=SH600000", &answers_);
  const int32_t second = Send("/quote/dyna?where=obj=SZ000001", &answers_);
  size_t kept = 0;
  OnKernel([&] { kept = root_->kept_count(); });
  EXPECT_EQ(kept, 2u);
  ASSERT_EQ(answers_.Wait(2).size(), 2u);
  OnKernel([&] { kept = root_->kept_count(); });
  EXPECT_EQ(kept, 0u);
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("正在发送:" + std::to_string(second)); }, 10));
  const std::string log = LogText();
  EXPECT_LT(log.find("正在发送:" + std::to_string(first)),
            log.find("正在发送:" + std::to_string(second)));
}

// A request whose first answer does not come in its time gets the time-out
// exception and a cancel; one answered in time is never timed out.
TEST_P(RootProxyTest, ARequestWithoutAnswerTimesOut) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"firstDelayMs\":20000}}");
  Send("/quote/dyna?where=obj=SH600000&request_timeout=2", &late_);
  std::vector<Got> got = late_.Wait(1, 30);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, -3);
  EXPECT_EQ(got[0].info, "请求超时");
  EXPECT_TRUE(net_test::WaitUntil([&] { return Stat("cancels") == 1; }, 10));
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"firstDelayMs\":0}}");
  Send("/quote/dyna?where=obj=SH600000&request_timeout=2&response_times=-1", &prompt_);
  ASSERT_EQ(prompt_.Wait(1).size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  for (const Got& g : prompt_.Wait(1)) EXPECT_NE(g.type, -3);
}

// A response of negative kind is an exception answer: it reaches the caller
// at once as the last answer, with the server's kind and table, and leaves
// the root; a later packet for it is dropped with its line. Both with the
// server's last flag (a whole answer) and without (a crafted packet on an
// open subscription).
TEST_P(RootProxyTest, AResponseOfNegativeKindReachesTheCallerAsAnException) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"kind\":-4}}");
  Send("/quote/dyna?where=obj=SH600000&request_timeout=30", &answers_);
  std::vector<Got> got = answers_.Wait(1, 10);
  ASSERT_EQ(got.size(), 1u) << "delivered, not left to the 30 s time-out";
  EXPECT_EQ(got[0].type, -4);
  EXPECT_EQ(got[0].flags & DSR_FLAG_LAST, DSR_FLAG_LAST);
  EXPECT_EQ(got[0].rows, 1);

  server_.Control("{\"cmd\":\"set\",\"switches\":{\"kind\":0}}");
  Send("/quote/dyna?where=obj=SH600000&response_times=-1&request_timeout=30", &late_);
  ASSERT_EQ(late_.Wait(1).size(), 1u);
  ASSERT_NE(server_.Control("{\"cmd\":\"malformed\",\"mode\":\"kind\",\"kind\":-1}").find("\"sent\":1"),
            std::string::npos);
  got = late_.Wait(2, 10);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].type, -1);
  EXPECT_EQ(got[1].flags & DSR_FLAG_LAST, DSR_FLAG_LAST);
  EXPECT_LE(got[1].rows, 0);
  EXPECT_TRUE(net_test::WaitUntil([&] {
    size_t sent = 1;
    OnKernel([&] { sent = root_->sent_count(); });
    return sent == 0;
  }, 10)) << "both requests have ended";
  server_.Control("{\"cmd\":\"tick\",\"n\":1}");
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("，但对应的请求已取消或已超时."); }, 10));
  EXPECT_EQ(late_.Wait(3, 1).size(), 2u) << "nothing reaches the caller after its last answer";
}

// request_timeout 0 is never watched; a negative one and none at all are
// watched for 60 s; a positive one for its own seconds.
TEST_P(RootProxyTest, RequestTimeoutsPickTheWatchedSeconds) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"firstDelayMs\":20000}}");
  const struct {
    const char* timeout;
    int32_t seconds;  // -1: not watched
  } cases[] = {
      {"&request_timeout=0", -1}, {"&request_timeout=-5", 60}, {"", 60}, {"&request_timeout=7", 7}};
  for (const auto& c : cases) {
    std::map<int32_t, int32_t> before, after;
    // In one kernel call, so that no tick of the check timer comes between.
    OnKernel([&] {
      before = root_->WatchedSeconds();
      DataRequest* request =
          root_->CreateRequest((std::string("/quote/dyna?where=obj=SH600000") + c.timeout).c_str());
      ASSERT_TRUE(request);
      request->SetCallback(&Callbacks::Take, &late_);
      CIDRegistry::GetInstance().Add(request->id(), feedhub::ID_KIND_REQUEST, root_->proxy_id());
      request->Start(nullptr);
      DeferredEventQueue::GetInstance().Drain();
      after = root_->WatchedSeconds();
    });
    for (const auto& entry : before) after.erase(entry.first);
    if (c.seconds < 0) {
      EXPECT_TRUE(after.empty()) << c.timeout;
    } else {
      ASSERT_EQ(after.size(), 1u) << c.timeout;
      EXPECT_EQ(after.begin()->second, c.seconds) << c.timeout;
    }
  }
  EXPECT_TRUE(net_test::WaitUntil([&] { return Stat("requests") == 4; }, 10)) << "each was sent";
}

// The server drops the link: down (-2), reconnect and login, the open
// request sent again under the same session id, then up (3). The link's
// failure and the start of its reconnect may each say down.
TEST_P(RootProxyTest, AfterAReconnectOpenRequestsAreSentAgain) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  ASSERT_EQ(answers_.Wait(1).size(), 1u);
  EXPECT_EQ(Stat("requests"), 1);
  server_.Control("{\"cmd\":\"close\"}");
  ASSERT_TRUE(net_test::WaitUntil([&] { return Stat("requests") == 2; }, 30));
  const auto up_again = [](const std::vector<Got>& got) {
    return got.size() >= 3 && got.back().type == 3;
  };
  ASSERT_TRUE(net_test::WaitUntil([&] { return up_again(notices_.Wait(0, 0)); }, 30));
  std::vector<Got> notices = notices_.Wait(0, 0);
  EXPECT_EQ(notices.front().type, 3);
  for (size_t i = 1; i + 1 < notices.size(); ++i) EXPECT_EQ(notices[i].type, -2) << i;
  EXPECT_LE(notices.size(), 4u) << "at most two downs";
  size_t sent = 0;
  OnKernel([&] { sent = root_->sent_count(); });
  EXPECT_EQ(sent, 1u);
  server_.Control("{\"cmd\":\"tick\",\"n\":1}");
  EXPECT_GE(answers_.Wait(2).size(), 2u) << "the update after the reconnect";
}

// Updates that still come after a cancel find no sent request: dropped,
// each with its line.
TEST_P(RootProxyTest, LatePacketsForACancelledRequestAreDroppedWithTheirLine) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"ignoreCancel\":true}}");
  const int32_t id = Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  ASSERT_EQ(answers_.Wait(1).size(), 1u);
  OnKernel([&] {
    DataRequest* request = feedhub::FindRequest(id);
    ASSERT_TRUE(request);
    request->Cancel();
    DeferredEventQueue::GetInstance().Drain();
  });
  ASSERT_TRUE(net_test::WaitUntil([&] { return Stat("cancels") == 1; }, 10));
  const long long answered = Stat("answers");
  server_.Control("{\"cmd\":\"tick\",\"n\":2}");
  ASSERT_TRUE(net_test::WaitUntil([&] { return Stat("answers") > answered; }, 10));
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("，但对应的请求已取消或已超时."); }, 10));
  EXPECT_EQ(answers_.Wait(1).size(), 1u) << "nothing more reaches the caller";
}

// A response or an exception whose table bytes do not read is dropped with
// its line, not handed on as an answer without rows; the link stays and
// the next update comes.
TEST_P(RootProxyTest, AnswersWhoseTableIsCorruptAreDroppedWithTheirLine) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  ASSERT_EQ(answers_.Wait(1).size(), 1u);
  const std::string status = server_.Control("{\"cmd\":\"status\"}");
  const size_t open = status.find("\"open\":[");
  ASSERT_NE(open, std::string::npos) << status;
  const auto wire_id = static_cast<uint32_t>(std::stoul(status.substr(open + 8)));
  // Head, then id, count, kind, flags, L and L bytes that are no table.
  const auto packet = [&](uint32_t type, int32_t kind) {
    std::string bytes(13 + 20 + 16, '\xFF');
    const uint32_t words[] = {static_cast<uint32_t>(bytes.size()), type, 0, wire_id, 1,
                              static_cast<uint32_t>(kind),         0,    16};
    bytes[0] = 1;
    for (size_t w = 0; w < 8; ++w)
      for (int b = 0; b < 4; ++b) bytes[1 + 4 * w + b] = static_cast<char>(words[w] >> (8 * b));
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += std::string{kHex[c >> 4], kHex[c & 15]};
    return "{\"cmd\":\"malformed\",\"mode\":\"raw\",\"hex\":\"" + hex + "\"}";
  };
  server_.Control(packet(4, 0));
  server_.Control(packet(5, -1));
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogCount("its table cannot be read") >= 2; }, 10))
      << LogText();
  server_.Control("{\"cmd\":\"tick\",\"n\":1}");
  const std::vector<Got> got = answers_.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].type, 0);
  EXPECT_EQ(got[1].rows, 1) << "the update, not the corrupt answers";
}

// Floods of fixed length, 192 MiB in 64 KiB packets, of answers for an id
// never asked and of packets of an unknown type, while the kernel's command
// thread is held (a busy consumer): what the link reads and cannot hand on
// stays within its bound, the peer is held back by TCP meanwhile, and all
// of it arrives once the thread goes on, the link still up.
TEST_P(RootProxyTest, FloodsStayWithinTheInputBoundWhileTheConsumerIsBusy) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  // SPDY pushes its answers on an open request's stream.
  Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  ASSERT_EQ(answers_.Wait(1).size(), 1u);
  constexpr long long kCount = 3072, kBytes = 65536;
  long long floods = 0;
  // Each outlives the command that waits for it.
  win::Event opens[2] = {{true, false}, {true, false}};
  for (const char* mode : {"unknown-id", "unknown-type"}) {
    SCOPED_TRACE(mode);
    const size_t before = HeapInUse();
    win::Event& open = opens[floods];
    net_test::HoldDelivery(kernel_, open);
    const std::string started = server_.Control("{\"cmd\":\"flood\",\"mode\":\"" + std::string(mode) +
                                                "\",\"count\":" + std::to_string(kCount) +
                                                ",\"bytes\":" + std::to_string(kBytes) + "}");
    // As much as the link takes while nothing is handed on.
    long long flooded = -1;
    for (int quiet = 0; quiet < 10;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const long long now = Stat("flooded");
      quiet = now == flooded ? quiet + 1 : 0;
      flooded = now;
    }
    const size_t grown = HeapInUse() - std::min(before, HeapInUse());
    open.Set();
    EXPECT_NE(started.find("\"started\":1"), std::string::npos) << started;
    EXPECT_LT(grown, size_t{64} << 20) << "while the consumer was busy";
    ++floods;
    EXPECT_TRUE(net_test::WaitUntil([&] { return Stat("floods") == floods; }, 120))
        << "the rest of the flood";
  }
  const int32_t probe = Send("/quote/dyna?where=obj=SZ000001", &answers_);
  EXPECT_TRUE(net_test::WaitUntil(
      [&] {
        for (const Got& g : answers_.Wait(0, 0))
          if (g.id == probe) return true;
        return false;
      },
      60))
      << "the link is still up";
}

// A flood of fixed length, 256 MiB of answers of 64 KiB for an open
// request, while its callbacks' thread is busy (the callback waits): what
// waits for the callbacks stays within its bound, the peer is held back by
// TCP meanwhile, and every answer arrives once the callbacks go on, the link
// still up.
TEST_P(RootProxyTest, AnswersForABusyCallbackThreadStayWithinTheirBound) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  const int32_t id = Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  ASSERT_EQ(answers_.Wait(1).size(), 1u);
  constexpr long long kCount = 4096, kBytes = 65536;
  const size_t before = HeapInUse();
  answers_.Hold(true);
  const std::string started = server_.Control("{\"cmd\":\"flood\",\"mode\":\"answers\",\"count\":" +
                                              std::to_string(kCount) + ",\"bytes\":" + std::to_string(kBytes) + "}");
  EXPECT_NE(started.find("\"started\":1"), std::string::npos) << started;
  // As much as the link takes while the callbacks wait.
  long long flooded = -1;
  size_t most = 0;
  for (int quiet = 0; quiet < 10;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    most = std::max(most, HeapInUse());
    const long long now = Stat("flooded");
    quiet = now == flooded ? quiet + 1 : 0;
    flooded = now;
  }
  // The simulator's SPDY library takes every push at once, whatever the
  // socket holds; over the others the flood is not through.
  if (GetParam() != kSpdy) {
    EXPECT_EQ(Stat("floods"), 0) << "the peer is held back";
  }
  EXPECT_LT(most - std::min(before, most), size_t{112} << 20) << "while the callbacks waited";
  answers_.Hold(false);
  EXPECT_TRUE(net_test::WaitUntil([&] { return Stat("floods") == 1; }, 120)) << "the rest of the flood";
  EXPECT_TRUE(net_test::WaitUntil(
      [&] { return answers_.Wait(0, 0).size() >= static_cast<size_t>(kCount) + 1; }, 120));
  size_t of_id = 0;
  for (const Got& g : answers_.Wait(0, 0)) of_id += g.id == id && g.type == 0;
  EXPECT_EQ(of_id, static_cast<size_t>(kCount) + 1);
  const int32_t probe = Send("/quote/dyna?where=obj=SZ000001", &answers_);
  EXPECT_TRUE(net_test::WaitUntil(
      [&] {
        for (const Got& g : answers_.Wait(0, 0))
          if (g.id == probe) return true;
        return false;
      },
      60))
      << "the link is still up";
}

// Pings whose answers the peer never reads: the link's unsent output meets
// its bound, and the link is closed and made again.
TEST_P(RootProxyTest, PingsWhoseAnswersAreNeverReadCloseTheLinkAtItsBound) {
  if (GetParam() == kTcp) GTEST_SKIP() << "TCP has no pings";
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  const long long logins = Stat("logins"), connections = Stat("connections");
  // 254 MB of websocket pings, 96 MB of SPDY ones, each answered.
  const long long count = GetParam() == kWs ? 2000000 : 8000000;
  const size_t before = HeapInUse();
  const std::string started =
      server_.Control("{\"cmd\":\"flood\",\"mode\":\"ping\",\"count\":" + std::to_string(count) + "}");
  EXPECT_NE(started.find("\"started\":1"), std::string::npos) << started;
  size_t most = 0;
  const bool closed = net_test::WaitUntil(
      [&] {
        most = std::max(most, HeapInUse());
        return Stat("connections") > connections || Stat("floods") == 1;
      },
      120);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Stat("floods"), 0) << "the link is closed before the flood is through";
  EXPECT_LT(most - std::min(before, most), size_t{64} << 20);
  EXPECT_TRUE(net_test::WaitUntil([&] { return Stat("logins") > logins; }, 30))
      << "the link is made again";
  EXPECT_TRUE(WaitLoggedIn());
}

// A login that is never answered ends after 3 s on loopback: the link is
// made again and the login sent again, with "sync_connect" too.
TEST_P(RootProxyTest, AnUnansweredLoginIsRetriedOnANewLink) {
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"login\":\"silent\"}}");
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(net_test::WaitUntil([&] { return Stat("logins") >= 2; }, 20));
  EXPECT_TRUE(net_test::WaitUntil([&] { return LogHas("根代理：登录请求超时"); }, 10));
  server_.Control("{\"cmd\":\"set\",\"switches\":{\"login\":\"accept\"}}");
  EXPECT_TRUE(WaitLoggedIn());
}

// Random bytes, truncated packets, oversize lengths and every other broken
// packet the simulator makes, drawn from a fixed seed while a subscription
// is open, so that they name it: after every 100 of them (and the
// reconnects some force over TCP) a new request is answered, which also
// keeps what the simulator queues for the link bounded. 150 packets;
// QOR_FEEDHUB_FAULT_SECONDS=60 makes it a run of a minute.
TEST_P(RootProxyTest, RandomAndBrokenPacketsLeaveTheRootRunning) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  static const char* const kModes[] = {
      "random",     "random",     "random",   "truncated", "truncated", "oversize", "empty",
      "bad-length", "short-head", "bad-flag", "bad-zlib",  "kind",      "type7",    "short-login-reply"};
  const char* seconds_text = getenv("QOR_FEEDHUB_FAULT_SECONDS");
  const double seconds = seconds_text ? atof(seconds_text) : 0;
  std::mt19937 draw(20240315u + static_cast<uint32_t>(GetParam()));
  const auto started = std::chrono::steady_clock::now();
  Send("/quote/dyna?where=obj=SH600000&response_times=-1", &answers_);
  // A link the bytes break takes the request with it; the root sends it
  // again after the next login.
  const auto answered = [&](int32_t id) {
    return net_test::WaitUntil(
        [&] {
          for (const Got& g : answers_.Wait(0, 0))
            if (g.id == id && g.type == 0) return true;
          return false;
        },
        60);
  };
  long sent = 0;
  for (;; ++sent) {
    const bool more =
        seconds > 0
            ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() < seconds
            : sent < 150;
    if (sent % 100 == 99 || !more) {
      const int32_t probe = Send("/quote/dyna?where=obj=SZ000001", &answers_);
      ASSERT_TRUE(answered(probe)) << sent << " packets";
    }
    if (!more) break;
    const char* mode = kModes[draw() % (sizeof kModes / sizeof kModes[0])];
    server_.Control("{\"cmd\":\"malformed\",\"mode\":\"" + std::string(mode) +
                    "\",\"seed\":" + std::to_string(draw() % 1000000) +
                    ",\"bytes\":" + std::to_string(draw() % 2000) + "}");
  }
  RecordProperty("broken_packets", static_cast<int>(sent));
}

// A dropped link with a thousand open subscriptions loses none: each is
// sent again after the new login and gets its next update.
TEST_P(RootProxyTest, AThousandOpenSubscriptionsSurviveAReconnect) {
  ASSERT_TRUE(StartRoot(Config()));
  ASSERT_TRUE(WaitLoggedIn());
  constexpr int kCount = 1000;
  std::set<int32_t> ids;
  for (int i = 0; i < kCount; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "SH6%05d", i);
    ids.insert(Send(std::string("/quote/dyna?where=obj=") + code + "&response_times=-1", &answers_));
  }
  ASSERT_EQ(answers_.Wait(kCount, 60).size(), static_cast<size_t>(kCount));
  server_.Control("{\"cmd\":\"close\"}");
  ASSERT_TRUE(net_test::WaitUntil([&] { return Stat("requests") >= 2 * kCount; }, 60));
  size_t sent = 0;
  OnKernel([&] { sent = root_->sent_count(); });
  EXPECT_EQ(sent, static_cast<size_t>(kCount));
  server_.Control("{\"cmd\":\"tick\",\"n\":1}");
  std::vector<Got> got = answers_.Wait(2 * kCount, 60);
  std::map<int32_t, int> per_id;
  for (const Got& g : got) ++per_id[g.id];
  int updated = 0;
  for (int32_t id : ids) updated += per_id[id] >= 2;
  EXPECT_EQ(updated, kCount);
}

INSTANTIATE_TEST_SUITE_P(Transports, RootProxyTest, testing::Values(kTcp, kWs, kSpdy),
                         [](const testing::TestParamInfo<Transport>& info) {
                           return std::string(kNames[info.param]);
                         });

// A root on a listener of its own that accepts and never answers: the
// login timer is 3 s for "127.0.0.1" and 10 s for any other address, here
// 127.0.0.2, which is loopback too, so nothing leaves the machine.
class RootProxyLoginTimer : public client_test::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    DeferredEventQueue::GetInstance().set_pump(nullptr);
  }
  void TearDown() override {
    OnKernel([&] { CloseRoot(&root_); });
    feedhub::DestroyCallbackExecutor();
    ClientTest::TearDown();
  }
  bool StartRoot(const std::string& address, uint16_t port, bool sync) {
    bool started = false;
    OnKernel([&] {
      root_ = MakeService<RootProxy>(kernel_);
      root_->set_config_text("server_address=" + address + "&server_port=" + std::to_string(port) +
                             (sync ? "&sync_connect=1" : ""));
      CIDRegistry::GetInstance().AddRoot(root_->proxy_id());
      started = root_->Start();
    });
    return started;
  }
  int32_t State() {
    int32_t state = 0;
    OnKernel([&] { state = root_->state(); });
    return state;
  }
  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }

  std::shared_ptr<RootProxy> root_;
};

TEST_F(RootProxyLoginTimer, AnUnansweredLoginIsEndedAfterThreeSecondsOnLoopbackElseTen) {
  const struct {
    const char* address;
    double at_least, below;  // seconds from the first link to the second
  } cases[] = {{"127.0.0.1", 2.9, 9.0}, {"127.0.0.2", 9.9, 60.0}};
  for (const auto& c : cases) {
    client_test::Listener listener(c.address);
    ASSERT_TRUE(StartRoot(c.address, listener.port(), false));
    net_test::RawSocket first = listener.Accept();
    ASSERT_TRUE(first.ok()) << c.address;
    const auto accepted = std::chrono::steady_clock::now();
    net_test::RawSocket second = listener.Accept(60000);
    ASSERT_TRUE(second.ok()) << c.address;
    const double waited = Seconds(accepted);
    EXPECT_GE(waited, c.at_least) << c.address;
    EXPECT_LT(waited, c.below) << c.address;
    OnKernel([&] { CloseRoot(&root_); });
  }
  EXPECT_TRUE(LogHas("根代理：登录请求超时"));
}

// With "sync_connect", the start waits for the login: a refused link fails
// it at once, and an unanswered login when its timer expires, without a
// new link; the state is then 2.
TEST_F(RootProxyLoginTimer, ASynchronousStartFailsWhenTheLinkOrTheLoginFails) {
  uint16_t closed_port = 0;
  {
    client_test::Listener gone("127.0.0.1");
    closed_port = gone.port();
  }
  ASSERT_FALSE(StartRoot("127.0.0.1", closed_port, true));
  EXPECT_EQ(State(), RootProxy::kDown);
  EXPECT_TRUE(LogHas("根代理：连接服务器失败"));
  OnKernel([&] { CloseRoot(&root_); });

  client_test::Listener silent("127.0.0.1");
  std::thread peer([&] {
    net_test::RawSocket link = silent.Accept();
    // Holds the link open, unanswered, until the root gives up on it.
    char byte;
    while (link.ok() && recv(link.fd(), &byte, 1, 0) > 0) {
    }
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(StartRoot("127.0.0.1", silent.port(), true));
  EXPECT_GE(Seconds(started), 2.9);
  EXPECT_EQ(State(), RootProxy::kDown);
  EXPECT_TRUE(LogHas("根代理：登录请求超时"));
  peer.join();
  EXPECT_FALSE(silent.Accept(500).ok()) << "no second link";
}

TEST(RootProxyStart, AnUnknownProtocolFailsTheStart) {
  auto root = MakeService<RootProxy>(nullptr);
  root->set_config_text("server_address=127.0.0.1&server_port=1&comm_protocol=tcp");
  EXPECT_FALSE(root->Start());
  EXPECT_EQ(root->state(), RootProxy::kDown);
  root->Close();
  root->DropSelf();
}

TEST(RootProxyLogin, TheLoginNamesTheExecutableNotItsPath) {
  const std::string name = feedhub::LoginClientName();
  EXPECT_EQ(name, "feedhub_root_proxy_test");
}

TEST(RootProxyLogin, TheRequestIdWordTakesTheServerBitsByTheRule) {
  struct Case {
    uint32_t word, reply, merged;
  } cases[] = {
      {0x00000005u, 0x83000007u, 0x83000007u},  // no server bits yet: the reply whole
      {0x81000005u, 0x02FFFFFFu, 0x82000005u},  // bit 24 set: only bits 24 to 30 change
  };
  for (const Case& c : cases) {
    feedhub::MergeRequestIdWord(0);
    feedhub::MergeRequestIdWord(c.word);
    EXPECT_EQ(feedhub::RequestIdWord(), c.word);
    feedhub::MergeRequestIdWord(c.reply);
    EXPECT_EQ(feedhub::RequestIdWord(), c.merged) << std::hex << c.word;
  }
}

}  // namespace
