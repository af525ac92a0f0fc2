// Messages of 1 KB and 64 KB through one npm ws echo server on loopback (a
// Node process of its own), one at a time: each next message goes out from
// the handler of the echo before it, and 32 round trips make one measured
// batch, timed by whoever runs them and reported as manual time:
// - qor: our websocket client on a kernel instance in thread mode: masked
//   binary frames, each next one sent from the data callback on the
//   delivery thread, which wakes the benchmark's thread after the last echo;
// - ws_npm (peer): the ws client in another Node process, sending each next
//   message from its message handler, timing the batch with its own clock
//   and reporting it;
// - tcp_packets (a check of our own code, no competitor): the same payloads
//   as the kernel's 13-byte-head packets from a kernel instance to a TCP echo
//   in the same Node process, sent as qor sends, which shows what the
//   websocket framing and masking cost.
// MB/s counts the payload bytes sent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "base/net/dm_websocket.h"
#include "base/net/tests/peer_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 32;

std::string Script() { return std::string(QOR_SOURCE_DIR) + "/base/net/tests/peers/ws_peer.js"; }

// The echo servers, started once for every case of the run.
struct Servers {
  net_test::PeerProcess process;
  int ws_port = 0;
  int tcp_port = 0;
  bool ok = false;
  Servers() {
    std::string line;
    ok = process.StartListening({QOR_NODE, Script(), "bench-server"}) && process.WaitLine("tcp ", &line);
    ws_port = process.port();
    if (ok) tcp_port = std::stoi(line.substr(4));
  }
};

Servers& EchoServers() {
  static Servers servers;
  return servers;
}

// One connection's batches: the first message from the benchmark's thread,
// every next one from the data callback once the echo has come; the thread
// waits for the last echo.
class Batch {
 public:
  using Send = std::function<bool(const std::string&)>;

  // false when a send failed or the echoes stopped coming.
  bool Run(const std::string& payload, int count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      payload_ = &payload;
      left_ = count;
      done_ = false;
    }
    if (!send_(payload)) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; }) && !failed_;
  }
  void WaitConnected() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return connected_; });
  }
  bool connected() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
  }
  void set_send(Send send) { send_ = std::move(send); }

  static void Data(unsigned int, int, const char*, unsigned int, void* self) {
    static_cast<Batch*>(self)->Echo();
  }
  static void Status(unsigned int, SOCKET_STATUS status, void* self) {
    auto* batch = static_cast<Batch*>(self);
    std::lock_guard<std::mutex> lock(batch->mutex_);
    if (status == SOCKET_CONNECTED) batch->connected_ = true;
    batch->cv_.notify_one();
  }

 private:
  void Echo() {
    const std::string* next = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_) return;
      if (--left_ > 0) {
        next = payload_;
      } else {
        done_ = true;
        cv_.notify_one();
      }
    }
    if (next && !send_(*next)) {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = done_ = true;
      cv_.notify_one();
    }
  }

  Send send_;
  std::mutex mutex_;
  std::condition_variable cv_;
  const std::string* payload_ = nullptr;
  int left_ = 0;
  bool done_ = false;
  bool failed_ = false;
  bool connected_ = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The batches of one kernel connection, as websocket or as framed TCP.
void RunKernel(benchmark::State& state, Batch& batch) {
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    if (!batch.Run(payload, kBatch)) {
      state.SkipWithError("the echoes stopped");
      break;
    }
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
  state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
}

void EchoQor(benchmark::State& state) {
  Servers& servers = EchoServers();
  if (!servers.ok) return state.SkipWithError("no echo server");
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  Batch batch;
  qor_base::CONN_INFO info;
  info.path = "/echo";
  unsigned int sock =
      qor_base::DMWebsocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(servers.ws_port),
                                   info, &Batch::Data, &Batch::Status, &batch, nullptr);
  batch.set_send([kernel, sock](const std::string& payload) {
    return qor_base::DMWebsocketSend(kernel, sock, payload.data(),
                                     static_cast<unsigned int>(payload.size()));
  });
  batch.WaitConnected();
  if (batch.connected()) {
    RunKernel(state, batch);
  } else {
    state.SkipWithError("no websocket connection");
  }
  qor_base::DMCloseWebsocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
}

void EchoTcpPackets(benchmark::State& state) {
  Servers& servers = EchoServers();
  if (!servers.ok) return state.SkipWithError("no echo server");
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  Batch batch;
  unsigned int sock =
      qor_base::DMSocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(servers.tcp_port),
                                &Batch::Data, &Batch::Status, &batch);
  batch.set_send([kernel, sock](const std::string& payload) {
    return qor_base::DMSend(kernel, sock, 4, payload.data(), static_cast<unsigned int>(payload.size()));
  });
  batch.WaitConnected();
  if (batch.connected()) {
    RunKernel(state, batch);
  } else {
    state.SkipWithError("no TCP connection");
  }
  qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  state.SetLabel("check: our kernel's TCP packets, no competitor");
}

void EchoWsNpm(benchmark::State& state) {
  Servers& servers = EchoServers();
  if (!servers.ok) return state.SkipWithError("no echo server");
  net_test::PeerProcess client;
  if (!client.Start({QOR_NODE, Script(), "bench-client", std::to_string(servers.ws_port)}) ||
      !client.WaitLine("ready"))
    return state.SkipWithError("no ws client");
  const std::string job = std::to_string(state.range(0)) + " " + std::to_string(kBatch);
  for (auto _ : state) {
    std::string line;
    if (!client.WriteLine(job) || !client.WaitLine("elapsed ", &line)) {
      state.SkipWithError("the ws client stopped");
      break;
    }
    state.SetIterationTime(std::stod(line.substr(8)));
  }
  state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
  state.SetLabel("peer");
}

}  // namespace

BENCHMARK(EchoQor)->Name("ws_echo/qor")->Arg(1024)->Arg(64 * 1024)->UseManualTime();
BENCHMARK(EchoWsNpm)->Name("ws_echo/ws_npm")->Arg(1024)->Arg(64 * 1024)->UseManualTime();
BENCHMARK(EchoTcpPackets)->Name("ws_echo/tcp_packets")->Arg(1024)->Arg(64 * 1024)->UseManualTime();
