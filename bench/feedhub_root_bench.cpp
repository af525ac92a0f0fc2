// feedhub end to end against the quote-server simulator over TCP on
// loopback (a child process; its clock moves only when told to). The root
// proxy is made through the C API with "sync_connect" and no cache, with a
// sub proxy under it whose cache is on; callbacks arrive on the callback
// executor's window thread. The baselines talk to the same simulator with
// the same bytes: the login and request packets feedhub itself sent, as the
// simulator's received log gives them.
// - feedhub_round_trip: asyncReqData of a quote to its callback, one request
//   at a time, against a bare libevent client sending the same request
//   packet and waiting for the whole answer packet (median and 99th
//   percentile too);
// - feedhub_responses: updates of 100 open subscriptions, ten clock steps
//   per iteration, through one root proxy to the callbacks, against a kernel
//   instance's TCP framing (DMSocketConnect) receiving the same packet stream
//   on subscriptions made with the same packets, without feedhub;
// - feedhub_cache_hit: the same request to the caching sub proxy, answered
//   from its cache, against the round trip to the simulator for the same data;
// - feedhub_cache_hit_window: as a host asks, asyncReqData on a caching sub
//   proxy whose callbacks go to a window of a UI thread (message 1125),
//   against the floor of that delivery, a message posted to the same window
//   whose procedure signals the same event.
// The simulator's own time is in every figure; the counter cpu_us is the
// CPU time of this process per item, which is what feedhub adds.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "bench/feedhub_answers.h"
#include "bench/libevent_client.h"
#include "bench/quote_packets.h"
#include "bench/round_trip.h"
#include "bench/ui_window_thread.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"

namespace {

using Clock = std::chrono::steady_clock;
using Counter = qor_bench::AnswerCounter;
using qor_bench::CpuPerItem;
using qor_bench::KernelReader;
using qor_bench::Le32;
using qor_bench::ProcessCpuMicros;
using qor_bench::Received;
using qor_bench::SendPacket;

// A quote, cheap for the simulator to answer; five day bars, which a
// caching proxy keeps.
constexpr char kRequest[] = "/quote/dyna?where=obj=SH600000";
constexpr char kCachedRequest[] = "/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5";
constexpr int kSubscriptions = 100;
constexpr int kStepsPerIteration = 10;

std::string Subscription(int i) {
  char text[96];
  std::snprintf(text, sizeof text, "/quote/dyna?where=obj=SH60%04d&response_times=-1", i);
  return text;
}

long long Stat(quote_sim::QuoteServer& server, const char* name) {
  return quote_sim::QuoteServer::Number(server.Control("{\"cmd\":\"status\"}"), name);
}

// The links the simulator has open.
int Sessions(quote_sim::QuoteServer& server) {
  const std::string status = server.Control("{\"cmd\":\"status\"}");
  int n = 0;
  for (size_t at = status.find("\"loggedIn\":"); at != std::string::npos;
       at = status.find("\"loggedIn\":", at + 1))
    ++n;
  return n;
}

// The simulator and feedhub, made once for the whole run.
struct World {
  World() {
    if (!server.Start(std::string())) return;
    port = server.Port("tcp");
    FeedHubInitialize(nullptr, 0);
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(port) + "&sync_connect=1";
    if (proxyCreateRoot(config.c_str(), nullptr, nullptr) <= 0) return;
    sub = proxyCreateSub(0, "enable_cache=1");
    const std::string windowed =
        "enable_cache=1&callback_message=" + std::to_string(qor_bench::kCallbackMessage) +
        "&callback_window=" + std::to_string(qor_platform::HandleIdOf(ui.hwnd()));
    ui_sub = proxyCreateSub(0, windowed.c_str());
    // One request and the subscriptions, to take their packets.
    Counter once;
    once.Expect(1 + kSubscriptions);
    asyncReqData(0, kRequest, nullptr, &Counter::Take, &once);
    std::vector<int> ids;
    for (int i = 0; i < kSubscriptions; ++i)
      ids.push_back(asyncReqData(0, Subscription(i).c_str(), nullptr, &Counter::Take, &once));
    once.arrival.Wait();
    for (int id : ids) cancelReq(id);
    while (Stat(server, "cancels") < kSubscriptions)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const std::string& packet : Received(server)) {
      if (packet.size() < qor_bench::kPacketHead) continue;
      const uint32_t type = Le32(packet, 5);
      if (type == 0) login = packet;
      if (type != 1) continue;
      if (request.empty()) {
        request = packet;
      } else {
        subscriptions.push_back(packet);
      }
    }
    ready = !login.empty() && !request.empty() && subscriptions.size() == kSubscriptions;
  }
  ~World() {
    FeedHubUninitialize();
    server.Stop();
  }

  qor_bench::ModuleFolder folder{"feedhub_bench"};
  quote_sim::QuoteServer server;
  qor_bench::UiWindowThread ui{"feedhub_root_bench"};
  int port = 0;
  int sub = -1;
  int ui_sub = -1;
  bool ready = false;
  std::string login, request;
  std::vector<std::string> subscriptions;
};

World& TheWorld() {
  static World world;
  return world;
}

// --- round trip --------------------------------------------------------------------

void RoundTrip(benchmark::State& state, int proxy, const char* request) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  Counter counter;
  std::vector<double> rtt;
  const double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    counter.Expect(1);
    const Clock::time_point t0 = Clock::now();
    asyncReqData(proxy, request, nullptr, &Counter::Take, &counter);
    counter.arrival.Wait();
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  CpuPerItem(state, cpu, state.iterations());
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, rtt);
}

