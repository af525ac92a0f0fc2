/*
 * Follows each request from session start to session end through three maps keyed by session
 * number: watched_ for those awaiting a first answer in time, kept_ for those not yet sent, sent_
 * for those given to the server. A login moves kept entries to sent_, and Deliver finds the
 * session of a packet there by the packet's id. Ending a session removes it from all three. A
 * packet whose id is not in sent_ is logged and goes no further.
 */
#include <utility>

#include "base/table/table.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/proxy/root_proxy_internal.h"

namespace feedhub {

namespace {
int32_t RequestIdOf(const SessionPtr& session) {
  return session && session->request ? session->request->id : 0;
}
RootSessionPtr RootSession(const SessionPtr& session) {
  return std::dynamic_pointer_cast<RootProxySession>(session);
}
}  // namespace

// A session with a fetcher is not timed, nor is a request whose time-out is 0.
bool RootProxy::Watched(const RootProxySession& session) const {
  return !session.fetcher && session.request && session.request->request_timeout != 0;
}

std::map<int32_t, int32_t> RootProxy::WatchedSeconds() const {
  std::map<int32_t, int32_t> seconds;
  for (const auto& entry : watched_)
    if (entry.second) seconds[entry.first] = entry.second->remaining_seconds;
  return seconds;
}

bool RootProxy::onCSSessionStart(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d RootProxy::onCSSessionStart", RequestIdOf(session));
  RootSessionPtr root = RootSession(session);
  if (root && Watched(*root)) {
    const int32_t timeout = root->request->request_timeout;
    // A negative time-out means the default: -1 gives 60 seconds, 5 stays 5.
    root->remaining_seconds = timeout < 0 ? kDefaultTimeoutSeconds : timeout;
    watched_[root->number] = root;
    SetCheckTimer(true);
  }
  return true;
}

bool RootProxy::onCSSessionEnd(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d RootProxy::onCSSessionEnd", RequestIdOf(session));
  // The timer is frozen only if this call removed the last entry, so ending an unwatched session
  // leaves it alone.
  if (watched_.erase(session->number) > 0 && watched_.empty()) SetCheckTimer(false);
  sent_.erase(session->number);
  kept_.erase(session->number);
  return true;
}

bool RootProxy::onCSRequest(ResponsePtr&, const SessionPtr& session, const RequestPtr&) {
  RootSessionPtr root = RootSession(session);
  if (!root) return false;
  if (state_ == kLoggedIn) {
    if (SendRequest(root)) {
      sent_[root->number] = root;
      QOR_FEEDHUB_LOG(kLogInfo, "%d 发送请求(%d)", RequestIdOf(session), root->number);
      return true;
    }
    // The state is read again because a failed send may have come with a lost link. In that case
    // the request is kept for the next login; if still logged in, the failure goes back to the
    // caller.
    if (state_ == kLoggedIn) {
      QOR_FEEDHUB_LOG(kLogError, "%d 发送请求(%d)，失败", RequestIdOf(session), root->number);
      return false;
    }
  }
  root->waiting = true;
  kept_[root->number] = root;
  QOR_FEEDHUB_LOG(kLogInfo, "%d 缓存未发送的请求(%d)", RequestIdOf(session), root->number);
  return true;
}

bool RootProxy::onCSCancelRequest(const SessionPtr& session, const RequestPtr&) {
  auto found = sent_.find(session->number);
  // A request that was not sent needs no cancel packet, so this counts as success. If the cancel
  // cannot be sent, the entry stays in sent_.
  if (found == sent_.end()) return true;
  if (!SendCancel(found->second)) return false;
  sent_.erase(found);
  return true;
}

bool RootProxy::SendRequest(const SessionPtr& session) {
  if (!client_ || !session || !client_->Request(session->number, session->request)) return false;
  session->waiting = true;
  return true;
}

void RootProxy::SendUnsentRequests() {
  QOR_FEEDHUB_LOG(kLogInfo, "发送尚未发送的请求[%d]到服务器", static_cast<int>(kept_.size()));
  SessionMap still_kept;
  // Entries go out in order of session number. Ended ones are copied to neither map, so the swap
  // below forgets them.
  for (auto& entry : kept_) {
    if (!entry.second || entry.second->ended) continue;
    if (SendRequest(entry.second)) {
      sent_[entry.first] = entry.second;
    } else {
      // Kept for the next login; its time-out answers it meanwhile.
      still_kept.insert(entry);
    }
    QOR_FEEDHUB_LOG(kLogInfo, "正在发送:%d", RequestIdOf(entry.second));
  }
  kept_.swap(still_kept);
}

void RootProxy::ResendRequests() {
  QOR_FEEDHUB_LOG(kLogInfo, "重新发送尚未处理完的请求[%d]到服务器", static_cast<int>(sent_.size()));
  for (auto& entry : sent_) {
    if (!entry.second || entry.second->ended) continue;
    // The result is not used: whether or not the send works, the entry stays in sent_ and is tried
    // again after the next reconnect.
    SendRequest(entry.second);
    QOR_FEEDHUB_LOG(kLogInfo, "重新发送:%d", RequestIdOf(entry.second));
  }
  // Must follow the loop above, since it moves kept requests into sent_; done first, they would be
  // sent twice.
  SendUnsentRequests();
}

bool RootProxy::SendCancel(const SessionPtr& session) {
  if (client_ && client_->Cancel(session->number)) {
    QOR_FEEDHUB_LOG(kLogInfo, "%d 发送取消(%d)", RequestIdOf(session), session->number);
    return true;
  }
  QOR_FEEDHUB_LOG(kLogError, "%d 发送取消(%d)，失败", RequestIdOf(session), session->number);
  return false;
}

void RootProxy::OnResponsePacket(const AnswerPacket& packet) { Deliver(packet, false); }
void RootProxy::OnExceptionPacket(const AnswerPacket& packet) { Deliver(packet, true); }

void RootProxy::Deliver(const AnswerPacket& packet, bool exception) {
  auto found = sent_.find(packet.id);
  table_t* table = nullptr;
  // The table is decoded only for a known request, so a late packet costs no decoding. A length of
  // 0 leaves the table null, which is a valid answer without rows.
  if (found != sent_.end() && packet.table_length > 0) {
    table = table_frombuff(packet.table, packet.table_length);
    // Bytes that are no table must not reach the caller as an answer without rows.
    if (!table) {
      QOR_FEEDHUB_LOG(kLogWarning, "packet type %d for %d dropped: its table cannot be read",
                      exception ? kPacketException : kPacketResponse, packet.id);
      // The session is left untouched, so if no answer has come yet, its time-out goes on
      // counting.
      return;
    }
  }
  // What the table's answers weigh in the callback backlog, posted by the
  // drain below: the bytes it came in, so the backlog need not measure it.
  KnownTableBytes known(table, table ? static_cast<size_t>(packet.table_length) : 0);
  if (found == sent_.end()) {
    if (exception)
      QOR_FEEDHUB_LOG(kLogInfo, "收到异常(%d)，但对应的请求已取消或已超时.", packet.id);
    else
      QOR_FEEDHUB_LOG(kLogInfo, "收到响应(%d)，但对应的请求已取消或已超时.", packet.id);
  } else {
    // The entry itself is handed on, not a copy: the end check holds a
    // session that an answer ends while it erases this entry.
    const SessionPtr& session = found->second;
    if (exception)
      QOR_FEEDHUB_LOG(kLogInfo, "%d 收到异常(%d)", RequestIdOf(session), packet.id);
    else
      QOR_FEEDHUB_LOG(kLogInfo, "%d 收到响应(%d)", RequestIdOf(session), packet.id);
    auto response = std::make_shared<DSResponse>();
    response->type = packet.kind;
    response->id = packet.id;
    response->count = packet.count;
    // Responses are marked as coming from the server; exceptions keep the packet's flags as they
    // are.
    response->flags = exception ? packet.flags : packet.flags | DSR_FLAG_SERVER;
    response->data = table;
    if (exception) {
      DeliverException(session, std::move(response));
    } else {
      // An error answer is the last one whatever its flags say.
      if ((packet.flags & DSR_FLAG_LAST) || packet.kind < 0) session->failed = true;
      DeliverResponse(session, std::move(response));
    }
  }
  // Runs for unknown ids too, after the answer has been handed on.
  DeferredEventQueue::GetInstance().Drain();
}

}  // namespace feedhub
