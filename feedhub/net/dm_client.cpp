/*
 * Runs a connection as a state machine driven by kernel callbacks: resolving the host, attempting
 * to connect, being ready, and reconnecting after a loss. Start sets it going; DNS answers, socket
 * statuses and timers then move it on. wait_timer_ bounds a resolution or attempt under way, while
 * delay_timer_ postpones the reconnect after a short-lived connection. Report stores a state and
 * tells the listener, whereas a plain assignment to state_ is a change the listener does not hear
 * of.
 */
#include "feedhub/net/dm_client_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/net/dm_dns.h"
#include "base/net/dm_timer.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "platform/win/clock.h"

namespace feedhub {

CDMClient::CDMClient(void* kernel) : kernel_(kernel) {}

CDMClient::~CDMClient() = default;

std::string CDMClient::PickAddress() {
  if (addresses_.empty()) return std::string();
  // Takes the addresses in turn: with three, attempts use 0, 1, 2, then 0 again. Resolve rebuilds
  // the list without resetting the counter, and the modulo keeps the index in range for a shorter
  // list.
  const std::string& address = addresses_[next_address_ % addresses_.size()];
  ++next_address_;
  return address;
}

int CDMClient::Descriptor() const {
  return socket_ == -1 ? -1 : qor_base::DMSocketDescriptor(kernel_, static_cast<unsigned int>(socket_));
}

void CDMClient::Report(int32_t state) {
  // Stored before the call, so a callback that asks for the state sees the new one.
  state_ = state;
  if (status_callback_) status_callback_(state, status_user_);
}

bool CDMClient::Start() {
  if (state_ != kStateIdle) return false;
  Report(kStateStarting);
  Report(kStateResolving);
  if (Resolve()) {
    state_ = kStateFirstAttempt;
    // A numeric host is already connecting at this point and gets ConnectWait(); a name has only
    // sent its request, so resolution_ is at least 1 and the wait is kResolveWait.
    wait_period_ = resolution_ >= 1 ? kResolveWait : ConnectWait();
    StartTimer(&wait_timer_, wait_period_);
    return true;
  }
  Report(kStateStartFailed);
  state_ = kStateIdle;
  return false;
}

bool CDMClient::Resolve() {
  addresses_.clear();
  if (inet_addr(host_.c_str()) != INADDR_NONE || host_ == "255.255.255.255") {
    addresses_.push_back(host_);
    return Connect();
  }
  resolution_ =
      qor_base::DMDnsAddrinfoRequest(kernel_, host_.c_str(), nullptr, &CDMClient::OnDnsResult, this);
  QOR_FEEDHUB_LOG(kLogInfo, "%d request dns addr %s", resolution_, host_.c_str());
  // The kernel hands out ids from 1; 0 is a request that could not start.
  if (resolution_ >= 1) return true;
  resolution_ = -1;
  return false;
}

void CDMClient::OnDnsResult(int request, qor_base::dm_addrinfo* list, const char* error, void* user) {
  static_cast<CDMClient*>(user)->HandleDnsResult(request, list, error);
}

void CDMClient::HandleDnsResult(int request, qor_base::dm_addrinfo* list, const char* error) {
  qor_base::DMDnsAddrinfoCancel(kernel_, request);
  // Only the pending request's answer counts. CancelResolution sets resolution_ to -1, so a late
  // answer to a request that timed out ends here.
  if (request != resolution_) {
    QOR_FEEDHUB_LOG(kLogWarning, "%d dns request have been canceled", request);
    return;
  }
  resolution_ = -1;
  // This timer bounded the resolution; the connect attempt below gets one of its own. The failure
  // paths arm none and leave kStateIdle, from which Start is accepted again.
  DestroyTimer(&wait_timer_);
  if (error || !list) {
    QOR_FEEDHUB_LOG(kLogError, "%d dns request callback with error: %s", request, error ? error : "NULL");
    Report(kStateFailed);
    state_ = kStateIdle;
    return;
  }
  size_t appended = 0;
  for (qor_base::dm_addrinfo* entry = list; entry; entry = entry->next) {
    addresses_.emplace_back(entry->addr);
    ++appended;
  }
  if (appended == 0) {
    QOR_FEEDHUB_LOG(kLogError, "%d dns request callback with empty ip list", request);
    Report(kStateFailed);
    state_ = kStateIdle;
    return;
  }
  QOR_FEEDHUB_LOG(kLogInfo, "%d dns request callback with %d ips, first is %s", request,
                  static_cast<int>(appended), list->addr);
  if (!Connect()) {
    Report(kStateFailed);
    state_ = kStateIdle;
    return;
  }
  wait_period_ = ConnectWait();
  StartTimer(&wait_timer_, wait_period_);
}

void CDMClient::StartTimer(int32_t* timer, int32_t period) {
  *timer =
      qor_base::DMCreateTimer(kernel_, &CDMClient::OnTimer, this, static_cast<unsigned long>(period), 1);
  // An id of 0 stands for no timer, and DestroyTimer skips it. The previous id is overwritten, so
  // a timer must be destroyed before it is started again.
  if (*timer == 0) QOR_FEEDHUB_LOG(kLogError, "fail to create wait timer");
}

void CDMClient::DestroyTimer(int32_t* timer) {
  if (*timer == 0) return;
  qor_base::DMDestroyTimer(kernel_, *timer);
  *timer = 0;
}

void CDMClient::CancelResolution() {
  if (resolution_ < 1) return;
  qor_base::DMDnsAddrinfoCancel(kernel_, resolution_);
  resolution_ = -1;
}

void CDMClient::OnTimer(int timer, void* user) { static_cast<CDMClient*>(user)->HandleTimer(timer); }

void CDMClient::HandleTimer(int timer) {
  if (timer == 0) return;
  // An id that matches neither timer, such as one destroyed in the meantime, is ignored.
  if (timer == wait_timer_) {
    DestroyTimer(&wait_timer_);
    // A pending request means that the resolution ran out of time, not a connect: it is cancelled,
    // the failure reported and the host resolved again with the same wait.
    if (resolution_ >= 1) {
      QOR_FEEDHUB_LOG(kLogInfo, "域名解析超时%d秒", wait_period_ / 1000);
      CancelResolution();
      Report(kStateFailed);
      state_ = kStateIdle;
      Resolve();
      StartTimer(&wait_timer_, wait_period_);
      return;
    }
    // If the socket closed during the attempt, the failure is already reported and the state is
    // kStateFailed; the timer then goes straight to the next attempt instead of reporting twice.
    if (state_ != kStateFailed) {
      QOR_FEEDHUB_LOG(kLogInfo, "连接超时%d秒", wait_period_ / 1000);
      Close();
      Report(kStateFailed);
      state_ = kStateIdle;
    }
    Reconnect();
  } else if (timer == delay_timer_) {
    DestroyTimer(&delay_timer_);
    Reconnect();
  }
}

void CDMClient::Reconnect() {
  if (Close()) {
    socket_ = -1;
    local_address_.clear();
    local_port_ = 0;
  }
  Connect();  // a failed attempt ends at the wait timer
  Report(kStateReconnecting);
  ++attempts_;
  // attempts_ counts the tries since the last connection. Up to kPatientAfter the period stays as
  // it was, beyond that it is kRemoteWait; SOCKET_CONNECTED resets both.
  if (attempts_ > kPatientAfter) wait_period_ = kRemoteWait;
  StartTimer(&wait_timer_, wait_period_);
}

void CDMClient::CloseAndForget() {
  // The socket and local end are forgotten whatever Close returns, unlike in Reconnect and Stop.
  Close();
  socket_ = -1;
  local_address_.clear();
  local_port_ = 0;
}

void CDMClient::ReadLocalEnd() {
  // Cleared first, so that an early return leaves no address or port of the previous connection
  // behind.
  local_address_.clear();
  local_port_ = 0;
  const int fd = Descriptor();
  if (fd < 0) return;
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
    return;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text))) local_address_ = text;
  // The port arrives in network byte order: the bytes 1F 90 become 8080.
  local_port_ = ntohs(local.sin_port);
}

