// A connection to the quote server that keeps itself alive: it resolves the
// host through the network kernel, connects, turns on TCP keep-alive, and
// after a failed attempt, a lost link or a read error reconnects by itself
// with fixed waits, reporting every change of its state to its owner.
// CDMClient holds that logic once; the transports (comm_client_internal.h,
// ws_client_internal.h, spdy_client_internal.h) supply Connect and Close and
// feed their events into OnSocketStatus.
//
// Threads: everything here runs on the kernel's command thread (the
// delivery thread of the kernel instance given at construction): Start and
// Stop are called there, and every timer, resolution and socket callback
// arrives there. Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/net/dm_socket.h"

namespace qor_base {
struct dm_addrinfo;
}

namespace feedhub {

// The states of a connection; all but kStateIdle and kStateFirstAttempt are
// reported to the status callback right after they are set.
enum ConnectState : int32_t {
  kStateIdle = 0,
  kStateStarting = 1,
  kStateResolving = 2,     // resolving or connecting begun
  kStateStartFailed = 3,   // then idle
  kStateFirstAttempt = 4,  // waiting for the resolution or the first connect
  kStateReconnecting = 5,
  kStateConnected = 6,  // followed at once by kStateReady
  kStateFailed = 7,     // an attempt failed, or the link was closed
  kStateReadError = 8,
  kStateReady = 9,
};

// Waits, in milliseconds.
constexpr int32_t kLoopbackWait = 1000;  // connect wait for "127.0.0.1"
constexpr int32_t kRemoteWait = 3000;    // connect wait for any other host
constexpr int32_t kResolveWait = 5000;   // first wait while the name resolves
constexpr int32_t kShortLived = 3000;    // a link that lived less is retried after the delay
constexpr int32_t kReconnectDelay = 3000;
constexpr int32_t kPatientAfter = 10;  // reconnect attempts before the loopback wait grows
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 2;

using ConnectStatusCallback = void (*)(int status, void* user);

class CDMClient {
 public:
  explicit CDMClient(void* kernel);
  virtual ~CDMClient();
  CDMClient(const CDMClient&) = delete;
  CDMClient& operator=(const CDMClient&) = delete;

  // Begins the first connection; false when the state is not idle or the
  // start fails (reported 3).
  virtual bool Start();
  // Ends the pending resolution, the timers and the connection; idle, with
  // nothing reported. true.
  virtual bool Stop();
  // One connection attempt to the next address of the list.
  virtual bool Connect() { return false; }
  // Closes the current connection.
  virtual bool Close() { return false; }

  void SetServer(const std::string& host, uint16_t port) {
    host_ = host;
    port_ = port;
  }
  void SetStatusCallback(ConnectStatusCallback callback, void* user) {
    status_callback_ = callback;
    status_user_ = user;
  }
  void set_need_ssl(bool need_ssl) { need_ssl_ = need_ssl; }

  // What the transport reports: connected, closed, or a read error.
  void OnSocketStatus(SOCKET_STATUS status, int32_t socket);

  // Stops reading the link while `hold` (the kernel's TCP window then holds
  // the server back), this one and each one made after it, until let go.
  void HoldReading(bool hold);
  bool reading_held() const { return held_; }

  int32_t state() const { return state_; }
  int32_t socket() const { return socket_; }
  int32_t wait_period() const { return wait_period_; }
  int32_t attempts() const { return attempts_; }
  const std::string& local_address() const { return local_address_; }
  uint16_t local_port() const { return local_port_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  void* kernel() const { return kernel_; }

 protected:
  // The address of the next attempt: the list in turn, empty for none.
  std::string PickAddress();
  // The descriptor behind the current socket for socket options and the
  // local address; -1 when there is none.
  virtual int Descriptor() const;
  // Stops or lets go of reading the current link, down to its transport.
  virtual void HoldTransport(bool) {}
  bool IsLoopbackHost() const { return host_ == "127.0.0.1"; }

  void* kernel_;
  int32_t socket_ = -1;
  bool need_ssl_ = false;

 private:
  static void OnTimer(int timer, void* user);
  static void OnDnsResult(int request, qor_base::dm_addrinfo* list, const char* error, void* user);
  void HandleTimer(int timer);
  void HandleDnsResult(int request, qor_base::dm_addrinfo* list, const char* error);

  void Report(int32_t state);
  bool Resolve();
  void Reconnect();
  void CloseAndForget();
  void StartTimer(int32_t* timer, int32_t period);
  void DestroyTimer(int32_t* timer);
  void CancelResolution();
  void ReadLocalEnd();
  void TurnOnKeepAlive();
  int32_t ConnectWait() const { return IsLoopbackHost() ? kLoopbackWait : kRemoteWait; }

  int32_t state_ = kStateIdle;
  int32_t wait_timer_ = 0;
  int32_t wait_period_ = kRemoteWait;
  int32_t attempts_ = 0;
  uint32_t connected_at_ = 0;
  uint32_t dropped_at_ = 0;
  int32_t delay_timer_ = 0;
  int32_t delay_period_ = kReconnectDelay;
  std::string local_address_;
  uint16_t local_port_ = 0;
  std::vector<std::string> addresses_;
  uint32_t next_address_ = 0;
  int32_t resolution_ = -1;
  std::string host_;
  uint16_t port_ = 0;
  ConnectStatusCallback status_callback_ = nullptr;
  void* status_user_ = nullptr;
  bool held_ = false;
};

}  // namespace feedhub
