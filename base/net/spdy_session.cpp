// SPDY sessions on their connection's thread: the framer's callbacks that
// build stream records, reading all input through the framer, the frame
// functions of the C interface, posting to a session, and deleting one.
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/event.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/log/qor_log.h"
#include "base/net/bounds_internal.h"
#include "base/net/socket_internal.h"
#include "base/net/spdy_engine_internal.h"
#include "platform/spdy/errors.h"

namespace qor_base {

namespace {

std::atomic<uint64_t> g_next_serial{1};

// The most one read or write call of a connection moves.
constexpr size_t kMostPerCall = 1u << 20;

// The most data one received stream may gather, as the TCP and websocket
// links cap one message.
constexpr size_t kMostStreamData = 64u << 20;

void OnBevRead(bufferevent*, void* ctx) {
  auto* conn = static_cast<Connection*>(ctx);
  if (conn->thread->abandoned()) return;
  conn->thread->handler()->OnRead(conn);
}

void OnBevWrite(bufferevent*, void* ctx) {
  auto* conn = static_cast<Connection*>(ctx);
  if (conn->thread->abandoned()) return;
  conn->thread->handler()->OnWritten(conn);
}

void OnBevEvent(bufferevent*, short what, void* ctx) {
  auto* conn = static_cast<Connection*>(ctx);
  if (conn->thread->abandoned()) return;
  conn->thread->handler()->OnEvent(conn, what);
}

// --- session callbacks, guarded against a delete from inside -------------------

void FreeSession(easyspdy_session* session);

// Holds a session while this layer uses it: a delete from inside a callback
// waits until the outermost hold ends.
class Hold {
 public:
  explicit Hold(easyspdy_session* session) : session_(session) { ++session_->busy; }
  ~Hold() {
    if (--session_->busy == 0 && session_->doomed) FreeSession(session_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  easyspdy_session* const session_;
};

void ReportError(easyspdy_session* session, int32_t stream_id, int error) {
  if (session->callbacks.on_error && !LetGo(session))
    session->callbacks.on_error(session, stream_id, error, session->user_data);
}

void Complete(easyspdy_session* session, std::unique_ptr<easyspdy_stream> stream) {
  if (session->callbacks.on_stream && !LetGo(session))
    session->callbacks.on_stream(session, stream.get(), session->user_data);
}

std::unique_ptr<easyspdy_stream> NewRecord(const spdy::ControlFrame& frame) {
  auto stream = std::make_unique<easyspdy_stream>();
  stream->id = frame.stream_id;
  stream->assoc_id = frame.assoc_stream_id;
  stream->flags = frame.flags;
  stream->pri = frame.priority;
  for (const spdy::NameValue& pair : frame.headers)
    stream->headers.pairs.emplace_back(pair.name, pair.value);
  return stream;
}

// Takes a stream out of `incomplete`, with what it gathered.
std::unique_ptr<easyspdy_stream> TakeIncomplete(easyspdy_session* session, int32_t stream_id) {
  auto it = session->incomplete.find(stream_id);
  if (it == session->incomplete.end()) return nullptr;
  std::unique_ptr<easyspdy_stream> stream = std::move(it->second);
  session->incomplete.erase(it);
  session->incomplete_bytes -= stream->held;
  if (stream->by_peer) --session->peer_streams;
  stream->held = 0;
  stream->by_peer = false;
  return stream;
}

size_t HeaderBytes(const spdy::Headers& headers) {
  size_t bytes = 0;
  for (const spdy::NameValue& pair : headers) bytes += pair.name.size() + pair.value.size();
  return bytes;
}

// A peer opening streams only to have them reset must not grow the record
// of them: the oldest is forgotten, and what still comes on it is reported
// as on any stream the session does not know.
void Remember(easyspdy_session* session, int32_t stream_id) {
  if (!session->dropped.insert(stream_id).second) return;
  session->dropped_order.push_back(stream_id);
  if (session->dropped_order.size() <= kMostRememberedResets) return;
  session->dropped.erase(session->dropped_order.front());
  session->dropped_order.pop_front();
}

// A stream that would hold more than its session may: reset, reported once,
// and what the peer still sends on it dropped without a report.
void DropStream(easyspdy_session* session, int32_t stream_id) {
  TakeIncomplete(session, stream_id);
  Remember(session, stream_id);
  session->framer->SubmitRstStream(stream_id, spdy::kCancel);
  ReportError(session, stream_id, EASYSPDY_ERR_STREAM_TOO_LARGE);
}

// Whether `bytes` more fit the session's streams in progress.
bool Fits(const easyspdy_session* session, size_t bytes) {
  return bytes <= kMostIncompleteStreamData - session->incomplete_bytes;
}

// A stream with its final frame arrived, or entered in the map to wait
// unless the session's streams in progress hold too much already.
void Opened(easyspdy_session* session, const spdy::ControlFrame& frame) {
  std::unique_ptr<easyspdy_stream> stream = NewRecord(frame);
  if (stream->flags & spdy::kFlagFin) {
    Complete(session, std::move(stream));
    return;
  }
  const int32_t id = stream->id;
  const bool by_peer = frame.type == spdy::kSynStream;
  const size_t bytes = HeaderBytes(frame.headers);
  if (!Fits(session, bytes) || (by_peer && session->peer_streams >= kMostIncompletePeerStreams)) {
    Remember(session, id);
    session->framer->SubmitRstStream(id, spdy::kCancel);
    ReportError(session, id, EASYSPDY_ERR_STREAM_TOO_LARGE);
    return;
  }
  stream->held = bytes;
  stream->by_peer = by_peer;
  session->incomplete_bytes += bytes;
  if (by_peer) ++session->peer_streams;
  session->incomplete[id] = std::move(stream);
}

// The stream of a HEADERS or DATA frame: taken from the map when the frame
// ends it, null (reported as -513) when it is not there.
easyspdy_stream* Incomplete(easyspdy_session* session, int32_t stream_id) {
  auto it = session->incomplete.find(stream_id);
  if (it != session->incomplete.end()) return it->second.get();
  ReportError(session, stream_id, spdy::kErrInvalidStreamId);
  return nullptr;
}

void Finish(easyspdy_session* session, int32_t stream_id) {
  std::unique_ptr<easyspdy_stream> stream = TakeIncomplete(session, stream_id);
  if (!stream) return;
  stream->flags |= spdy::kFlagFin;
  Complete(session, std::move(stream));
}

ssize_t OnSend(spdy::Session*, const uint8_t* data, size_t length, void* user) {
  auto* session = static_cast<easyspdy_session*>(user);
  if (!session->conn->bev || session->overflowed) return -1;
  evbuffer* output = bufferevent_get_output(session->conn->bev);
  // A peer that reads nothing, or never takes the answers to its pings.
  if (evbuffer_get_length(output) > kMostUnsentOutput) {
    session->overflowed = true;
    return -1;
  }
  if (evbuffer_add(output, data, length) != 0) return -1;
  return static_cast<ssize_t>(length);
}

void OnCtrlRecv(spdy::Session*, const spdy::ControlFrame& frame, void* user) {
  auto* session = static_cast<easyspdy_session*>(user);
  switch (frame.type) {
    case spdy::kSynStream:
    case spdy::kSynReply: Opened(session, frame); return;
    case spdy::kHeaders: {
      if (session->dropped.count(frame.stream_id)) return;
      easyspdy_stream* stream = Incomplete(session, frame.stream_id);
      if (!stream) return;
      // Headers frames without end grow a stream as data does.
      const size_t bytes = HeaderBytes(frame.headers);
      if (!Fits(session, bytes) || bytes > kMostStreamData - stream->held) {
        DropStream(session, frame.stream_id);
        return;
      }
      stream->held += bytes;
      session->incomplete_bytes += bytes;
      for (const spdy::NameValue& pair : frame.headers)
        stream->headers.pairs.emplace_back(pair.name, pair.value);
      if (frame.flags & spdy::kFlagFin) Finish(session, frame.stream_id);
      return;
    }
    default: return;
  }
}

void OnDataChunk(spdy::Session*, uint8_t flags, int32_t stream_id, const uint8_t* data, size_t length,
                 void* user) {
  auto* session = static_cast<easyspdy_session*>(user);
  if (session->dropped.count(stream_id)) return;
  easyspdy_stream* stream = Incomplete(session, stream_id);
  if (!stream) return;
  if (length > kMostStreamData - stream->data.size() || !Fits(session, length)) {
    DropStream(session, stream_id);
    return;
  }
  stream->data.append(reinterpret_cast<const char*>(data), length);
  stream->data_size += static_cast<int32_t>(length);
  stream->held += length;
  session->incomplete_bytes += length;
  if (flags & spdy::kFlagFin) Finish(session, stream_id);
}

void BeforeCtrlSend(spdy::Session*, const spdy::ControlFrame& frame, void* user) {
  auto* session = static_cast<easyspdy_session*>(user);
  if (frame.type == spdy::kSynStream) session->last_stream_id = frame.stream_id;
}

void OnFrameRefused(spdy::Session*, uint16_t, int32_t stream_id, int error, void* user) {
  auto* session = static_cast<easyspdy_session*>(user);
  if (session->dropped.count(stream_id)) return;
  ReportError(session, stream_id, error);
}

// A stream reset before its final frame never completes.
void OnStreamClose(spdy::Session*, int32_t stream_id, uint32_t status_code, void* user) {
  if (status_code != 0) TakeIncomplete(static_cast<easyspdy_session*>(user), stream_id);
}

// Writes what the framer holds, unless inside its Recv (the read handler
// writes after it).
void Flush(easyspdy_session* session) {
  if (session->in_recv || !session->conn->bev || (session->overflowed && session->over)) return;
  if (session->framer->Send() >= 0) return;
  if (!session->overflowed) {
    ReportError(session, 0, EASYSPDY_ERR_SEND_FAILED);
    return;
  }
  // Too much unsent: the link goes as a broken one, and its owner makes a new one.
  Hold hold(session);
  QorLog::GetInstance()->OutputA(LogFormat(QorLog::kError),
                                 "spdy session %d closed: more than %zu bytes of output unsent",
                                 session->fd, kMostUnsentOutput);
  session->over = true;
  evbuffer* output = bufferevent_get_output(session->conn->bev);
  evbuffer_drain(output, evbuffer_get_length(output));
  bufferevent_disable(session->conn->bev, EV_READ | EV_WRITE);
  if (session->callbacks.on_session_event && !LetGo(session))
    session->callbacks.on_session_event(session, EASYSPDY_SESSION_BROKEN, session->user_data);
}

// The result of a submit: a failure also to on_error.
int Submitted(easyspdy_session* session, int32_t stream_id, int result) {
  Hold hold(session);
  if (result < 0) {
    ReportError(session, stream_id, result);
    return result;
  }
  Flush(session);
  return result;
}

spdy::Headers ToFramer(const easyspdy_headers* headers) {
  spdy::Headers out;
  if (!headers) return out;
  out.reserve(headers->pairs.size());
  for (const auto& pair : headers->pairs) out.push_back(spdy::NameValue{pair.first, pair.second});
  return out;
}

void FreeSession(easyspdy_session* session) {
  if (session->conn) {
    CloseConnection(session->conn);
    delete session->conn;
  }
  delete session;
}

struct PostedEvent {
  CWorkThread* thread;
  CSpdySessionContainer* container;
  int fd;
  uint64_t serial;
  easyspdy_posted_fn fn;
  void* a;
  void* b;
};

}  // namespace

int CWorkThread::PostWork(int kind, void* payload) {
  struct Item {
    CWorkThread* thread;
    int kind;
    void* payload;
  };
  auto* item = new Item{this, kind, payload};
  int result = Post(
      [](int, void* ptr) {
        std::unique_ptr<Item> it(static_cast<Item*>(ptr));
        if (it->thread->abandoned()) return;  // its payload is left
        it->thread->handler()->OnPosted(it->thread, it->kind, it->payload);
      },
      0, item);
  if (result != 0) delete item;
  return result;
}

Connection* NewConnection(CWorkThread* thread, int fd, ssl_st* tls) {
  const int options = BEV_OPT_THREADSAFE | BEV_OPT_CLOSE_ON_FREE;
  bufferevent* bev =
      tls ? bufferevent_openssl_socket_new(thread->base(), fd, tls, BUFFEREVENT_SSL_CONNECTING, options)
          : bufferevent_socket_new(thread->base(), fd, options);
  if (!bev) {
    QorLog::GetInstance()->OutputA(LogFormat(QorLog::kError), "couldn't create socket buffereveent");
    return nullptr;
  }
  auto* conn = new Connection;
  conn->thread = thread;
  conn->bev = bev;
  conn->fd = fd;
  bufferevent_setcb(bev, &OnBevRead, &OnBevWrite, &OnBevEvent, conn);
  // As the kernel's connections: libevent's 16 KB per call splits a large
  // body into writes smaller than a loopback segment, each of which Nagle's
  // algorithm then holds for the peer's delayed ACK.
  bufferevent_set_max_single_read(bev, kMostPerCall);
  bufferevent_set_max_single_write(bev, kMostPerCall);
  bufferevent_enable(bev, EV_READ | EV_WRITE);
  ++thread->connections();
  return conn;
}

bool LetGo(const easyspdy_session* session) {
  return session->conn && session->conn->thread && session->conn->thread->abandoned();
}

void CloseConnection(Connection* conn) {
  if (!conn->bev) return;
  bufferevent_free(conn->bev);
  conn->bev = nullptr;
  --conn->thread->connections();
}

void CSpdySessionContainer::Add(easyspdy_session* session) {
  std::lock_guard<std::mutex> lock(lock_);
  sessions_[session->fd] = session;
}

void CSpdySessionContainer::Remove(easyspdy_session* session) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = sessions_.find(session->fd);
  if (it != sessions_.end() && it->second == session) sessions_.erase(it);
}

easyspdy_session* CSpdySessionContainer::Find(int fd, uint64_t serial) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = sessions_.find(fd);
  return it != sessions_.end() && it->second->serial == serial ? it->second : nullptr;
}

void CSpdySessionContainer::CloseConnectionsOn(CWorkThread* thread) {
  std::vector<easyspdy_session*> carried;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& entry : sessions_)
      if (entry.second->conn->thread == thread) carried.push_back(entry.second);
  }
  // Outside the lock: freeing a bufferevent takes its own lock, under which
  // its callbacks enter sessions here.
  for (easyspdy_session* session : carried) {
    CloseConnection(session->conn);
    // The thread goes: the session is freed where it is deleted.
    session->conn->thread = nullptr;
    session->over = true;
  }
}

