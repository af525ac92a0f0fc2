// Stream round trips between our SPDY client and our SPDY server on
// loopback, one at a time, for bodies of 64 bytes and 64 KB, beside the same
// payloads as packets of the kernel's TCP sockets:
// - qor: the benchmark thread posts to the client's session, which sends a
//   request (SYN_STREAM, then the body as DATA with FIN, SPDY/3); the
//   server's worker answers with the body (SYN_REPLY, DATA with FIN); the
//   client's on_stream wakes the benchmark thread;
// - kernel: a kernel instance's connection sends the payload as one packet to
//   a second instance, whose data callback sends it back; the first one's
//   data callback wakes the benchmark thread;
// - floor: a blocking socket writes the payload to a thread that writes it
//   back, and reads it.
// All wait on the same condition variable (the floor in recv). Each reports
// the median and 99th percentile of the round trip in microseconds.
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_socket.h"
#include "base/net/easyspdy.h"
#include "base/net/spdy_engine_internal.h"
#include "bench/round_trip.h"
#include "platform/testing/loopback_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs after the timing loop, when state.iterations() is final. Bytes are doubled because each
// payload crosses the connection out and back: an argument of 64 gives 128 bytes per iteration.
void Report(benchmark::State& state, std::vector<double>& rtt_us) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  qor_bench::Percentiles(state, rtt_us);
}

// A port free at the moment (the kernel's listener takes a port, not 0).
unsigned short FreePort() { return static_cast<unsigned short>(qor_test::FreeLoopbackPort()); }

// --- spdy ---------------------------------------------------------------------------

easyspdy_headers* Headers(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  // The caller owns the returned object and must free it with easyspdy_headers_del, as ~SpdyBench
  // does for both of its sets.
  easyspdy_headers* h = easyspdy_headers_new();
  for (const auto& p : pairs) easyspdy_headers_add_header(h, p.first, p.second);
  return h;
}

// State shared by the benchmark thread and the SPDY callbacks, which all receive it as their void*
// self. It has to outlive the client, the server and their sessions, so RoundTripSpdy declares it
// first and tears those down before returning. The mutex guards client_session and server_sessions
// while callbacks fill them in.
struct SpdyBench {
  qor_bench::Arrival arrival;
  std::mutex mutex;
  std::condition_variable cv;
  easyspdy_session* client_session = nullptr;
  std::vector<easyspdy_session*> server_sessions;
  // Both header sets are built once and reused for every stream, which keeps their construction
  // out of the measured round trip.
  easyspdy_headers* request_headers = Headers({{":method", "POST"},
                                               {":path", "/echo"},
                                               {":version", "HTTP/1.1"},
                                               {":host", "127.0.0.1"},
                                               {":scheme", "https"}});
  easyspdy_headers* reply_headers = Headers({{":status", "200"}, {":version", "HTTP/1.1"}});
  std::string payload;

  ~SpdyBench() {
    easyspdy_headers_del(request_headers);
    easyspdy_headers_del(reply_headers);
  }

