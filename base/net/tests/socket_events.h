// What the socket callbacks of a test saw, in order, with the threads they
// came on.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/net/dm_socket.h"
#include "base/net/tests/net_test_support.h"
#include "platform/win/thread.h"

namespace net_test {

// Records what socket callbacks deliver, so that a test can wait for it and check it from another
// thread. The static functions are handed to the socket layer with the recorder as their user
// pointer, and append under one mutex. The getters return copies taken under that mutex, and the
// waits poll those copies. Nothing is cleared, so counts run from the recorder's construction.
struct Received {
  unsigned int sock;
  int type;
  std::string payload;
};

class SocketEvents {
 public:
  static void Data(unsigned int sock, int type, const char* payload, unsigned int length, void* self) {
    auto* e = static_cast<SocketEvents*>(self);
    std::lock_guard<std::mutex> lock(e->mutex_);
    // Copies length bytes, zero bytes included, so the record does not depend on the caller's
    // buffer.
    e->packets_.push_back(Received{sock, type, std::string(payload, length)});
    e->threads_.push_back(win::GetCurrentThreadId());
  }
  static void Status(unsigned int sock, SOCKET_STATUS status, void* self) {
    auto* e = static_cast<SocketEvents*>(self);
    std::lock_guard<std::mutex> lock(e->mutex_);
    e->statuses_.emplace_back(sock, status);
    e->threads_.push_back(win::GetCurrentThreadId());
  }
  static void Accept(unsigned int listener, unsigned int accepted, void* self) {
    auto* e = static_cast<SocketEvents*>(self);
    {
      // The lock ends before on_accept runs: the mutex is not recursive, so a hook that called a
      // getter such as Accepted() would otherwise deadlock.
      std::lock_guard<std::mutex> lock(e->mutex_);
      e->accepted_.emplace_back(listener, accepted);
      e->threads_.push_back(win::GetCurrentThreadId());
    }
    if (e->on_accept) e->on_accept(accepted);
  }

  std::vector<Received> Packets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }
  std::vector<SOCKET_STATUS> Statuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SOCKET_STATUS> out;
    for (const auto& s : statuses_) out.push_back(s.second);
    return out;
  }
  std::vector<std::pair<unsigned int, unsigned int>> Accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }
  std::vector<win::DWORD> Threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  size_t Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size() + statuses_.size() + accepted_.size();
  }
  int CountStatus(SOCKET_STATUS status) const {
    int n = 0;
    // Statuses() takes the lock itself, so this must not be called with mutex_ held. Sockets are
    // not told apart: one status on two sockets counts 2.
    for (SOCKET_STATUS s : Statuses()) n += s == status;
    return n;
  }
  bool WaitPackets(size_t n) const {
    return WaitUntil([&] { return Packets().size() >= n; });
  }
  // Earlier events count too: to wait for a second SOCKET_CONNECTED, pass times = 2.
  bool WaitStatus(SOCKET_STATUS status, int times = 1) const {
    return WaitUntil([&] { return CountStatus(status) >= times; });
  }
  bool WaitAccepted(size_t n) const {
    return WaitUntil([&] { return Accepted().size() >= n; });
  }

  // Called on the delivery thread after an accept has been recorded.
  std::function<void(unsigned int accepted)> on_accept;

 private:
  mutable std::mutex mutex_;
  std::vector<Received> packets_;
  std::vector<std::pair<unsigned int, SOCKET_STATUS>> statuses_;
  std::vector<std::pair<unsigned int, unsigned int>> accepted_;
  // One entry for each callback of the three kinds, in order of arrival, so its size equals
  // Events().
  std::vector<win::DWORD> threads_;
};

}  // namespace net_test
