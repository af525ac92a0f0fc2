// Round trips of one packet at a time over loopback to an echo server of
// the benchmark's own (blocking sockets, a thread per connection), the
// sender waiting for the echo before it sends the next, for packets of
// 64 bytes, 4 KB and 1 MB with the 13-byte head:
// - qor: a kernel instance in thread mode: DMSend from the benchmark thread,
//   framed on the event thread, delivered as a command on the delivery
//   thread, whose data callback wakes the sender;
// - libevent: a bare libevent client doing the same framing (each packet
//   copied out of the input into a block of its own), whose read callback
//   wakes the sender from the event thread itself;
// - floor: a blocking socket that writes the packet and reads the echo.
// All three leave the connection's socket options as they are and wait on
// the same condition variable (the floor waits in recv). Each reports the
// median and 99th percentile of the round trip in microseconds.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "bench/libevent_client.h"
#include "bench/round_trip.h"
#include "platform/testing/loopback_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Packet(size_t payload) {
  std::string p(13 + payload, 'p');
  uint32_t total = static_cast<uint32_t>(p.size());
  p[0] = 1;
  std::memcpy(&p[1], &total, 4);
  uint32_t type = 4;
  std::memcpy(&p[5], &type, 4);
  std::memset(&p[9], 0, 4);
  return p;
}

// Echoes whole packets back on every connection until it closes.
class EchoServer {
 public:
  EchoServer() {
    listen_fd_ = qor_test::ListenOnLoopback(4, &port_);
    acceptor_ = std::thread([this] {
      int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::vector<char> buf;
      char head[13];
      while (qor_bench::ReadAll(fd, head, sizeof head)) {
        uint32_t total;
        std::memcpy(&total, head + 1, 4);
        buf.resize(total);
        std::memcpy(buf.data(), head, sizeof head);
        if (!qor_bench::ReadAll(fd, buf.data() + 13, total - 13)) break;
        if (!qor_bench::WriteAll(fd, buf.data(), total)) break;
      }
      close(fd);
    });
  }
  ~EchoServer() {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    acceptor_.join();
  }
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
};

void Report(benchmark::State& state, std::vector<double>& rtt_us) {
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, rtt_us);
}

// --- ours ---------------------------------------------------------------------

struct QorClient {
  qor_bench::Arrival arrival;
  std::atomic<bool> connected{false};
  static void Data(unsigned int, int, const char*, unsigned int, void* self) {
    static_cast<QorClient*>(self)->arrival.Signal();
  }
  static void Status(unsigned int, SOCKET_STATUS status, void* self) {
    if (status == SOCKET_CONNECTED) static_cast<QorClient*>(self)->connected = true;
  }
};

void RoundTripQor(benchmark::State& state) {
  EchoServer server;
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  QorClient client;
  unsigned int sock =
      qor_base::DMSocketConnect(kernel, "127.0.0.1", static_cast<unsigned short>(server.port()),
                                &QorClient::Data, &QorClient::Status, &client);
  while (!client.connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  std::vector<double> rtt;
  for (auto _ : state) {
    client.arrival.Expect();
    Clock::time_point t0 = Clock::now();
    qor_base::DMSend(kernel, sock, 4, payload.data(), static_cast<unsigned int>(payload.size()));
    client.arrival.Wait();
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  Report(state, rtt);
}

// --- baseline: a bare libevent client --------------------------------------------

void RoundTripLibevent(benchmark::State& state) {
  EchoServer server;
  qor_bench::LibeventClient client(server.port());
  const std::string packet = Packet(static_cast<size_t>(state.range(0)));
  std::vector<double> rtt;
  for (auto _ : state) {
    client.arrival.Expect();
    Clock::time_point t0 = Clock::now();
    client.Send(packet);
    client.arrival.Wait();
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  Report(state, rtt);
  state.SetLabel("peer");
}

// --- floor: a blocking socket ------------------------------------------------------

void RoundTripFloor(benchmark::State& state) {
  EchoServer server;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const std::string packet = Packet(static_cast<size_t>(state.range(0)));
  std::vector<char> echo(packet.size());
  std::vector<double> rtt;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    qor_bench::WriteAll(fd, packet.data(), packet.size());
    qor_bench::ReadAll(fd, echo.data(), echo.size());
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  close(fd);
  Report(state, rtt);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(RoundTripQor)->Name("round_trip/qor")->Arg(64)->Arg(4096)->Arg(1 << 20)->UseRealTime();
BENCHMARK(RoundTripLibevent)
    ->Name("round_trip/libevent")
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20)
    ->UseRealTime();
BENCHMARK(RoundTripFloor)->Name("round_trip/floor")->Arg(64)->Arg(4096)->Arg(1 << 20)->UseRealTime();