  static void ServerStream(easyspdy_session* session, easyspdy_stream* request, void* self) {
    auto* b = static_cast<SpdyBench*>(self);
    // The clone supplies the body to echo, since no data is added here; only the headers are
    // swapped for those of a reply.
    easyspdy_stream* reply = easyspdy_stream_clone(request);
    easyspdy_stream_set_headers(reply, b->reply_headers);
    easyspdy_send_stream(session, reply);
    easyspdy_stream_del(reply);
  }
  static void ClientStream(easyspdy_session*, easyspdy_stream* stream, void* self) {
    // The data is fetched before the signal, so that access falls inside the measured time.
    benchmark::DoNotOptimize(easyspdy_stream_get_data(stream));
    static_cast<SpdyBench*>(self)->arrival.Signal();
  }
  static void OnSession(easyspdy_server*, easyspdy_session* session, void* self) {
    easyspdy_session_callbacks c{};
    c.on_stream = &ServerStream;
    easyspdy_session_set_callbacks(session, &c);
    // The user data set here is what ServerStream later receives as self, from which it takes the
    // reply headers.
    easyspdy_session_set_user_data(session, self);
    auto* b = static_cast<SpdyBench*>(self);
    std::lock_guard<std::mutex> lock(b->mutex);
    // Kept because RoundTripSpdy deletes the accepted sessions itself once the server is stopped.
    b->server_sessions.push_back(session);
  }
  static void OnConnected(easyspdy_client*, easyspdy_session* session, void* self) {
    easyspdy_session_callbacks c{};
    c.on_stream = &ClientStream;
    // Callbacks and user data are in place before client_session is published below. The benchmark
    // thread posts as soon as it sees the pointer, so publishing first could let a reply arrive
    // with no handler to signal it.
    easyspdy_session_set_callbacks(session, &c);
    easyspdy_session_set_user_data(session, self);
    auto* b = static_cast<SpdyBench*>(self);
    std::lock_guard<std::mutex> lock(b->mutex);
    b->client_session = session;
    b->cv.notify_all();
  }
  // Runs as the event posted to the client's session, once per iteration. The first pointer passed
  // to easyspdy_session_post_event arrives as self; the second is null and unused.
  static void SendRequest(easyspdy_session* session, void* self, void*) {
    auto* b = static_cast<SpdyBench*>(self);
    easyspdy_stream* request = easyspdy_stream_new();
    easyspdy_stream_set_headers(request, b->request_headers);
    easyspdy_stream_add_data(request, b->payload.data(), static_cast<int>(b->payload.size()));
    easyspdy_send_stream(session, request);
    // Each call makes its own stream and deletes it after handing it to the send; the shared
    // headers stay alive for the next request.
    easyspdy_stream_del(request);
  }
};