easyspdy_session* MakeSession(Connection* conn, CSpdySessionContainer* container, void* owner,
                              uint16_t version, QorLog* log) {
  auto session = std::make_unique<easyspdy_session>();
  spdy::SessionCallbacks callbacks;
  callbacks.send = &OnSend;
  callbacks.on_ctrl_recv = &OnCtrlRecv;
  callbacks.on_data_chunk_recv = &OnDataChunk;
  callbacks.before_ctrl_send = &BeforeCtrlSend;
  callbacks.on_frame_refused = &OnFrameRefused;
  callbacks.on_stream_close = &OnStreamClose;
  const bool server = container->server_sessions();
  int error = 0;
  session->framer = spdy::Session::Create(server ? spdy::Side::kServer : spdy::Side::kClient, version,
                                          callbacks, session.get(), &error);
  if (!session->framer) {
    log->OutputA(LogFormat(QorLog::kError), "spdy: cannot make a session of version %d: %s", version,
                 spdy::ErrorText(error));
    return nullptr;
  }
  session->conn = conn;
  session->container = container;
  session->owner = owner;
  session->server = server;
  session->fd = conn->fd >= 0 ? conn->fd : static_cast<int>(bufferevent_getfd(conn->bev));
  session->serial = g_next_serial.fetch_add(1);
  container->Add(session.get());
  conn->session = session.get();
  return session.release();
}