void CDMClient::TurnOnKeepAlive() {
  const int fd = Descriptor();
  const int on = 1;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) {
    // Without a descriptor setsockopt is not called and errno would be left from something else,
    // so EBADF is logged instead. The connection goes on without keep-alive.
    QOR_FEEDHUB_LOG(kLogWarning, "setsockopt SO_KEEPALIVE failed: %d/n", fd < 0 ? EBADF : errno);
    return;
  }
  const int idle = kKeepAliveIdleSeconds;
  const int interval = kKeepAliveIntervalSeconds;
  if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0)
    QOR_FEEDHUB_LOG(kLogWarning, "WSAIoctl SIO_KEEPALIVE_VALS failed: %d/n", errno);
}

void CDMClient::HoldReading(bool hold) {
  if (held_ == hold) return;
  held_ = hold;
  // Before the connection is ready the wish is only remembered; SOCKET_CONNECTED applies it to the
  // new socket, so a hold also survives reconnects.
  if (state_ == kStateReady) HoldTransport(hold);
}

void CDMClient::OnSocketStatus(SOCKET_STATUS status, int32_t socket) {
  switch (status) {
    case SOCKET_CONNECTED:
      // A wait timer left running would fire on the live connection, close it and start over.
      DestroyTimer(&wait_timer_);
      DestroyTimer(&delay_timer_);
      socket_ = socket;
      if (held_) HoldTransport(true);
      ReadLocalEnd();
      if (!IsLoopbackHost()) TurnOnKeepAlive();
      Report(kStateConnected);
      Report(kStateReady);
      connected_at_ = win::GetTickCount();
      attempts_ = 0;
      wait_period_ = ConnectWait();
      return;
    case SOCKET_CLOSED:
      if (state_ == kStateFirstAttempt || state_ == kStateReconnecting) {
        CloseAndForget();
        Report(kStateFailed);  // the running wait timer brings the next attempt
      } else if (state_ == kStateReady) {
        dropped_at_ = win::GetTickCount();
        CloseAndForget();
        Report(kStateFailed);
        // A connection that lasted less than kShortLived waits delay_period_ before the next try,
        // so a server that accepts and drops at once is not called in a tight loop. A longer one
        // is retried immediately.
        if (dropped_at_ - connected_at_ < static_cast<uint32_t>(kShortLived))
          StartTimer(&delay_timer_, delay_period_);
        else
          Reconnect();
      }
      return;
    case SOCKET_READ_ERROR:
      dropped_at_ = win::GetTickCount();
      // Unlike SOCKET_CLOSED, this case does not look at the state, so either timer may still be
      // running; both end before one is armed again.
      DestroyTimer(&delay_timer_);
      DestroyTimer(&wait_timer_);
      CloseAndForget();
      Report(kStateReadError);
      state_ = kStateIdle;
      if (dropped_at_ - connected_at_ < static_cast<uint32_t>(kShortLived))
        StartTimer(&delay_timer_, delay_period_);
      else
        Reconnect();
      return;
    default: return;
  }
}

bool CDMClient::Stop() {
  // The request and both timers go first, so that none of them starts a new attempt after the
  // close. The listener is not told, and kStateIdle lets Start run again.
  CancelResolution();
  DestroyTimer(&delay_timer_);
  DestroyTimer(&wait_timer_);
  if (Close()) {
    socket_ = -1;
    local_address_.clear();
    local_port_ = 0;
  }
  state_ = kStateIdle;
  return true;
}

}  // namespace feedhub
