// Peers of the TCP tests: plain blocking sockets of the test's own that
// write crafted bytes and read what the kernel sends, and the packet bytes
// built here field by field, apart from the code under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/testing/loopback_socket.h"

namespace net_test {

// A packet of the 13-byte head: version, total length, type, reserved word.
inline std::string PacketBytes(int32_t type, const std::string& payload, uint8_t version = 1,
                               int64_t total = -1) {
  uint32_t length = total < 0 ? static_cast<uint32_t>(payload.size() + 13) : static_cast<uint32_t>(total);
  std::string out;
  out += static_cast<char>(version);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(type) >> (8 * i)) & 0xFF);
  out += std::string(4, '\0');
  return out + payload;
}

class RawSocket {
 public:
  RawSocket() = default;
  explicit RawSocket(int fd) : fd_(fd) {}
  RawSocket(RawSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawSocket& operator=(RawSocket&& other) noexcept {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
    return *this;
  }
  ~RawSocket() { Close(); }

  static RawSocket Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      close(fd);
      return RawSocket();
    }
    return RawSocket(fd);
  }

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Exactly n bytes, or fewer when the peer closes or ms pass without data.
  std::string Read(size_t n, int ms = 20000) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) break;
      char buf[65536];
      ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }
  // Whether the peer has closed the connection within ms.
  bool WaitClosed(int ms = 20000) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return false;
      char buf[4096];
      ssize_t got = recv(fd_, buf, sizeof buf, 0);
      if (got <= 0) return true;
    }
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class RawListener {
 public:
  RawListener() { fd_ = qor_test::ListenOnLoopback(16, &port_); }
  ~RawListener() { close(fd_); }
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  int port() const { return port_; }
  RawSocket Accept(int ms = 20000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return RawSocket();
    return RawSocket(accept(fd_, nullptr, nullptr));
  }

  // A port on which nobody listens at the moment.
  static int FreePort() { return qor_test::FreeLoopbackPort(); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace net_test
