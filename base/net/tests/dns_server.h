// A name server of the test's own on loopback UDP: answers A queries for the
// names it was given, NXDOMAIN for others, and keeps the queries for names
// it is told to hold until Release.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

class DnsServer {
 public:
  // Binds to port 0, so the system picks a free one, and reads it back with getsockname. The
  // thread starts last because Serve uses fd_ from its first step.
  DnsServer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t len = sizeof at;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve must have ended before the descriptor is closed, or it could poll a closed or reused
  // one. Its poll wakes every 50 ms, which bounds the join. Queries still held get no answer.
  ~DnsServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  // "127.0.0.1:<port>"
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // The name must be in lower case, since queries are lowered before the lookup. Adding a name
  // again replaces its addresses.
  void Add(const std::string& name, std::vector<std::string> addresses) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_[name] = std::move(addresses);
  }
  void Hold(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_names_.insert(name);
  }
  // Answers the held queries and holds no more.
  void Release() {
    // The held queries are swapped out under the lock and answered after it is released: Answer
    // takes the same mutex, which is not recursive.
    std::vector<Query> held;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held.swap(held_);
      held_names_.clear();
    }
    for (const Query& q : held) Answer(q);
  }
  // Counts queries, not names: two queries for one held name count as two.
  int HeldCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(held_.size());
  }

 private:
  struct Query {
    std::string packet;
    sockaddr_in from;
    std::string name;     // lower case, dotted
    size_t question_end;  // offset after the question
  };

  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The timeout lets the loop look at stop_ again when no packet comes.
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      Query q;
      socklen_t len = sizeof q.from;
      ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&q.from), &len);
      // A DNS header is 12 bytes; this also skips a failed receive, which gives -1.
      if (n < 12) continue;
      q.packet.assign(buf, static_cast<size_t>(n));
      if (!ParseName(q)) continue;
      {
        // The check and the push share one lock, so Release cannot run between them and leave a
        // query held after it has finished.
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_names_.count(q.name)) {
          held_.push_back(q);
          continue;
        }
      }
      Answer(q);
    }
  }

  // Reads the length-prefixed labels that follow the 12-byte header. For quote.test they are 5
  // "quote" 4 "test" 0, so the position goes 12, 18, 23, 24, and question_end is 28.
  static bool ParseName(Query& q) {
    size_t at = 12;
    std::string name;
    while (at < q.packet.size()) {
      size_t label = static_cast<unsigned char>(q.packet[at++]);
      if (label == 0) break;
      if (at + label > q.packet.size()) return false;
      if (!name.empty()) name += '.';
      for (size_t i = 0; i < label; ++i) name += static_cast<char>(std::tolower(q.packet[at + i]));
      at += label;
    }
    // The type and the class, two bytes each, must follow the name; Answer reads the type at
    // question_end - 4 without another check.
    if (at + 4 > q.packet.size()) return false;
    q.name = name;
    q.question_end = at + 4;
    return true;
  }

  void Answer(const Query& q) {
    std::vector<std::string> addresses;
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = names_.find(q.name);
      known = it != names_.end();
      if (known) addresses = it->second;
    }
    const unsigned char qtype_hi = static_cast<unsigned char>(q.packet[q.question_end - 4]);
    const unsigned char qtype_lo = static_cast<unsigned char>(q.packet[q.question_end - 3]);
    const bool type_a = qtype_hi == 0 && qtype_lo == 1;
    // A known name asked for another type, such as AAAA, gets NOERROR with no records, not
    // NXDOMAIN.
    if (!type_a) addresses.clear();
    // Starting from the query keeps its id and question, as the resolver needs to match the
    // answer. Whatever followed the question is cut off, so the counts of the later sections are
    // set to zero below.
    std::string out = q.packet.substr(0, q.question_end);
    out[2] = static_cast<char>(0x84 | (q.packet[2] & 0x01));  // answer, authoritative, RD echoed
    out[3] = static_cast<char>(known ? 0x80 : 0x83);          // RA; NOERROR or NXDOMAIN
    out[6] = 0;
    out[7] = static_cast<char>(addresses.size());
    out[8] = out[9] = out[10] = out[11] = 0;
    for (const std::string& a : addresses) {
      // 0xC0 0x0C points back to the name at offset 12; then type A, class IN, a life of 60
      // seconds and a data length of 4. The address fills the last four bytes.
      unsigned char rr[16] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
      inet_pton(AF_INET, a.c_str(), rr + 12);
      out.append(reinterpret_cast<char*>(rr), sizeof rr);
    }
    sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&q.from), sizeof q.from);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> names_;
  std::set<std::string> held_names_;
  std::vector<Query> held_;
};

}  // namespace net_test