void ReceiveOnSession(easyspdy_session* session) {
  Hold hold(session);
  evbuffer* input = bufferevent_get_input(session->conn->bev);
  while (!session->over && evbuffer_get_length(input) > 0) {
    evbuffer_iovec chunk;
    if (evbuffer_peek(input, -1, nullptr, &chunk, 1) < 1) break;
    session->in_recv = true;
    ssize_t used = session->framer->Recv(static_cast<const uint8_t*>(chunk.iov_base), chunk.iov_len);
    session->in_recv = false;
    if (used < 0) {
      // The framing is out of step: nothing after it can be read.
      session->over = true;
      bufferevent_disable(session->conn->bev, EV_READ);
      ReportError(session, 0, static_cast<int>(used));
      break;
    }
    evbuffer_drain(input, static_cast<size_t>(used));
  }
  if (session->over) evbuffer_drain(input, evbuffer_get_length(input));
  Flush(session);
}

void EventOnSession(easyspdy_session* session, short what) {
  if (session->over || !(what & (BEV_EVENT_EOF | BEV_EVENT_ERROR))) return;
  Hold hold(session);
  session->over = true;
  bufferevent_disable(session->conn->bev, EV_READ);
  const int event = (what & BEV_EVENT_ERROR) ? EASYSPDY_SESSION_BROKEN : EASYSPDY_SESSION_CLOSED;
  if (session->callbacks.on_session_event && !LetGo(session))
    session->callbacks.on_session_event(session, event, session->user_data);
}

}  // namespace qor_base

