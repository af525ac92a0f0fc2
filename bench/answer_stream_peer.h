// A quote server on loopback that streams one captured answer packet as
// fast as loopback takes it, so that a figure of answers per second does not
// depend on the simulator's own speed. It speaks the 13-byte packet head: a
// login packet gets the captured login reply; a request packet makes its
// connection the one that streams go to, with the request's id written into
// every answer; a cancel or the connection's end stops that. Stream(n)
// writes n answers in runs of about 64 KiB with blocking sends, so that a
// reader slower than the peer holds the peer back through the socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/round_trip.h"

namespace qor_bench {

class AnswerStreamPeer {
 public:
  static constexpr size_t kHead = 13;

  // answer: a whole response packet whose payload starts with the request
  // id word; login_reply: the whole packet a login gets.
  AnswerStreamPeer(std::string login_reply, std::string answer)
      : login_reply_(std::move(login_reply)), answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~AnswerStreamPeer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (accepter_.joinable()) accepter_.join();
    // The readers take the lock as they end: they are joined without it.
    std::vector<std::shared_ptr<Link>> links;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      links.swap(links_);
    }
    for (auto& link : links) shutdown(link->fd, SHUT_RDWR);
    for (auto& link : links) {
      if (link->reader.joinable()) link->reader.join();
      close(link->fd);
    }
  }
  AnswerStreamPeer(const AnswerStreamPeer&) = delete;
  AnswerStreamPeer& operator=(const AnswerStreamPeer&) = delete;

  int port() const { return port_; }
  size_t answer_size() const { return answer_.size(); }

  // Whether a connection has asked for a stream.
  bool Subscribed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscriber_ != nullptr;
  }

  // Writes n answers to the connection that asked last; false when there is
  // none or it ends first.
  bool Stream(size_t n) {
    std::shared_ptr<Link> link;
    uint32_t id;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      link = subscriber_;
      if (!link) return false;
      id = link->id;
    }
    const size_t per_run = std::max<size_t>(1, (64u << 10) / answer_.size());
    if (link->run.empty() || link->run_id != id) {
      link->run.clear();
      for (size_t i = 0; i < per_run; ++i) link->run += answer_;
      for (size_t at = 0; at < link->run.size(); at += answer_.size())
        std::memcpy(&link->run[at + kHead], &id, 4);
      link->run_id = id;
    }
    while (n > 0) {
      const size_t count = std::min(n, per_run);
      if (!WriteAll(link->fd, link->run.data(), count * answer_.size())) return false;
      n -= count;
    }
    return true;
  }

 private:
  struct Link {
    int fd = -1;
    std::thread reader;
    uint32_t id = 0;  // the request id of the stream, little-endian; under mutex_
    // The streaming thread's own: answers with run_id, one run of them.
    std::string run;
    uint32_t run_id = 0;
  };

  void Accept() {
    while (!stopping_) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto link = std::make_shared<Link>();
      link->fd = fd;
      std::lock_guard<std::mutex> lock(mutex_);
      links_.push_back(link);
      link->reader = std::thread([this, link] { Read(link); });
    }
  }

  // Answers logins and notes requests and cancels until the link ends.
  void Read(const std::shared_ptr<Link>& link) {
    char head[kHead];
    std::string payload;
    while (ReadAll(link->fd, head, kHead)) {
      uint32_t length, type;
      std::memcpy(&length, head + 1, 4);
      std::memcpy(&type, head + 5, 4);
      if (length < kHead || length > (1u << 20)) break;
      payload.resize(length - kHead);
      if (!payload.empty() && !ReadAll(link->fd, &payload[0], payload.size())) break;
      if (type == 0) {
        if (!WriteAll(link->fd, login_reply_.data(), login_reply_.size())) break;
      } else if (type == 1 && payload.size() >= 4) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(&link->id, payload.data(), 4);
        subscriber_ = link;
      } else if (type == 2) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (subscriber_ == link) subscriber_.reset();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (subscriber_ == link) subscriber_.reset();
  }

  const std::string login_reply_, answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accepter_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Link>> links_;
  std::shared_ptr<Link> subscriber_;
};

}  // namespace qor_bench
