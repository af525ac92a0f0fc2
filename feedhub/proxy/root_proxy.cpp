/*
 * Drives the server link as a state machine in state_. Start reads the configuration, builds the
 * protocol client and starts its connection; a ready status sends the login, and an accepted reply
 * moves the state to logged in and releases the waiting requests. A reconnect passes through
 * kReconnecting and kReconnected instead, which makes the unfinished requests go out again. Two
 * timers run beside this, one for unanswered logins and one for requests without a first answer.
 * Close ends the backlog watch, the timers and the client before it takes the tree node down.
 */
#include <algorithm>
#include <cctype>

#include "base/net/dm_kernel.h"
#include "base/net/dm_timer.h"
#include "feedhub/callback/callback_backlog_internal.h"
#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/net/net_trace_log_internal.h"
#include "feedhub/proxy/root_proxy_internal.h"
#include "feedhub/response/exception_table_internal.h"
#include "platform/win/module.h"

namespace feedhub {

namespace {
constexpr uint32_t kLoopbackLoginWaitMs = 3000;
constexpr uint32_t kRemoteLoginWaitMs = 10000;
constexpr char kLogCategory[] = "FeedHub";

int32_t RequestIdOf(const SessionPtr& session) {
  return session && session->request ? session->request->id : 0;
}
}  // namespace

// Cuts after the last slash or backslash, so "C:\app\x.exe" gives "x.exe"; a path without either
// is returned whole.
std::string LoginClientName() {
  const std::string path = qor_platform::GetExecutablePath();
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

RootProxy::RootProxy(void* kernel) : FeedHub(nullptr), kernel_(kernel) {}

RootProxy::~RootProxy() {
  // The backlog watch, the timers and the client were all given a plain pointer to this object, so
  // they end before its members are cleared.
  StopWatchingBacklog();
  DestroyTimer(&check_timer_);
  DestroyTimer(&login_timer_);
  if (client_) client_->connection()->Stop();
  client_.reset();
  sent_.clear();
  watched_.clear();
  kept_.clear();
}

// The request handlers cast a session back to RootProxySession; onCSRequest refuses one of another
// type, so this override must keep making that type.
SessionPtr RootProxy::CreateSession() { return std::make_shared<RootProxySession>(); }

// Takes the root's own keys and leaves the others to the base class, whose false marks a key
// unknown to both.
bool RootProxy::SetConfigValue(const std::string& key, const std::string& value) {
  if (key == "server_address") {
    server_address_ = value;
  } else if (key == "server_port") {
    server_port_ = static_cast<uint16_t>(TextToInt32(value));
  } else if (key == "sync_connect") {
    sync_connect_ = TextToInt32(value) != 0;
  } else if (key == "comm_protocol") {
    protocol_ = value;
  } else if (key == "need_ssl") {
    need_ssl_ = TextToInt32(value) != 0;
  } else if (key == "app_name" || key == "app_developer" || key == "app_ver" || key == "app_build" ||
             key == "user_name" || key == "user_password") {
    // Known, and used by nothing here: not kept, so no secret stays.
  } else {
    return FeedHub::SetConfigValue(key, value);
  }
  return true;
}

bool RootProxy::Start() {
  if (state_ != kNew) return true;
  // Leaving kNew at once means that a later call builds no second client.
  state_ = kStarting;
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：正在启动...");
  ParseConfig();
  // The match is made on a lowered copy, so "WS" and "ws" pick the same client, while the error
  // log shows the text as configured.
  std::string protocol = protocol_;
  std::transform(protocol.begin(), protocol.end(), protocol.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (protocol.empty() || protocol == "user") {
    client_ = std::make_unique<CCommProxyClient>(kernel_, this);
  } else if (protocol == "spdy") {
    client_ = std::make_unique<CSpdyProxyClient>(kernel_, this);
  } else if (protocol == "ws") {
    client_ = std::make_unique<CWSProxyClient>(kernel_, this);
  } else {
    QOR_FEEDHUB_LOG(kLogError, "unknown communication protocol %s", protocol_.c_str());
    state_ = kDown;
    return false;
  }
  client_->SetServer(server_address_, server_port_, need_ssl_);
  backlog_token_ = CallbackBacklog::Instance().Watch(kernel_, &RootProxy::OnBacklog, this);
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：服务器地址[%s:%d]", server_address_.c_str(), server_port_);
  if (!client_->connection()->Start()) {
    client_->connection()->Stop();
    client_.reset();
    QOR_FEEDHUB_LOG(kLogError, "fail to start client");
    state_ = kDown;
    return false;
  }
  if (sync_connect_) {
    // The wait pumps the kernel itself, because the statuses, the login reply and the login timer
    // arrive through it and change state_, which the loop tests. A null kernel, or a result of 0
    // or less from one wait, counts as down.
    sync_waiting_ = true;
    while (state_ != kDown && state_ != kLoggedIn) {
      if (!kernel_ || qor_base::DMKernelLoopOnce(kernel_, kSyncWaitMs) <= 0) state_ = kDown;
    }
    sync_waiting_ = false;
    if (state_ == kDown) return false;
  }
  // The period is in seconds, so 1 becomes 1000 ms. The timer starts idle, and SetCheckTimer turns
  // it on when a session is watched.
  check_timer_ = qor_base::DMCreateTimer(kernel_, &RootProxy::OnTimerCallback, this,
                                         static_cast<unsigned long>(check_period_) * 1000, 0);
  check_timer_active_ = false;
  NetTraceLog::GetInstance()->Open(kLogCategory);
  return true;
}

void RootProxy::OnBacklog(bool hold, void* self) {
  auto* root = static_cast<RootProxy*>(self);
  root->backlog_held_ = hold;
  root->ApplyHold();
}

// backlog_held_ remembers the hold apart from the state, so a change into or out of kLoggedIn must
// be followed by this call. A hold that begins during a login thus takes effect once the login is
// accepted.
void RootProxy::ApplyHold() {
  if (client_) client_->connection()->HoldReading(backlog_held_ && state_ == kLoggedIn);
}

void RootProxy::StopWatchingBacklog() {
  if (backlog_token_) CallbackBacklog::Instance().Unwatch(backlog_token_);
  backlog_token_ = 0;
}

void RootProxy::Close() {
  StopWatchingBacklog();
  DestroyTimer(&check_timer_);
  DestroyTimer(&login_timer_);
  check_timer_active_ = false;
  if (client_) {
    client_->connection()->Stop();
    client_.reset();
  }
  // The self reference is dropped in here, so the object may be gone afterwards; the two calls
  // below touch no member.
  FeedHub::Close();
  DeferredEventQueue::GetInstance().Drain();
  NetTraceLog::GetInstance()->Close();
}

bool RootProxy::NotifyRootState(int32_t type) {
  if (closed()) return false;
  // Each callback gets a command of its own, with request id 0 and the proxy id in the response,
  // since the notice belongs to no request.
  for (const auto& entry : callbacks_) {
    auto* cmd = new CallbackCmd(0, proxy_id());
    cmd->callback = entry.first;
    cmd->user = entry.second;
    cmd->response->type = type;
    cmd->response->id = proxy_id();
    PostCallback(cmd, this);
  }
  return true;
}

// Turns link statuses into states. In the down and reconnecting cases state_ is set before
// ApplyHold, which reads it and lets the link be read again.
void RootProxy::OnConnectStatus(int status) {
  switch (status) {
    case kStateReconnecting:
      if (state_ == kDown) QOR_FEEDHUB_LOG(kLogInfo, "根代理：正在重启...");
      state_ = kReconnecting;
      ApplyHold();
      NotifyRootState(-2);
      return;
    case kStateFailed:
      if (state_ == kStarting) {
        QOR_FEEDHUB_LOG(kLogInfo, "根代理：连接服务器失败");
      } else if (state_ == kConnected || state_ == kReconnected || state_ == kLoggedIn) {
        QOR_FEEDHUB_LOG(kLogInfo, "根代理：网络异常，服务器可能关闭。");
      } else if (state_ == kReconnecting) {
        QOR_FEEDHUB_LOG(kLogInfo, "根代理：重连服务器失败");
      }
      state_ = kDown;
      ApplyHold();
      NotifyRootState(-2);
      return;
    case kStateReadError:
      QOR_FEEDHUB_LOG(kLogInfo, "根代理：发生错误，断开当前连接。");
      state_ = kDown;
      ApplyHold();
      NotifyRootState(-2);
      return;
    case kStateReady:
      // The two connected states remember whether this is the first link, and OnLoginReply chooses
      // by them between sending the kept requests and sending the unfinished ones again as well.
      if (state_ == kStarting) {
        QOR_FEEDHUB_LOG(kLogInfo, "根代理：连接服务器成功");
        state_ = kConnected;
      } else if (state_ == kReconnecting) {
        QOR_FEEDHUB_LOG(kLogInfo, "根代理：重连服务器成功");
        state_ = kReconnected;
      }
      SendLogin();
      return;
    default: return;
  }
}

bool RootProxy::SendLogin() {
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：发送登录请求");
  const bool sent = client_ && client_->Login(LoginClientName(), RequestIdWord());
  // With sync connect too: a login that is never answered must end.
  DestroyTimer(&login_timer_);
  login_timer_ = qor_base::DMCreateTimer(
      kernel_, &RootProxy::OnTimerCallback, this,
      server_address_ == "127.0.0.1" ? kLoopbackLoginWaitMs : kRemoteLoginWaitMs, 1);
  return sent;
}

bool RootProxy::OnLoginReply(const int32_t reply[2]) {
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：收到登录响应");
  // A first word of 1 accepts the login and other non-zero values return false. Zero changes
  // neither the state nor the login timer; it just drains the queue.
  if (reply[0] != 0) {
    if (reply[0] != 1) return false;
    if (state_ == kConnected) {
      MergeRequestIdWord(static_cast<uint32_t>(reply[1]));
      QOR_FEEDHUB_LOG(kLogInfo, "根代理：启动成功");
      state_ = kLoggedIn;
      SendUnsentRequests();
    } else if (state_ == kReconnected) {
      MergeRequestIdWord(static_cast<uint32_t>(reply[1]));
      QOR_FEEDHUB_LOG(kLogInfo, "根代理：重启成功");
      state_ = kLoggedIn;
      ResendRequests();
    } else {
      QOR_FEEDHUB_LOG(kLogInfo, "根代理：无效的登录响应");
      return false;
    }
    // The login is answered, so its timer must go, or OnLoginTimeout would stop a working link.
    DestroyTimer(&login_timer_);
    ApplyHold();
    NotifyRootState(3);
  }
  DeferredEventQueue::GetInstance().Drain();
  return true;
}

void RootProxy::OnTimerCallback(int timer, void* self) { static_cast<RootProxy*>(self)->OnTimer(timer); }

void RootProxy::OnTimer(int timer) {
  // Zero stands for "no timer" in both fields, so a zero id would match a timer that does not
  // exist.
  if (timer == 0) return;
  if (timer == check_timer_) {
    CheckTimeouts();
  } else if (timer == login_timer_) {
    OnLoginTimeout();
  }
}

void RootProxy::CheckTimeouts() {
  for (auto it = watched_.begin(); it != watched_.end();) {
    RootSessionPtr session = it->second;
    // Only the first answer is timed: once one has come, or the session has ended, the entry
    // leaves the watch.
    if (!session || session->ended || session->response_count != 0) {
      it = watched_.erase(it);
      continue;
    }
    // The iterator moves on before the exception is delivered, because a session that ends erases
    // its entry in onCSSessionEnd, which would invalidate an iterator still on it.
    ++it;
    // Each tick takes one period off: 60 seconds reach 0 on the 60th tick, and the request is then
    // cancelled and answered with type -3.
    session->remaining_seconds -= check_period_;
    if (session->remaining_seconds > 0) continue;
    QOR_FEEDHUB_LOG(kLogInfo, "%d 请求超时.", RequestIdOf(session));
    SendCancel(session);
    auto response = std::make_shared<DSResponse>();
    response->type = -3;
    const Request& request = *session->request;
    AppendException(&response->data, request.service.c_str(), request.text.c_str(), "请求超时");
    DeliverException(session, response);
  }
  if (watched_.empty()) SetCheckTimer(false);
  DeferredEventQueue::GetInstance().Drain();
}

void RootProxy::OnLoginTimeout() {
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：登录请求超时");
  DestroyTimer(&login_timer_);
  if (!client_) return;
  client_->connection()->Stop();
  // The login timer ticks every few seconds, so the synchronous wait would
  // never see its quiet 30 s: an unanswered login fails the start instead.
  if (sync_waiting_) {
    state_ = kDown;
    return;
  }
  // Set before the restart so that the next ready status leads to kReconnected, and the login
  // after it sends the unfinished requests again.
  state_ = kReconnecting;
  if (!client_->connection()->Start()) client_->connection()->Stop();
}

void RootProxy::SetCheckTimer(bool on) {
  if (check_timer_active_ == on) return;
  check_timer_active_ = on;
  if (check_timer_) qor_base::DMActiveTimer(kernel_, check_timer_, on ? 1 : 0);
  QOR_FEEDHUB_LOG(kLogDebug, "%s定时器(检查请求超时)", on ? "激活" : "冻结");
}

// Zeroing the id makes a second call harmless and keeps OnTimer from matching the old one.
void RootProxy::DestroyTimer(int32_t* timer) {
  if (*timer != 0) qor_base::DMDestroyTimer(kernel_, *timer);
  *timer = 0;
}

}  // namespace feedhub
