// Real servers on loopback for the download tests: nginx, Python's own HTTP
// server (which ignores Range), pyftpdlib, and odd_server.py. Each runs as a
// child process of the test and is stopped with it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/loopback_socket.h"

extern char** environ;

class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() { Stop(); }

  // Makes the program's arguments for the port it is to listen on.
  using Arguments = std::function<std::vector<std::string>(int port)>;

  // Starts the program on a port nobody listens on, and waits until the
  // program itself listens there. The port is free only when it is picked:
  // another test's server, or the local end of some connection, may take it
  // before the program binds it, and then the program ends (or another
  // listener answers in its place). Such a port is given up for a new one.
  bool Start(const Arguments& args) {
    for (int tries = 0; tries < 5; ++tries) {
      const int port = qor_test::FreeLoopbackPort();
      if (port == 0) return false;
      if (StartOn(args(port), port)) return true;
      Stop();
    }
    return false;
  }

  // Asks the server to end, again every 200 ms: nginx without a master
  // process misses a SIGTERM that comes between its check of the flag and
  // its next wait, and then waits for ever. One that has not ended after 10 s
  // is killed.
  void Stop() {
    if (pid_ <= 0) return;
    for (int i = 0; i < 50; ++i) {
      kill(pid_, SIGTERM);
      for (int j = 0; j < 20; ++j) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  int port() const { return port_; }

 private:
  bool StartOn(const std::vector<std::string>& args, int port) {
    port_ = port;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // it could not listen
        return false;
      }
      if (ChildListens()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Whether the child holds the socket listening on 127.0.0.1 at the port:
  // its inode from the system's table, among the child's descriptors.
  bool ChildListens() const {
    std::ifstream table("/proc/net/tcp");
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port_);
    std::string line;
    std::getline(table, line);  // the heading
    std::vector<std::string> sockets;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
          inode;
      if (address == local && state == "0A") sockets.push_back("socket:[" + inode + "]");
    }
    if (sockets.empty()) return false;
    const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
      char target[64];
      const ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = 0;
      for (const std::string& socket : sockets) found = found || socket == target;
    }
    closedir(dir);
    return found;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

// nginx serving a folder, honouring Range; with tls, over TLS with the
// self-signed cert.pem and key.pem of `dir`.
inline bool StartNginx(LoopbackServer& server, const std::string& dir, const std::string& root,
                       bool tls = false) {
  return server.Start([&](int port) {
    std::string conf = dir + "/nginx.conf";
    std::ofstream out(conf);
    out << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\n"
        << "error_log " << dir << "/nginx_error.log;\nevents {}\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << dir << "/nginx_body;\n  proxy_temp_path " << dir
        << "/nginx_proxy;\n"
        << "  fastcgi_temp_path " << dir << "/nginx_fcgi;\n  uwsgi_temp_path " << dir << "/nginx_uwsgi;\n"
        << "  scgi_temp_path " << dir << "/nginx_scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n    root " << root
        << ";\n";
    if (tls)
      out << "    ssl_certificate " << dir << "/cert.pem;\n    ssl_certificate_key " << dir
          << "/key.pem;\n";
    out << "  }\n}\n";
    out.close();
    return std::vector<std::string>{"/usr/sbin/nginx",        "-p", dir, "-e",
                                    dir + "/nginx_error.log", "-c", conf};
  });
}
