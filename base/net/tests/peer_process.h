// A peer of the websocket tests and benchmark run as a child process (node
// or python3 running a script of peers/), talked to through its standard
// input and output: it prints "port N" once it listens, then a line for
// each thing the test may wait for. It is stopped with the object.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace net_test {

#ifdef QOR_SOURCE_DIR
inline std::string PeerScript(const std::string& name) {
  return std::string(QOR_SOURCE_DIR) + "/base/net/tests/peers/" + name;
}
#endif

class PeerProcess {
 public:
  PeerProcess() = default;
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  ~PeerProcess() { Stop(); }

  // Starts the program with its arguments; stderr stays the test's own.
  bool Start(const std::vector<std::string>& args) {
    int out[2], in[2];
    if (pipe(out) != 0) return false;
    if (pipe(in) != 0) {
      close(out[0]);
      close(out[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    out_ = out[0];
    in_ = in[1];
    if (failed != 0) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // Starts it and waits for its "port N" line.
  bool StartListening(const std::vector<std::string>& args, int seconds = 30) {
    if (!Start(args)) return false;
    std::string line;
    if (!WaitLine("port ", &line, seconds)) return false;
    port_ = std::stoi(line.substr(5));
    return port_ > 0;
  }

  // The next line (without its end), or false when none comes in time.
  bool ReadLine(std::string* line, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || out_ < 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      ssize_t got = read(out_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  // Reads lines until one begins with prefix; every line read is kept.
  bool WaitLine(const std::string& prefix, std::string* line = nullptr, int seconds = 30) {
    std::string got;
    while (ReadLine(&got, seconds)) {
      lines_.push_back(got);
      if (got.compare(0, prefix.size(), prefix) == 0) {
        if (line) *line = got;
        return true;
      }
    }
    return false;
  }

  bool WriteLine(const std::string& text) {
    std::string all = text + "\n";
    return write(in_, all.data(), all.size()) == static_cast<ssize_t>(all.size());
  }

  void Stop() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
  }

  int port() const { return port_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int port_ = 0;
  std::string buffer_;
  std::vector<std::string> lines_;
};

}  // namespace net_test
