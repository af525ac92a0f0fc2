// Runs sim/command-centre/server.js as a child of the test and talks to its
// control port (sim/command-centre/README.md). The child ends with the test:
// it watches its standard input, which only the test holds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jsoncpp/json/json.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/loopback_socket.h"

extern char** environ;

namespace qor_core_test {

// A port nobody listens on now.
inline uint16_t FreePort() { return static_cast<uint16_t>(qor_test::FreeLoopbackPort()); }

class CentreSim {
 public:
  // Any failure here leaves ok() false instead of throwing, so a test checks ok() before using the
  // simulator. The options follow the script's fixed arguments on the command line.
  explicit CentreSim(std::vector<std::string> options = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::vector<std::string> args = {
        QOR_NODE, std::string(QOR_SOURCE_DIR) + "/sim/command-centre/server.js", "--exit-with-stdin"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and stay
    // unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the write end of its own standard input, or it would never see end
    // of file when the test goes away.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy closed, a child that dies early gives end of file on out[0] at once,
    // and ReadLine need not wait its full 20 seconds.
    close(out[1]);
    stdin_fd_ = in[1];
    // The first line on the child's standard output is a JSON object with both ports. If none
    // comes, the null value reads as port 0 and ok() is false.
    Json::Value ready = ReadLine(out[0], 20000);
    close(out[0]);
    // pending_ serves the pipe and then the control socket, so leftover output must go before the
    // first reply is read.
    pending_.clear();
    port_ = static_cast<uint16_t>(ready["port"].asUInt());
    control_port_ = static_cast<uint16_t>(ready["control"].asUInt());
    control_fd_ = Connect(control_port_);
  }
  ~CentreSim() { Stop(); }
  CentreSim(const CentreSim&) = delete;
  CentreSim& operator=(const CentreSim&) = delete;

  // Ends the simulator (its port is free afterwards).
  void Stop() {
    // Each handle is reset once released, so the destructor can run this again after an explicit
    // Stop. waitpid reaps the child, and returns only when it has ended.
    if (control_fd_ >= 0) close(control_fd_);
    control_fd_ = -1;
    if (stdin_fd_ >= 0) close(stdin_fd_);
    stdin_fd_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  bool ok() const { return pid_ > 0 && port_ != 0 && control_fd_ >= 0; }
  uint16_t port() const { return port_; }

  Json::Value Call(const Json::Value& request) {
    Json::StreamWriterBuilder w;
    // An empty indentation keeps the JSON on one line, as the line break marks the end of a
    // request.
    w["indentation"] = "";
    const std::string line = Json::writeString(w, request) + "\n";
    if (write(control_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return Json::Value();
    return ReadLine(control_fd_, 60000);
  }
  Json::Value Call(const char* command) {
    Json::Value r;
    r["cmd"] = command;
    return Call(r);
  }
  // The last process that connected, as the status shows it (null when none).
  Json::Value Client() {
    // A failed call gives null, which counts as empty here and yields null again.
    const Json::Value clients = Call("status")["clients"];
    return clients.empty() ? Json::Value() : clients[clients.size() - 1];
  }
  // The number of processes that have connected.
  unsigned Connections() { return Call("status")["clients"].size(); }
  bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline catches a condition that came true during the final sleep,
    // and gives a wait of 0 seconds one try.
    return condition();
  }

 private:
  static int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // One line of JSON from fd, waiting up to ms.
  Json::Value ReadLine(int fd, int ms) {
    std::string line;
    // The deadline covers the whole line, not each read: the time left is worked out again on
    // every round, so a slow trickle of bytes cannot extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        line = pending_.substr(0, nl);
        // Bytes after the line break stay for the next call, as one read may bring the end of one
        // line and the start of another.
        pending_.erase(0, nl + 1);
        break;
      }
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
              .count());
      pollfd p{fd, POLLIN, 0};
      // A timeout and a poll error both end in a null value; a partial line stays in pending_.
      if (left <= 0 || poll(&p, 1, left) <= 0) return Json::Value();
      char buffer[65536];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return Json::Value();
      pending_.append(buffer, static_cast<size_t>(n));
    }
    Json::Value value;
    Json::CharReaderBuilder r;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(r.newCharReader());
    reader->parse(line.data(), line.data() + line.size(), &value, &errors);
    return value;
  }

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int control_fd_ = -1;
  uint16_t port_ = 0;
  uint16_t control_port_ = 0;
  std::string pending_;
};

}  // namespace qor_core_test