void RoundTripSpdy(benchmark::State& state) {
  SpdyBench bench;
  bench.payload.assign(static_cast<size_t>(state.range(0)), 'p');
  easyspdy_server_callbacks sc{};
  sc.on_session = &SpdyBench::OnSession;
  easyspdy_server* server = easyspdy_server_new(3, &sc, nullptr, &bench);
  // Port 0 lets the system choose a port, so the server must be started before port() is read for
  // the connect below.
  easyspdy_server_start(server, "127.0.0.1", 0);
  easyspdy_client* client = easyspdy_client_new();
  easyspdy_client_start(client);
  easyspdy_connect_options options{3, 0, nullptr};
  easyspdy_connect_callbacks cc{};
  cc.on_connected = &SpdyBench::OnConnected;
  easyspdy_client_connect(client, "127.0.0.1", static_cast<qor_base::CQorSpdySer*>(server)->port(),
                          &options, &cc, &bench);
  {
    std::unique_lock<std::mutex> lock(bench.mutex);
    // The predicate is tested under the mutex before sleeping, so a connection made before this
    // point is not missed.
    bench.cv.wait(lock, [&] { return bench.client_session != nullptr; });
  }
  std::vector<double> rtt;
  for (auto _ : state) {
    // Expect comes before the post because the reply is signalled from another thread and may
    // arrive before Wait is entered.
    bench.arrival.Expect();
    Clock::time_point t0 = Clock::now();
    easyspdy_session_post_event(bench.client_session, &SpdyBench::SendRequest, &bench, nullptr);
    bench.arrival.Wait();
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  // The client side goes first. The server is stopped before server_sessions is walked, because
  // the loop reads the vector without the mutex and relies on OnSession no longer adding to it.
  easyspdy_session_del(bench.client_session);
  easyspdy_client_del(client);
  easyspdy_server_stop(server);
  for (easyspdy_session* s : bench.server_sessions) easyspdy_session_del(s);
  easyspdy_server_del(server);
  Report(state, rtt);
}

// --- kernel -------------------------------------------------------------------------

struct KernelBench {
  qor_bench::Arrival arrival;
  // Kept here because the data callback is given only a socket number, while DMSend also needs the
  // kernel that owns it.
  void* server_kernel = nullptr;
  // Set in the status callback and polled by the benchmark thread, hence atomic.
  std::atomic<bool> connected{false};

  static void ClientData(unsigned int, int, const char* payload, unsigned int, void* self) {
    benchmark::DoNotOptimize(payload);
    static_cast<KernelBench*>(self)->arrival.Signal();
  }
  static void ClientStatus(unsigned int, SOCKET_STATUS status, void* self) {
    if (status == SOCKET_CONNECTED) static_cast<KernelBench*>(self)->connected = true;
  }
  static void ServerData(unsigned int sock, int type, const char* payload, unsigned int length,
                         void* self) {
    // Type and length go back as received, so the type 4 packet sent by the loop returns as type
    // 4.
    qor_base::DMSend(static_cast<KernelBench*>(self)->server_kernel, sock, type, payload, length);
  }
  static void Accept(unsigned int, unsigned int accepted, void* self) {
    auto* b = static_cast<KernelBench*>(self);
    // Attaches the echo callback to the accepted socket and passes the same KernelBench on as its
    // self.
    qor_base::DMCreateConnection(b->server_kernel, accepted, &ServerData, nullptr, b);
  }
};

void RoundTripKernel(benchmark::State& state) {
  KernelBench bench;
  // Must be set before the listener exists, since Accept uses server_kernel as soon as a
  // connection comes in.
  bench.server_kernel = qor_base::DMInitKernel(nullptr, 0);
  const unsigned short port = FreePort();
  qor_base::DMCreateListener(bench.server_kernel, port, &KernelBench::Accept, nullptr, &bench);
  void* kernel = qor_base::DMInitKernel(nullptr, 0);
  unsigned int sock = qor_base::DMSocketConnect(kernel, "127.0.0.1", port, &KernelBench::ClientData,
                                                &KernelBench::ClientStatus, &bench);
  while (!bench.connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string payload(static_cast<size_t>(state.range(0)), 'p');
  std::vector<double> rtt;
  for (auto _ : state) {
    bench.arrival.Expect();
    Clock::time_point t0 = Clock::now();
    qor_base::DMSend(kernel, sock, 4, payload.data(), static_cast<unsigned int>(payload.size()));
    bench.arrival.Wait();
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  qor_base::DMCloseSocket(kernel, sock);
  qor_base::DMUninitKernel(kernel);
  qor_base::DMUninitKernel(bench.server_kernel);
  state.SetLabel("check: our kernel's TCP packets, no competitor");
  Report(state, rtt);
}

// --- floor --------------------------------------------------------------------------

void RoundTripFloor(benchmark::State& state) {
  // Both ends know this size, so the stream needs no framing: a message is complete after exactly
  // size bytes.
  const size_t size = static_cast<size_t>(state.range(0));
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
  listen(listener, 1);
  socklen_t len = sizeof at;
  // The bind above used port 0; this writes the assigned port back into at, which the connect
  // below reuses.
  getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
  std::thread echo([listener, size] {
    int fd = accept(listener, nullptr, nullptr);
    std::vector<char> buf(size);
    // The whole payload is read before any is written back. The loop ends when a read or write
    // fails, as when the client closes its end.
    while (qor_bench::ReadAll(fd, buf.data(), size) && qor_bench::WriteAll(fd, buf.data(), size)) {
    }
    close(fd);
  });
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  const std::string payload(size, 'p');
  std::vector<char> back(size);
  std::vector<double> rtt;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    qor_bench::WriteAll(fd, payload.data(), size);
    qor_bench::ReadAll(fd, back.data(), size);
    rtt.push_back(qor_bench::Micros(Clock::now() - t0));
  }
  // Closing the client socket ends the echo thread's read; joining first would wait forever. The
  // listener is closed last because the thread accepts on it.
  close(fd);
  echo.join();
  close(listener);
  state.SetLabel("floor");
  Report(state, rtt);
}

}  // namespace

// Wall-clock time is used because the benchmark thread mostly sleeps while other threads do the
// work, which its own CPU time would not show.
BENCHMARK(RoundTripSpdy)->Name("spdy_round_trip/qor")->Arg(64)->Arg(64 * 1024)->UseRealTime();
BENCHMARK(RoundTripKernel)->Name("spdy_round_trip/kernel")->Arg(64)->Arg(64 * 1024)->UseRealTime();
BENCHMARK(RoundTripFloor)->Name("spdy_round_trip/floor")->Arg(64)->Arg(64 * 1024)->UseRealTime();
