/*
 * Runs the server connection over a SPDY library that has its own thread. Connect starts an
 * attempt; OnConnected installs the session and posts a status, and later session events, errors
 * and streams are posted the same way, as commands that Execute runs on the kernel's command
 * thread. Outgoing messages travel the other way: QueueMessage appends them and posts an event
 * that makes SendQueued send one on the SPDY thread. The session, queue and generation are shared
 * under lock_, while the flow-control gauge is atomic and lives in Liveness, which queued commands
 * keep alive after the connection is gone.
 */
#include "feedhub/net/spdy_client_internal.h"

#include <atomic>

#include "base/net/dm_kernel.h"
#include "feedhub/module/feedhub_log_internal.h"

namespace feedhub {

namespace {

constexpr uint16_t kSpdyVersion = 2;

}  // namespace

CDMSpdyMsg::~CDMSpdyMsg() = default;

DMSpdyStream::DMSpdyStream(easyspdy_stream* stream) : stream_(stream ? stream : easyspdy_stream_new()) {}

DMSpdyStream::~DMSpdyStream() { easyspdy_stream_del(stream_); }

// Commands may still be queued when their connection goes; they find it
// gone through this.
struct SpdyClientCmd::Liveness {
  explicit Liveness(CDMSpdyClient* owner) : client(owner) {}
  std::atomic<CDMSpdyClient*> client;
  // Stream data posted and not yet handed on; whether the current session's
  // reading stopped for it (changed on the SPDY thread only).
  std::atomic<size_t> undelivered{0};
  std::atomic<bool> paused{false};
  // Reading stopped by the connection's owner (HoldTransport); set on the
  // kernel's command thread, applied on the SPDY thread.
  std::atomic<bool> held{false};
};

// One connect: the generation it was made in.
struct CDMSpdyClient::Attempt {
  // Passed to the library as the user pointer. Whichever connect callback runs frees it; Connect
  // frees it itself when the library refuses the attempt.
  CDMSpdyClient* client;
  uint32_t generation;
};

SpdyClientCmd::SpdyClientCmd(int kind, intptr_t first, intptr_t second, uint32_t generation,
                             std::shared_ptr<Liveness> client)
    : CmdBaseEx(kind), client_(std::move(client)) {
  args = {first, second, static_cast<intptr_t>(generation)};
}

// Runs for streams that were handled, found stale or refused by the kernel alike, so each counted
// byte is taken off again whatever became of the command.
SpdyClientCmd::~SpdyClientCmd() {
  if (type != kStream) return;
  auto* message = reinterpret_cast<DMSpdyStream*>(args[0]);
  const auto bytes = static_cast<size_t>(easyspdy_stream_get_data_size(message->stream()));
  delete message;
  // fetch_sub returns the value before the subtraction, hence the second one. With 10 MiB waiting,
  // a 3 MiB stream leaves 7 MiB, which is within the 8 MiB limit, so a paused session is asked to
  // resume.
  const size_t left = client_->undelivered.fetch_sub(bytes) - bytes;
  if (left > kResumeStreamData || !client_->paused.load()) return;
  if (CDMSpdyClient* client = client_->client.load()) client->Delivered(bytes);
}

int SpdyClientCmd::Execute() {
  CDMSpdyClient* client = client_->client.load();
  if (!client) return 0;
  {
    // Dropped when the session or attempt it comes from was ended since.
    std::lock_guard<std::mutex> hold(client->lock_);
    // A command posted in generation 4 is dropped here once Close has moved the connection to 5.
    if (static_cast<uint32_t>(args[2]) != client->generation_) return 0;
  }
  // The lock is released by now because the callbacks may come back into QueueMessage or Close,
  // which take the same non-recursive mutex.
  if (type == kStream) {
    if (client->stream_callback_)
      client->stream_callback_(reinterpret_cast<DMSpdyStream*>(args[0]), client->stream_user_);
  } else if (type == kStatus) {
    client->OnSocketStatus(static_cast<SOCKET_STATUS>(args[0]), static_cast<int32_t>(args[1]));
  }
  return 0;
}

CDMSpdyClient::CDMSpdyClient(void* kernel)
    : CDMClient(kernel), liveness_(std::make_shared<SpdyClientCmd::Liveness>(this)) {}

CDMSpdyClient::~CDMSpdyClient() {
  // Stop must run while this class's members still exist. The pointer is cleared after it, so
  // commands still in the kernel's queue find no client and do nothing.
  Stop();
  liveness_->client = nullptr;
}

bool CDMSpdyClient::Start() {
  if (state() != kStateIdle) return false;
  if (!client_) {
    client_ = easyspdy_client_new();
    if (!client_ || easyspdy_client_start(client_) != 0) {
      QOR_FEEDHUB_LOG(kLogError, "fail to start spdy client");
      easyspdy_client_del(client_);
      client_ = nullptr;
      return false;
    }
  }
  return CDMClient::Start();
}

int CDMSpdyClient::Descriptor() const { return socket_; }

bool CDMSpdyClient::Stop() {
  // The base class goes first: it ends the timers and the connection, so no new attempt is begun
  // on the client that is freed next.
  CDMClient::Stop();
  if (client_) {
    easyspdy_client_stop(client_);
    easyspdy_client_del(client_);
    client_ = nullptr;
  }
  return true;
}

bool CDMSpdyClient::Connect() {
  const std::string address = PickAddress();
  auto* attempt = new Attempt{this, 0};
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set before the connect call, since a callback may run on the SPDY thread before that call
    // returns. If attempt 7 is still pending, this one becomes 8, and a late success of 7 no
    // longer matches.
    attempt->generation = ++generation_;
  }
  const easyspdy_connect_options options{kSpdyVersion, 1, host().c_str()};
  const easyspdy_connect_callbacks callbacks{&CDMSpdyClient::OnConnectFailed,
                                             &CDMSpdyClient::OnConnected};
  if (!client_ ||
      easyspdy_client_connect(client_, address.c_str(), port(), &options, &callbacks, attempt) != 0)
    delete attempt;  // nothing queued; the wait timer ends the attempt
  return true;
}

