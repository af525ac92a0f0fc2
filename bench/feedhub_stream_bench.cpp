// Answers per second through one root proxy from a peer that streams them as
// fast as loopback takes them (bench/answer_stream_peer.h), against the
// network kernel's TCP framing alone receiving the same stream, so that the
// figure is feedhub's and not the simulator's. The answer streamed is an
// update the quote-server simulator gave for a subscription when its clock
// moved, captured at start-up with the login reply; the root proxy is made
// through the C API as a host makes it, its callbacks on the callback
// executor. Each iteration streams the case's number of answers and waits
// for the last. Counters: cpu_us, the CPU time of the process per answer;
// rss_growth_mb, how far the resident memory rose above where it stood when
// the case began, sampled while the stream ran; rss_late_growth_mb, how far
// it rose in the second half of the run above its highest in the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "bench/answer_stream_peer.h"
#include "bench/feedhub_answers.h"
#include "bench/quote_packets.h"
#include "feedhub/api/feedhub_api.h"

namespace {

using Counter = qor_bench::AnswerCounter;
using qor_bench::KernelReader;
using qor_bench::Le32;
using qor_bench::ReadPacket;
using qor_bench::SendPacket;

// A quote's price, volume, amount and change: an update of 219 bytes.
constexpr char kSubscription[] =
    "/quote/dyna?where=obj=SH600000&field=new,volume,amount,updnratio&response_times=-1";

// The resident memory of the process in MiB.
double ResidentMib() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Samples the resident memory every 10 ms while it lives; the highest rise
// above the first sample, and how far the highest of the second half of the
// samples stands above the highest of the first half, which is 0 when
// memory stays flat once the stream's bounded queues have filled.
class MemorySampler {
 public:
  MemorySampler() : start_(ResidentMib()), thread_([this] { Run(); }) {}
  ~MemorySampler() { Stop(); }
  double Growth() {
    Stop();
    return highest_ - start_;
  }
  double LateGrowth() {
    Stop();
    const size_t half = samples_.size() / 2;
    double first = start_, second = 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
      double& highest = i < half ? first : second;
      highest = std::max(highest, samples_[i]);
    }
    return std::max(second - first, 0.0);
  }