void RoundTripQor(benchmark::State& state) { RoundTrip(state, 0, kRequest); }

void RoundTripLibevent(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  qor_bench::LibeventClient client(world.port);
  client.Exchange(world.login);
  std::vector<double> rtt;
  const double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    client.Exchange(world.request);
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  CpuPerItem(state, cpu, state.iterations());
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, rtt);
  state.SetLabel("floor");
}

// --- responses per second ------------------------------------------------------------

void Step(World& world) {
  world.server.Control("{\"cmd\":\"tick\",\"n\":" + std::to_string(kStepsPerIteration) + "}");
}

void ResponsesQor(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  Counter counter;
  counter.Expect(kSubscriptions);
  std::vector<int> ids;
  for (int i = 0; i < kSubscriptions; ++i)
    ids.push_back(asyncReqData(0, Subscription(i).c_str(), nullptr, &Counter::Take, &counter));
  counter.arrival.Wait();
  const double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    counter.Expect(kSubscriptions * kStepsPerIteration);
    Step(world);
    counter.arrival.Wait();
  }
  CpuPerItem(state, cpu, state.iterations() * kSubscriptions * kStepsPerIteration);
  const long long cancels = Stat(world.server, "cancels");
  for (int id : ids) cancelReq(id);
  while (Stat(world.server, "cancels") < cancels + kSubscriptions)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  state.SetItemsProcessed(state.iterations() * kSubscriptions * kStepsPerIteration);
}

void ResponsesKernel(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  KernelReader reader;
  const unsigned int sock =
      qor_base::DMSocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(world.port),
                                &KernelReader::Data, &KernelReader::Status, &reader);
  while (!reader.connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SendPacket(kernel, sock, world.login);
  while (!reader.logged_in) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  reader.counter.Expect(kSubscriptions);
  for (const std::string& packet : world.subscriptions) SendPacket(kernel, sock, packet);
  reader.counter.arrival.Wait();
  const double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    reader.counter.Expect(kSubscriptions * kStepsPerIteration);
    Step(world);
    reader.counter.arrival.Wait();
  }
  CpuPerItem(state, cpu, state.iterations() * kSubscriptions * kStepsPerIteration);
  qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  // The simulator forgets the link's subscriptions when it sees it close.
  while (Sessions(world.server) > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  state.SetItemsProcessed(state.iterations() * kSubscriptions * kStepsPerIteration);
  state.SetLabel("check: our kernel's framing without feedhub, no competitor");
}

// --- cache hit -----------------------------------------------------------------------

void CacheHitQor(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  const long long before = Stat(world.server, "requests");
  RoundTrip(state, world.sub, kCachedRequest);
  // Only the first request of the sub proxy may have gone to the simulator.
  if (Stat(world.server, "requests") > before + 1) state.SkipWithError("answers came from the simulator");
}

void CacheHitRoundTrip(benchmark::State& state) {
  RoundTrip(state, 0, kCachedRequest);
  state.SetLabel("what the cache saves");
}

// --- cache hit delivered to a window -------------------------------------------------

win::Event* g_answer_done = nullptr;
void SignalAnswer(DSResponse*, void*) { g_answer_done->Set(); }

void CacheHitWindowQor(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready || world.ui_sub <= 0)
    return state.SkipWithError("the simulator or the root did not start");
  win::Event done(false, false);
  g_answer_done = &done;
  asyncReqData(world.ui_sub, kCachedRequest, nullptr, &SignalAnswer, nullptr);  // fills the cache
  done.Wait(win::INFINITE);
  const long long before = Stat(world.server, "requests");
  std::vector<double> rtt;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    asyncReqData(world.ui_sub, kCachedRequest, nullptr, &SignalAnswer, nullptr);
    done.Wait(win::INFINITE);
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, rtt);
  if (Stat(world.server, "requests") > before) state.SkipWithError("answers came from the simulator");
}

void CacheHitWindowPost(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.ready) return state.SkipWithError("the simulator or the root did not start");
  win::Event done(false, false);
  qor_bench::UiWindowThread::SetPlainDone(&done);
  std::vector<double> rtt;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    win::PostMessage(world.ui.hwnd(), qor_bench::kPlainMessage, 0, 0);
    done.Wait(win::INFINITE);
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, rtt);
  state.SetLabel("floor: post and dispatch to the same window");
}

}  // namespace

BENCHMARK(RoundTripQor)->Name("feedhub_round_trip/qor")->UseRealTime();
BENCHMARK(RoundTripLibevent)->Name("feedhub_round_trip/libevent")->UseRealTime();
BENCHMARK(ResponsesQor)->Name("feedhub_responses/qor")->UseRealTime();
BENCHMARK(ResponsesKernel)->Name("feedhub_responses/kernel")->UseRealTime();
BENCHMARK(CacheHitQor)->Name("feedhub_cache_hit/qor")->UseRealTime();
BENCHMARK(CacheHitRoundTrip)->Name("feedhub_cache_hit/simulator")->UseRealTime();
BENCHMARK(CacheHitWindowQor)->Name("feedhub_cache_hit_window/qor")->UseRealTime();
BENCHMARK(CacheHitWindowPost)->Name("feedhub_cache_hit_window/post_message")->UseRealTime();