bool CDMSpdyClient::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  // Raised even when there is no session, because a connect may still be pending and commands may
  // still be queued.
  ++generation_;
  if (session_) {
    easyspdy_session_del(session_);
    session_ = nullptr;
    session_socket_ = -1;
    DropQueue();
  }
  return true;
}

void CDMSpdyClient::DropQueue() {
  for (DMSpdyStream* message : queue_) delete message;
  queue_.clear();
}

void CDMSpdyClient::Post(int kind, intptr_t first, intptr_t second, uint32_t generation) {
  auto* cmd = new SpdyClientCmd(kind, first, second, generation, liveness_);
  // A result of 0 means the kernel did not take the command, so it is deleted here, which also
  // frees its stream. That deletion can reach Delivered, which takes lock_, so OnStream must not
  // hold the lock when it posts.
  if (!kernel_ || qor_base::DMAsyncCommand(kernel_, cmd, 0) == 0) delete cmd;
}

void CDMSpdyClient::OnConnected(easyspdy_client*, easyspdy_session* session, void* user) {
  std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(user));
  CDMSpdyClient* self = attempt->client;
  const int socket = easyspdy_session_get_socket(session);
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    if (attempt->generation != self->generation_) {
      easyspdy_session_del(session);  // abandoned meanwhile
      return;
    }
    if (self->session_) easyspdy_session_del(self->session_);
    self->DropQueue();
    self->session_ = session;
    self->session_socket_ = socket;
    // A new session is read from the start.
    self->liveness_->paused.store(false);
  }
  const easyspdy_session_callbacks callbacks{&CDMSpdyClient::OnSessionEvent, &CDMSpdyClient::OnStream,
                                             &CDMSpdyClient::OnError};
  easyspdy_session_set_user_data(session, self);
  easyspdy_session_set_callbacks(session, &callbacks);
  // Posted with the attempt's own generation, so a Close that comes before the command runs still
  // cancels it.
  self->Post(SpdyClientCmd::kStatus, SOCKET_CONNECTED, socket, attempt->generation);
}

void CDMSpdyClient::OnConnectFailed(easyspdy_client*, easyspdy_session*, int, int, void* user) {
  std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(user));
  CDMSpdyClient* self = attempt->client;
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    if (attempt->generation != self->generation_) return;
  }
  // Reports the failure as a closed link without a socket, so the state machine hears of it
  // without waiting for its timer.
  self->Post(SpdyClientCmd::kStatus, SOCKET_CLOSED, -1, attempt->generation);
}

// The comparison lets a session be ended once: after Close or an earlier error it is no longer the
// current one, and the caller posts nothing. The generation is not raised, so streams already
// posted and the closing status still pass the check in Execute.
bool CDMSpdyClient::EndSession(easyspdy_session* session, uint32_t* generation) {
  std::lock_guard<std::mutex> hold(lock_);
  if (session != session_) return false;
  easyspdy_session_del(session);  // goes when the callback returns
  session_ = nullptr;
  session_socket_ = -1;
  DropQueue();
  *generation = generation_;
  return true;
}

void CDMSpdyClient::OnSessionEvent(easyspdy_session* session, int, void* user) {
  auto* self = static_cast<CDMSpdyClient*>(user);
  // Read first, because EndSession deletes the session.
  const int socket = easyspdy_session_get_socket(session);
  uint32_t generation = 0;
  if (self->EndSession(session, &generation))
    self->Post(SpdyClientCmd::kStatus, SOCKET_CLOSED, socket, generation);
}