using qor_base::Flush;
using qor_base::Hold;
using qor_base::Submitted;
using qor_base::ToFramer;

extern "C" {

void easyspdy_session_del(easyspdy_session* session) {
  if (!session) return;
  session->container->Remove(session);
  // From another thread, the free waits for what runs on the session's.
  qor_base::CWorkThread* thread = session->conn ? session->conn->thread : nullptr;
  // A thread let go may still be inside the session: it is left.
  if (thread && thread->abandoned()) return;
  if (thread && !thread->IsEventThread() &&
      thread->Post([](int, void* ptr) { qor_base::FreeSession(static_cast<easyspdy_session*>(ptr)); }, 0,
                   session) == 0)
    return;
  // On its thread, or with the thread gone: inside a callback of the
  // session, it goes when the callback returns.
  if (session->busy > 0) {
    session->doomed = true;
    return;
  }
  qor_base::FreeSession(session);
}

int easyspdy_session_get_socket(const easyspdy_session* session) { return session->fd; }

void easyspdy_session_set_reading(easyspdy_session* session, int on) {
  if (!session || !session->conn || !session->conn->bev || session->over) return;
  if (on)
    qor_base::ResumeReading(session->conn->bev);
  else
    bufferevent_disable(session->conn->bev, EV_READ);
}

void easyspdy_session_set_user_data(easyspdy_session* session, void* user_data) {
  session->user_data = user_data;
}

void* easyspdy_session_get_user_data(const easyspdy_session* session) { return session->user_data; }

void easyspdy_session_set_callbacks(easyspdy_session* session,
                                    const easyspdy_session_callbacks* callbacks) {
  if (callbacks) session->callbacks = *callbacks;
}

void easyspdy_session_get_callbacks(const easyspdy_session* session,
                                    easyspdy_session_callbacks* callbacks) {
  if (callbacks) *callbacks = session->callbacks;
}

void easyspdy_session_set_options(easyspdy_session* session, const easyspdy_session_options* options) {
  if (options) session->options = *options;
}

void easyspdy_session_get_options(const easyspdy_session* session, easyspdy_session_options* options) {
  if (options) *options = session->options;
}

int easyspdy_session_post_event(easyspdy_session* session, easyspdy_posted_fn fn, void* a, void* b) {
  if (!session || !fn || !session->conn || !session->conn->thread) return -1;
  auto* item = new qor_base::PostedEvent{
      session->conn->thread, session->container, session->fd, session->serial, fn, a, b};
  int result = session->conn->thread->Post(
      [](int, void* ptr) {
        std::unique_ptr<qor_base::PostedEvent> event(static_cast<qor_base::PostedEvent*>(ptr));
        if (event->thread->abandoned()) return;
        easyspdy_session* found = event->container->Find(event->fd, event->serial);
        if (!found) return;
        Hold hold(found);
        event->fn(found, event->a, event->b);
      },
      0, item);
  if (result != 0) delete item;
  return result;
}

int easyspdy_send_stream(easyspdy_session* session, easyspdy_stream* stream) {
  Hold hold(session);
  const bool empty = stream->data.empty();
  const uint8_t first_flags = empty ? spdy::kFlagFin : spdy::kFlagNone;
  int32_t id = stream->id;
  if (session->server) {
    if (Submitted(session, id,
                  session->framer->SubmitSynReply(first_flags, id, ToFramer(&stream->headers))) < 0)
      return 0;
  } else {
    id = Submitted(
        session, 0,
        session->framer->SubmitSynStream(first_flags, 0, stream->pri, ToFramer(&stream->headers)));
    if (id < 0) return 0;
    stream->id = id;
  }
  if (!empty)
    Submitted(session, id,
              session->framer->SubmitData(spdy::kFlagFin, id, stream->data.data(), stream->data.size()));
  return 0;
}

int easyspdy_send_syn_stream_frame(easyspdy_session* session, int* new_id, uint8_t flags, int assoc_id,
                                   uint8_t pri, const easyspdy_headers* headers, void* stream_user_data) {
  int32_t id = Submitted(
      session, assoc_id,
      session->framer->SubmitSynStream(flags, assoc_id, pri, ToFramer(headers), stream_user_data));
  if (id < 0) return id;
  if (new_id) *new_id = id;
  return 0;
}

int easyspdy_send_syn_reply_frame(easyspdy_session* session, uint8_t flags, int stream_id,
                                  const easyspdy_headers* headers) {
  return Submitted(session, stream_id,
                   session->framer->SubmitSynReply(flags, stream_id, ToFramer(headers)));
}

int easyspdy_send_headers_frame(easyspdy_session* session, uint8_t flags, int stream_id,
                                const easyspdy_headers* headers) {
  return Submitted(session, stream_id,
                   session->framer->SubmitHeaders(flags, stream_id, ToFramer(headers)));
}

int easyspdy_send_data_frame(easyspdy_session* session, uint8_t flags, int stream_id, const char* data,
                             int n) {
  if (n < 0 || (n > 0 && !data)) return Submitted(session, stream_id, spdy::kErrInvalidArgument);
  return Submitted(session, stream_id,
                   session->framer->SubmitData(flags, stream_id, data, static_cast<size_t>(n)));
}

int easyspdy_begin_push(easyspdy_session* session, int stream_id, const easyspdy_headers* headers) {
  if (!session->server) return -1;
  return easyspdy_send_syn_reply_frame(session, spdy::kFlagNone, stream_id, headers);
}

int easyspdy_push_stream(easyspdy_session* session, easyspdy_stream* stream) {
  if (!session->server) return -1;
  Hold hold(session);
  const bool empty = stream->data.empty();
  int32_t id = Submitted(
      session, stream->assoc_id,
      session->framer->SubmitSynStream(empty ? spdy::kFlagFin : spdy::kFlagNone, stream->assoc_id,
                                       stream->pri, ToFramer(&stream->headers)));
  if (id < 0) return id;
  if (empty) return 0;
  int result = Submitted(
      session, id,
      session->framer->SubmitData(spdy::kFlagFin, id, stream->data.data(), stream->data.size()));
  return result < 0 ? result : 0;
}

int easyspdy_end_push(easyspdy_session* session, int stream_id) {
  if (!session->server) return -1;
  return easyspdy_send_data_frame(session, spdy::kFlagFin, stream_id, nullptr, 0);
}

}  // extern "C"
