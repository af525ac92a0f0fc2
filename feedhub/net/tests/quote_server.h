// The quote-server simulator (sim/quote-server) as a child process of a
// test: started on loopback with any free ports, its ready line read for
// the ports and the CA file, and its control port driven one JSON line at
// a time. Stopped with the object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/net/tests/peer_process.h"

namespace quote_sim {

class QuoteServer {
 public:
  ~QuoteServer() { Stop(); }

  // With a TLS folder it listens for SPDY and wss as well.
  bool Start(const std::string& tls_dir, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{QOR_NODE, std::string(QOR_SOURCE_DIR) + "/sim/quote-server/server.js",
                                  "--exit-with-stdin", "--tick-ms", "0"};
    if (!tls_dir.empty()) {
      args.push_back("--tls-dir");
      args.push_back(tls_dir);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    if (!process_.Start(args)) return false;
    if (!process_.WaitLine("{\"ready\":true", &ready_, 60)) return false;
    return Port("control") > 0;
  }
  void Stop() {
    if (control_ >= 0) close(control_);
    control_ = -1;
    process_.Stop();
  }

  // A number of the ready line ("tcp", "ws", "spdy", "wss", "control").
  int Port(const std::string& name) const {
    const size_t at = ready_.find("\"" + name + "\":");
    return at == std::string::npos ? 0 : std::stoi(ready_.substr(at + name.size() + 3));
  }
  std::string Ca() const {
    const size_t at = ready_.find("\"ca\":\"");
    if (at == std::string::npos) return std::string();
    const size_t end = ready_.find('"', at + 6);
    return ready_.substr(at + 6, end - at - 6);
  }

  // One command to the control port; its answer line, empty on failure.
  std::string Control(const std::string& json) {
    if (control_ < 0 && !ConnectControl()) return std::string();
    const std::string line = json + "\n";
    if (write(control_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    std::string answer;
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        answer = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return answer;
      }
      pollfd p{control_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return std::string();
      char chunk[65536];
      const ssize_t got = read(control_, chunk, sizeof chunk);
      if (got <= 0) return std::string();
      pending_.append(chunk, static_cast<size_t>(got));
    }
  }
  // A number named in a control answer ("\"requests\":" ...), -1 without.
  static long long Number(const std::string& answer, const std::string& name) {
    const size_t at = answer.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::stoll(answer.substr(at + name.size() + 3));
  }

 private:
  bool ConnectControl() {
    control_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(Port("control")));
    inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    if (connect(control_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return true;
    close(control_);
    control_ = -1;
    return false;
  }

  net_test::PeerProcess process_;
  std::string ready_;
  int control_ = -1;
  std::string pending_;
};

}  // namespace quote_sim
