// Helpers of the websocket tests: payload patterns, digests and accept
// values computed apart from the code under test (OpenSSL's own SHA-1 and
// Base64), our server side on a kernel instance, and the peer programs.
#pragma once

#include <openssl/evp.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/net/dm_websocket.h"
#include "base/net/tests/peer_process.h"
#include "base/net/tests/raw_peer.h"
#include "base/net/tests/socket_events.h"

namespace net_test {

// Byte i is (i * 7 + seed) & 0xFF: the peers build the same.
inline std::string Pattern(size_t size, int seed) {
  // With seed 4 the bytes start 4, 11, 18, and byte 36 is 252 + 4 = 256, which wraps to 0. As 7 is
  // odd, the run goes through all 256 values before it repeats.
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
  return out;
}

// EVP_Digest sets n to the digest's length, 20 for SHA-1, so the text has 40 lower-case digits.
// Each byte is padded to two digits: 10 gives "0a".
inline std::string Sha1Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha1(), nullptr);
  std::string out;
  char hex[3];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

// The key goes in as the text of the header, not decoded, and the raw digest is encoded, not its
// hex form. 20 bytes become 28 characters ending in one "=".
inline std::string AcceptFor(const std::string& key) {
  std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha1(), nullptr);
  unsigned char out[64];
  // EVP_EncodeBlock also writes a terminating zero but leaves it out of the length it returns, so
  // 29 of the 64 bytes are used.
  int length = EVP_EncodeBlock(out, digest, static_cast<int>(n));
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length));
}

// The program comes first and its script second; the caller's arguments follow in their order, so
// more can be appended to the result.
inline std::vector<std::string> NodePeer(const std::vector<std::string>& args) {
  std::vector<std::string> all = {QOR_NODE, PeerScript("ws_peer.js")};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

inline std::vector<std::string> PythonPeer(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"/usr/bin/python3", PeerScript("ws_peer.py")};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Our server side: a websocket listener on a free port whose accepted
// sockets it adopts, recording what their callbacks bring; with `echo` it
// sends every message back as a binary message.
class WsServer {
 public:
  WsServer(void* kernel, int read_timeout = 0, bool echo = false) : kernel_(kernel), echo_(echo) {
    config_.read_timeout = read_timeout;
  }

  // The listener gets this object as its user pointer, so the object must stay in place for as
  // long as callbacks can come.
  bool Listen() {
    port_ = RawListener::FreePort();
    listener_ = qor_base::DMCreateWSListener(kernel_, static_cast<unsigned short>(port_), &Accept,
                                             nullptr, this, nullptr);
    return listener_ != 0xFFFFFFFFu;
  }

  int port() const { return port_; }
  unsigned int listener() const { return listener_; }
  SocketEvents& events() { return events_; }

  // A copy made under the lock, so a test can walk it while callbacks add more.
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }
  std::vector<unsigned int> Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  // Takes the lock anew for each check and holds it only for the copy, so the callbacks that add
  // connections are not kept out.
  bool WaitConnections(size_t n) const {
    return WaitUntil([&] { return Connections().size() >= n; });
  }
  bool WaitPath() const {
    return WaitUntil([&] { return !Paths().empty(); });
  }
  // Throws std::out_of_range while nothing is accepted: wait with WaitConnections(1) first.
  unsigned int First() const { return Connections().at(0); }

 private:
  // The mutex is taken only after the adopting call has returned, because SockInfo locks the same
  // non-recursive mutex. A socket that could not be adopted is not recorded.
  static void Accept(unsigned int, unsigned int accepted, void* self) {
    auto* s = static_cast<WsServer*>(self);
    if (qor_base::DMWebsocketCreateConnection(s->kernel_, accepted, &SockInfo, &Data, &Status, s,
                                              &s->config_)) {
      std::lock_guard<std::mutex> lock(s->mutex_);
      s->connections_.push_back(accepted);
    }
  }
  static void SockInfo(unsigned int, SOCKET_INFO* info, void* self) {
    auto* s = static_cast<WsServer*>(self);
    std::lock_guard<std::mutex> lock(s->mutex_);
    s->paths_.push_back(info->path);
  }
  static void Data(unsigned int sock, int type, const char* payload, unsigned int length, void* self) {
    auto* s = static_cast<WsServer*>(self);
    // Recorded before it is echoed, so once the peer has the reply the message is already in
    // events_.
    SocketEvents::Data(sock, type, payload, length, &s->events_);
    if (s->echo_) qor_base::DMWebsocketSend(s->kernel_, sock, payload, length);
  }
  // The kernel hands back the WsServer, while SocketEvents expects its own object as the user
  // pointer; hence this forwarding.
  static void Status(unsigned int sock, SOCKET_STATUS status, void* self) {
    SocketEvents::Status(sock, status, &static_cast<WsServer*>(self)->events_);
  }

  void* kernel_;
  bool echo_;
  qor_base::CONN_CONFIG config_;
  int port_ = 0;
  unsigned int listener_ = 0xFFFFFFFFu;
  SocketEvents events_;
  // Guards paths_ and connections_; mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
  std::vector<unsigned int> connections_;
};

}  // namespace net_test