 private:
  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
  }
  void Run() {
    while (!stop_) {
      const double now = ResidentMib();
      if (now > highest_) highest_ = now;
      samples_.push_back(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  const double start_;
  double highest_ = 0;
  std::vector<double> samples_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The packets of a subscription, taken from the simulator: the login and
// request feedhub sent, and the login reply and an update they get.
struct Capture {
  std::string login, request, login_reply, answer;
  bool ok() const { return !login_reply.empty() && !answer.empty(); }
};

Capture TakeFromSimulator() {
  Capture c;
  quote_sim::QuoteServer server;
  if (!server.Start(std::string())) return c;
  const int port = server.Port("tcp");
  FeedHubInitialize(nullptr, 0);
  const std::string config =
      "server_address=127.0.0.1&server_port=" + std::to_string(port) + "&sync_connect=1";
  if (proxyCreateRoot(config.c_str(), nullptr, nullptr) > 0) {
    Counter once;
    once.Expect(1);
    const int id = asyncReqData(0, kSubscription, nullptr, &Counter::Take, &once);
    once.arrival.Wait();
    cancelReq(id);
  }
  FeedHubUninitialize();
  for (const std::string& packet : qor_bench::Received(server)) {
    if (packet.size() < qor_bench::kPacketHead) continue;
    if (Le32(packet, 5) == 0 && c.login.empty()) c.login = packet;
    if (Le32(packet, 5) == 1 && c.request.empty()) c.request = packet;
  }
  if (c.login.empty() || c.request.empty()) return c;
  // The same packets again over a plain socket, for the answers' bytes.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      qor_bench::WriteAll(fd, c.login.data(), c.login.size())) {
    c.login_reply = ReadPacket(fd);
    // The first answer is the whole quote; the one streamed is an update,
    // the answer each step of the simulator's clock brings.
    int answers = 0;
    if (qor_bench::WriteAll(fd, c.request.data(), c.request.size())) {
      for (std::string packet; !(packet = ReadPacket(fd)).empty();) {
        if (Le32(packet, 5) != 4) continue;
        if (++answers == 2) {
          c.answer = packet;
          break;
        }
        server.Control("{\"cmd\":\"tick\",\"n\":1}");
      }
    }
  }
  close(fd);
  return c;
}

// The captured packets, the streaming peer and feedhub's root proxy on it,
// made once for the whole run.
struct World {
  World() {
    capture = TakeFromSimulator();
    if (!capture.ok()) return;
    peer = std::make_unique<qor_bench::AnswerStreamPeer>(capture.login_reply, capture.answer);
    FeedHubInitialize(nullptr, 0);
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(peer->port()) + "&sync_connect=1";
    ready = proxyCreateRoot(config.c_str(), nullptr, nullptr) > 0;
  }
  ~World() {
    FeedHubUninitialize();
    peer.reset();
  }

  qor_bench::ModuleFolder folder{"feedhub_stream_bench"};
  Capture capture;
  std::unique_ptr<qor_bench::AnswerStreamPeer> peer;
  bool ready = false;
};

World& TheWorld() {
  static World world;
  return world;
}

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Streams the answers of the case, the case's argument an iteration.
void Run(benchmark::State& state, World& world, Counter& counter) {
  const auto per_iteration = static_cast<size_t>(state.range(0));
  MemorySampler memory;
  const double cpu = qor_bench::ProcessCpuMicros();
  for (auto _ : state) {
    counter.Expect(static_cast<long long>(per_iteration));
    if (!world.peer->Stream(per_iteration)) return state.SkipWithError("the stream ended");
    counter.arrival.Wait();
  }
  const auto items = static_cast<int64_t>(state.iterations() * per_iteration);
  qor_bench::CpuPerItem(state, cpu, items);
  state.counters["rss_growth_mb"] = memory.Growth();
  state.counters["rss_late_growth_mb"] = memory.LateGrowth();
  state.counters["answer_bytes"] = static_cast<double>(world.capture.answer.size());
  state.SetItemsProcessed(items);
}

void StreamQor(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator, the peer or the root did not start");
  Counter counter;
  const int id = asyncReqData(0, kSubscription, nullptr, &Counter::Take, &counter);
  WaitUntil([&] { return world.peer->Subscribed(); });
  Run(state, world, counter);
  cancelReq(id);
  WaitUntil([&] { return !world.peer->Subscribed(); });
}

void StreamKernel(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator, the peer or the root did not start");
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  KernelReader reader;
  const unsigned int sock =
      qor_base::DMSocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(world.peer->port()),
                                &KernelReader::Data, &KernelReader::Status, &reader);
  WaitUntil([&] { return reader.connected.load(); });
  SendPacket(kernel, sock, world.capture.login);
  WaitUntil([&] { return reader.logged_in.load(); });
  SendPacket(kernel, sock, world.capture.request);
  WaitUntil([&] { return world.peer->Subscribed(); });
  Run(state, world, reader.counter);
  qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  WaitUntil([&] { return !world.peer->Subscribed(); });
  state.SetLabel("floor: the kernel's framing alone");
}

}  // namespace

// 200,000 answers an iteration; and a long stream, 3,000,000 answers
// without a pause, whose rss_late_growth_mb shows whether memory stays flat
// once the bounded queues of the path have filled.
BENCHMARK(StreamQor)->Name("feedhub_stream/qor")->Arg(200000)->UseRealTime();
BENCHMARK(StreamKernel)->Name("feedhub_stream/kernel")->Arg(200000)->UseRealTime();
BENCHMARK(StreamQor)->Name("feedhub_stream/qor")->Arg(3000000)->Iterations(1)->UseRealTime();
BENCHMARK(StreamKernel)->Name("feedhub_stream/kernel")->Arg(3000000)->Iterations(1)->UseRealTime();
