// Helpers of the server-connection tests: a kernel instance of the test's
// own, a recorder of reported states with their tick counts, the feedhub
// log captured into a file of a scratch folder, and a TCP listener on any
// address of 127.0.0.0/8 whose accepted sockets the test handles.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/tests/raw_peer.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/net/dm_client_internal.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/clock.h"

namespace client_test {

struct Report {
  int status;
  uint32_t tick;
};

class StatusRecorder {
 public:
  static void Take(int status, void* self) {
    auto* recorder = static_cast<StatusRecorder*>(self);
    std::lock_guard<std::mutex> lock(recorder->mutex_);
    recorder->reports_.push_back({status, win::GetTickCount()});
  }
  std::vector<Report> Reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  std::vector<int> Statuses() const {
    std::vector<int> out;
    for (const Report& r : Reports()) out.push_back(r.status);
    return out;
  }
  int Count(int status) const {
    int n = 0;
    for (const Report& r : Reports()) n += r.status == status;
    return n;
  }
  bool WaitCount(int status, int count, int seconds = 30) const {
    return net_test::WaitUntil([&] { return Count(status) >= count; }, seconds);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

// A listener bound to one address of 127.0.0.0/8 (or every address).
class Listener {
 public:
  explicit Listener(const char* address = "0.0.0.0") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, address, &at.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(fd_, 16);
    socklen_t len = sizeof at;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  uint16_t port() const { return static_cast<uint16_t>(port_); }
  net_test::RawSocket Accept(int ms = 20000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return net_test::RawSocket();
    return net_test::RawSocket(accept(fd_, nullptr, nullptr));
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The address an accepted socket was reached at.
inline std::string LocalAddressOf(int fd) {
  sockaddr_in at{};
  socklen_t len = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &at.sin_addr, text, sizeof text);
  return text;
}

// The file the feedhub log goes to. The logger keeps the file appender the
// first test attached for the rest of the process, so the file is one per
// process (removed at exit) and each test reads what was written after its
// start.
inline const std::string& ProcessLogFile() {
  static const qor_test::ScratchFolder folder("feedhub_log");
  static const std::string file = folder.Path("feedhub.log");
  return file;
}

// Each test: a module folder whose "datamodule.xml" writes the feedhub log
// to the process's log file, and a kernel instance.
class ClientTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    mkdir((dir_ + "/cfg").c_str(), 0700);
    mkdir((dir_ + "/cfg/log").c_str(), 0700);
    Write("cfg/log/datamodule.xml",
          "<?xml version=\"1.0\"?>\n<log><load>FeedHub</load><category name=\"FeedHub\">"
          "<appender>all</appender></category><appender name=\"all\" type=\"file\" path=\"" +
              ProcessLogFile() + "\"/></log>\n");
    struct stat st;
    log_start_ = stat(ProcessLogFile().c_str(), &st) == 0 ? st.st_size : 0;
    feedhub::AttachModuleLog(nullptr);
    kernel_ = qor_base::DMInitKernel(nullptr, 0);
    ASSERT_NE(kernel_, nullptr);
  }
  void TearDown() override {
    OnKernel([&] { client_.reset(); });
    qor_base::DMUninitKernel(kernel_);
    unsetenv("QOR_MODULE_DIR");
    unsetenv("QOR_TLS_CA_FILE");
  }

  // A CA of the test's own, trusted through QOR_TLS_CA_FILE, and cert.pem
  // with cert.key, which it signed for "elsewhere.test" and 127.0.0.2 only.
  bool MakeCertificate() const {
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    if (Shell("openssl req -x509" + ec +
              "-keyout ca.key -out ca.pem -days 2 -subj '/CN=feedhub test ca' "
              "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign") != 0)
      return false;
    Write("cert.ext",
          "subjectAltName=DNS:elsewhere.test,IP:127.0.0.2\nbasicConstraints=CA:FALSE\n"
          "extendedKeyUsage=serverAuth\n");
    if (Shell("openssl req" + ec +
              "-keyout cert.key -out cert.csr -subj /CN=elsewhere && openssl x509 -req -in cert.csr "
              "-CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out cert.pem -extfile cert.ext") != 0)
      return false;
    setenv("QOR_TLS_CA_FILE", (dir_ + "/ca.pem").c_str(), 1);
    return true;
  }

  // Runs fn on the kernel's command thread and waits for it.
  void OnKernel(const std::function<void()>& fn) {
    net_test::FnCmd cmd([&] {
      fn();
      return 0;
    });
    qor_base::DMSyncCommand(kernel_, &cmd);
  }
  void Adopt(feedhub::CDMClient* client, const std::string& host, uint16_t port) {
    client_.reset(client);
    client_->SetServer(host, port);
    client_->SetStatusCallback(&StatusRecorder::Take, &recorder_);
  }
  bool Start() {
    bool ok = false;
    OnKernel([&] { ok = client_->Start(); });
    return ok;
  }

  // The log's lines since the test began.
  std::string LogText() const {
    std::ifstream in(ProcessLogFile(), std::ios::binary);
    in.seekg(log_start_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  int LogCount(const std::string& text) const {
    const std::string all = LogText();
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
  }

  std::streamoff log_start_ = 0;
  void* kernel_ = nullptr;
  std::unique_ptr<feedhub::CDMClient> client_;
  StatusRecorder recorder_;
};

}  // namespace client_test
