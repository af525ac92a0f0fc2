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

#include <chrono>
#include <fstream>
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

  // A port nobody listens on at the moment.
  static int FreePort() { return qor_test::FreeLoopbackPort(); }

  // Starts the program and waits until the port takes connections.
  bool Start(const std::vector<std::string>& args, int port) {
    port_ = port;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      if (Connects()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  bool Connects() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

// nginx serving a folder, honouring Range; with tls, over TLS with the
// self-signed cert.pem and key.pem of `dir`.
inline bool StartNginx(LoopbackServer& server, const std::string& dir, const std::string& root,
                       bool tls = false) {
  int port = LoopbackServer::FreePort();
  std::string conf = dir + "/nginx.conf";
  std::ofstream out(conf);
  out << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\n"
      << "error_log " << dir << "/nginx_error.log;\nevents {}\nhttp {\n  access_log off;\n"
      << "  client_body_temp_path " << dir << "/nginx_body;\n  proxy_temp_path " << dir << "/nginx_proxy;\n"
      << "  fastcgi_temp_path " << dir << "/nginx_fcgi;\n  uwsgi_temp_path " << dir << "/nginx_uwsgi;\n"
      << "  scgi_temp_path " << dir << "/nginx_scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n    root " << root << ";\n";
  if (tls) out << "    ssl_certificate " << dir << "/cert.pem;\n    ssl_certificate_key " << dir << "/key.pem;\n";
  out << "  }\n}\n";
  out.close();
  return server.Start({"/usr/sbin/nginx", "-p", dir, "-e", dir + "/nginx_error.log", "-c", conf}, port);
}
