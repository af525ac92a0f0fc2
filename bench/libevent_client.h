// A bare libevent client of a server that speaks packets with the 13-byte
// head (version, total length, type, last word): its own event thread, each
// whole packet copied out of the input into a block of its own, and the
// sender woken on every whole packet. The read and write sizes are the
// kernel's, so that both move bytes alike.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/thread.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench/round_trip.h"

namespace qor_bench {

class LibeventClient {
 public:
  // Connected to the loopback port when it returns.
  explicit LibeventClient(int port) {
    static const bool threads = evthread_use_pthreads() == 0;
    (void)threads;
    base_ = event_base_new();
    bev_ = bufferevent_socket_new(base_, -1, BEV_OPT_THREADSAFE | BEV_OPT_CLOSE_ON_FREE);
    bufferevent_setcb(bev_, &OnRead, nullptr, &OnEvent, this);
    bufferevent_set_max_single_read(bev_, 1u << 20);
    bufferevent_set_max_single_write(bev_, 1u << 20);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bufferevent_socket_connect(bev_, reinterpret_cast<sockaddr*>(&to), sizeof to);
    bufferevent_enable(bev_, EV_READ | EV_WRITE);
    loop_ = std::thread([this] { event_base_loop(base_, EVLOOP_NO_EXIT_ON_EMPTY); });
    while (!connected_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LibeventClient() {
    event_base_loopbreak(base_);
    loop_.join();
    bufferevent_free(bev_);
    event_base_free(base_);
  }
  LibeventClient(const LibeventClient&) = delete;
  LibeventClient& operator=(const LibeventClient&) = delete;

  void Send(const std::string& packet) { bufferevent_write(bev_, packet.data(), packet.size()); }
  // Sends the packet and waits for the next whole packet.
  void Exchange(const std::string& packet) {
    arrival.Expect();
    Send(packet);
    arrival.Wait();
  }

  Arrival arrival;

 private:
  static void OnRead(bufferevent* bev, void* self) {
    evbuffer* in = bufferevent_get_input(bev);
    for (;;) {
      const size_t have = evbuffer_get_length(in);
      if (have < 13) return;
      unsigned char head[9];
      evbuffer_copyout(in, head, sizeof head);
      uint32_t total;
      std::memcpy(&total, head + 1, 4);
      if (have < total) return;
      std::unique_ptr<char[]> block(new char[total]);
      evbuffer_remove(in, block.get(), total);
      benchmark::DoNotOptimize(block.get());
      static_cast<LibeventClient*>(self)->arrival.Signal();
    }
  }
  static void OnEvent(bufferevent*, short what, void* self) {
    if (what & BEV_EVENT_CONNECTED) static_cast<LibeventClient*>(self)->connected_ = true;
  }

  event_base* base_ = nullptr;
  bufferevent* bev_ = nullptr;
  std::atomic<bool> connected_{false};
  std::thread loop_;
};

}  // namespace qor_bench
