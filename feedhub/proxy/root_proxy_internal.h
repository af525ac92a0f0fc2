// The root proxy: the top of the proxy tree and the only proxy that talks
// to a quote server. It owns the protocol client of the configured
// transport, logs in on every new link, sends the requests that reach it
// (keeping them while it is not logged in, sending the unfinished ones again
// after a reconnect), times out requests whose first answer does not come,
// and feeds every answer from the server into the service chain. Callers
// on its root callback list hear when it goes up (3) or down (-2). While
// the answers waiting for their callbacks are over their bound, it stops
// reading its link.
//
// Kernel command thread only: API calls arrive by DMSyncCommand, timers,
// statuses and packets by the kernel's delivery. No lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "feedhub/net/proxy_client_internal.h"
#include "feedhub/proxy/feedhub_proxy_internal.h"

namespace feedhub {

struct RootProxySession : CacheSession {
  int32_t remaining_seconds = -1;  // before the request times out; -1 unwatched
};
using RootSessionPtr = std::shared_ptr<RootProxySession>;

class RootProxy : public FeedHub, public ProxyClientOwner {
 public:
  enum State : int32_t {
    kNew = 0,
    kStarting = 1,
    kDown = 2,
    kConnected = 3,
    kReconnected = 4,
    kLoggedIn = 5,
    kReconnecting = 6,
  };
  static constexpr int32_t kDefaultTimeoutSeconds = 60;
  static constexpr uint32_t kSyncWaitMs = 30000;

  explicit RootProxy(void* kernel);
  ~RootProxy() override;

  SessionPtr CreateSession() override;
  bool SetConfigValue(const std::string& key, const std::string& value) override;

  // Once: parses the configuration, picks the transport, starts the
  // connection (waiting for the login with "sync_connect"), makes the
  // check timer and opens the network trace log. false when the start
  // fails; the state is then 2. A synchronous start fails when the link
  // cannot be made, when the login timer expires before an accepted reply,
  // or when 30 s pass without any kernel event.
  bool Start();
  void Close() override;

  void AddRootCallback(DSResponseCallback callback, void* user) {
    callbacks_.emplace_back(callback, user);
  }
  // Posts a notice of the type to every root callback; false once closed.
  bool NotifyRootState(int32_t type);

  void OnConnectStatus(int status) override;
  bool OnLoginReply(const int32_t reply[2]) override;
  void OnResponsePacket(const AnswerPacket& packet) override;
  void OnExceptionPacket(const AnswerPacket& packet) override;

  bool onCSSessionStart(const SessionPtr& session) override;
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override;
  bool onCSSessionEnd(const SessionPtr& session) override;
  bool onCSCancelRequest(const SessionPtr& session, const RequestPtr& request) override;

  int32_t state() const { return state_; }
  bool sync_connect() const { return sync_connect_; }
  CProxyClient* client() const { return client_.get(); }
  size_t kept_count() const { return kept_.size(); }
  size_t sent_count() const { return sent_.size(); }
  size_t watched_count() const { return watched_.size(); }
  // The seconds left to each watched session, by session id.
  std::map<int32_t, int32_t> WatchedSeconds() const;

 private:
  using SessionMap = std::map<int32_t, RootSessionPtr>;
  // The sent requests' sessions as the services take them, so that handing
  // one an answer counts no reference (and locks no count) per answer.
  using SentMap = std::map<int32_t, SessionPtr>;

  static void OnTimerCallback(int timer, void* self);
  void OnTimer(int timer);
  void CheckTimeouts();
  void OnLoginTimeout();
  bool SendLogin();
  bool SendRequest(const SessionPtr& session);
  void SendUnsentRequests();
  void ResendRequests();
  bool SendCancel(const SessionPtr& session);
  void SetCheckTimer(bool on);
  void DestroyTimer(int32_t* timer);
  void Deliver(const AnswerPacket& packet, bool exception);
  bool Watched(const RootProxySession& session) const;
  // The callback backlog's hold (callback_backlog_internal.h): the link is
  // not read while it holds and the root is logged in; a login is always
  // read.
  static void OnBacklog(bool hold, void* self);
  void ApplyHold();
  void StopWatchingBacklog();

  void* kernel_;
  int32_t state_ = kNew;
  std::vector<std::pair<DSResponseCallback, void*>> callbacks_;
  std::unique_ptr<CProxyClient> client_;
  int32_t check_period_ = 1;
  int32_t check_timer_ = 0;
  int32_t login_timer_ = 0;
  bool check_timer_active_ = false;
  std::string server_address_;
  uint16_t server_port_ = 0;
  bool sync_connect_ = false;
  bool sync_waiting_ = false;  // inside Start's synchronous wait
  std::string protocol_;
  bool need_ssl_ = false;
  SentMap sent_;
  SessionMap watched_;
  SessionMap kept_;
  int32_t backlog_token_ = 0;
  bool backlog_held_ = false;
};

// The file name of the running executable, for the login: the full path
// could carry the user's name.
std::string LoginClientName();

}  // namespace feedhub