void CDMSpdyClient::OnError(easyspdy_session* session, int stream_id, int error, void* user) {
  auto* self = static_cast<CDMSpdyClient*>(user);
  // Only an error of the received bytes on stream 0 ends the session; the
  // others concern one stream or one submission.
  if (stream_id != 0 || error == EASYSPDY_ERR_SEND_FAILED) {
    QOR_FEEDHUB_LOG(kLogWarning, "spdy error %d on stream %d", error, stream_id);
    return;
  }
  const int socket = easyspdy_session_get_socket(session);
  uint32_t generation = 0;
  if (self->EndSession(session, &generation))
    self->Post(SpdyClientCmd::kStatus, SOCKET_READ_ERROR, socket, generation);
}

void CDMSpdyClient::OnStream(easyspdy_session* session, easyspdy_stream* stream, void* user) {
  auto* self = static_cast<CDMSpdyClient*>(user);
  uint32_t generation = 0;
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    if (session != self->session_) return;
    generation = self->generation_;
  }
  // Cloned because the command is handled after this callback has returned.
  auto* message = new DMSpdyStream(easyspdy_stream_clone(stream));
  SpdyClientCmd::Liveness& gauge = *self->liveness_;
  // Counted before it is posted, so that its delivery never comes first.
  const auto bytes = static_cast<size_t>(easyspdy_stream_get_data_size(stream));
  const size_t waiting = gauge.undelivered.fetch_add(bytes) + bytes;
  // From here on the command owns the message and may already have deleted it on the other thread.
  self->Post(SpdyClientCmd::kStream, reinterpret_cast<intptr_t>(message),
             easyspdy_session_get_socket(session), generation);
  // With 15 MiB waiting, a 2 MiB stream makes 17, above the limit of 16, and reading stops until
  // no more than 8 MiB wait. The gap keeps reading from being switched at every stream.
  if (waiting <= kMostUndeliveredStreamData || gauge.paused.load()) return;
  // Marked first and looked at again: a delivery that brought the count down
  // meanwhile either sees the mark and asks for a resume, or is seen here.
  gauge.paused.store(true);
  if (gauge.undelivered.load() > kResumeStreamData)
    easyspdy_session_set_reading(session, 0);
  else
    gauge.paused.store(false);
}

void CDMSpdyClient::Delivered(size_t) {
  std::lock_guard<std::mutex> hold(lock_);
  // Reading is switched on the SPDY thread, so this merely posts an event there; the lock keeps
  // Close from deleting the session meanwhile.
  if (session_) easyspdy_session_post_event(session_, &CDMSpdyClient::Resume, this, nullptr);
}

void CDMSpdyClient::Resume(easyspdy_session* session, void* self_pointer, void*) {
  auto* self = static_cast<CDMSpdyClient*>(self_pointer);
  SpdyClientCmd::Liveness& gauge = *self->liveness_;
  // Several deliveries may each post a resume. The first clears the mark and the rest return here,
  // as does one that finds too much waiting again.
  if (!gauge.paused.load() || gauge.undelivered.load() > kResumeStreamData) return;
  gauge.paused.store(false);
  // When the owner holds the link, the mark is cleared but reading stays off; ApplyHold turns it
  // on once the hold ends.
  if (!gauge.held.load()) easyspdy_session_set_reading(session, 1);
}

void CDMSpdyClient::HoldTransport(bool hold) {
  // Stored before the event is posted. ApplyHold reads the flag rather than an argument, so after
  // quick changes the latest value wins.
  liveness_->held.store(hold);
  std::lock_guard<std::mutex> lock(lock_);
  if (session_) easyspdy_session_post_event(session_, &CDMSpdyClient::ApplyHold, this, nullptr);
}

void CDMSpdyClient::ApplyHold(easyspdy_session* session, void* self_pointer, void*) {
  SpdyClientCmd::Liveness& gauge = *static_cast<CDMSpdyClient*>(self_pointer)->liveness_;
  // Reading goes on when neither reason to stop remains: letting go of the hold does not restart a
  // session still paused for undelivered data.
  if (gauge.held.load())
    easyspdy_session_set_reading(session, 0);
  else if (!gauge.paused.load())
    easyspdy_session_set_reading(session, 1);
}

bool CDMSpdyClient::QueueMessage(DMSpdyStream* message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!session_ || !message) return false;
  queue_.push_back(message);
  if (easyspdy_session_post_event(session_, &CDMSpdyClient::SendQueued, this, nullptr) != 0) {
    // The lock has been held since the push, so the last entry is still this message and
    // SendQueued cannot have taken it; the caller keeps it.
    queue_.pop_back();
    return false;
  }
  return true;
}

void CDMSpdyClient::SendQueued(easyspdy_session* session, void* self_pointer, void*) {
  auto* self = static_cast<CDMSpdyClient*>(self_pointer);
  DMSpdyStream* message = nullptr;
  {
    std::lock_guard<std::mutex> hold(self->lock_);
    // One event is posted for each message, but the queue may have been dropped since, leaving an
    // event with nothing to send.
    if (self->queue_.empty()) return;
    message = self->queue_.front();
    self->queue_.pop_front();
  }
  // Already off the queue, the message cannot be deleted by DropQueue, so it is sent without the
  // lock.
  easyspdy_send_stream(session, message->stream());
  delete message;
}

}  // namespace feedhub
