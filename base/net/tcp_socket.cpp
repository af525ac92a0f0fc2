// Connections, listeners and accepted sockets of a kernel instance: making
// them, the libevent callbacks that turn their events into commands, and
// closing them on the event thread.
#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/bufferevent_struct.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "base/net/bounds_internal.h"
#include "base/net/kernel_cmds_internal.h"
#include "base/net/kernel_internal.h"
#include "base/net/socket_internal.h"
#include "base/runtime/spare_blocks.h"
#include "platform/win/last_error.h"
#include "platform/win/socket_options.h"

namespace qor_base {

namespace {

constexpr uint32_t kFailed = 0xFFFFFFFFu;
constexpr int kBacklog = 2048;
// The most one read or write call of a connection moves. libevent's 16 KB
// splits a large packet into writes smaller than a loopback segment, and
// with Nagle's algorithm on each waits for the peer's delayed ACK.
constexpr size_t kMostPerCall = 1u << 20;
// How much of a received packet its read command fetches ahead: a quote
// answer's head and table.
constexpr uint32_t kPrefetchedPacketBytes = 256;

void SetIoSizes(bufferevent* bev) {
  bufferevent_set_max_single_read(bev, kMostPerCall);
  bufferevent_set_max_single_write(bev, kMostPerCall);
}

void QueueNet(CDMEvent* kernel, int type, std::initializer_list<intptr_t> args) {
  auto* cmd = new NetCmd(kernel, type);
  cmd->args.assign(args);
  kernel->Queue(cmd, CCmdExecutor::PRIORITY_HIGH);
}

// --- event thread ------------------------------------------------------------

void OnRead(bufferevent* bev, void* ctx) {
  auto* record = static_cast<SocketRecord*>(ctx);
  evbuffer* input = bufferevent_get_input(bev);
  bool ok = false;
  try {
    ok = record->handlers->filter(*record, input);
  } catch (const std::exception&) {
    record->kernel->Log(QorLog::kError, "on_read() catched one exception. error no: %u.",
                        static_cast<unsigned>(errno));
  }
  if (ok) return;
  // What follows a bad head cannot be framed: it goes, so the read error
  // comes once, not at every later arrival.
  evbuffer_drain(input, evbuffer_get_length(input));
  QueueNet(record->kernel, NetCmd::kReadError, {static_cast<intptr_t>(record->id)});
}

// Why a TLS connection failed, where OpenSSL says it.
void LogTlsFailure(const SocketRecord& record, bufferevent* bev) {
  std::string detail;
  char line[256];
  while (unsigned long code = bufferevent_get_openssl_error(bev)) {
    ERR_error_string_n(code, line, sizeof line);
    detail += detail.empty() ? "" : "; ";
    detail += line;
  }
  SSL* ssl = bufferevent_openssl_get_ssl(bev);
  long verify = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
  if (verify != X509_V_OK) {
    record.kernel->Log(QorLog::kError, "sock %u tls: the server's certificate is refused: %s", record.id,
                       X509_verify_cert_error_string(verify));
  } else if (!detail.empty()) {
    record.kernel->Log(QorLog::kError, "sock %u tls: %s", record.id, detail.c_str());
  }
}

void OnEvent(bufferevent* bev, short what, void* ctx) {
  auto* record = static_cast<SocketRecord*>(ctx);
  // Reading starts once connected, so that status 0 comes before any data.
  if ((what & BEV_EVENT_CONNECTED) && !record->reading_held.load()) bufferevent_enable(bev, EV_READ);
  // libevent stops reading at a read time-out; it goes on, so that the
  // answer to what the user does about it (a ping) can be read.
  if ((what & BEV_EVENT_TIMEOUT) && (what & BEV_EVENT_READING) && !record->reading_paused.load() &&
      !record->reading_held.load() && !record->overflowed)
    bufferevent_enable(bev, EV_READ);
  if (record->tls && (what & BEV_EVENT_ERROR)) LogTlsFailure(*record, bev);
  QueueNet(record->kernel, NetCmd::kEvent, {static_cast<intptr_t>(record->id), what});
}

void OnAccept(evconnlistener*, evutil_socket_t fd, sockaddr*, int, void* ctx) {
  auto* listener = static_cast<SocketRecord*>(ctx);
  CDMEvent* kernel = listener->kernel;
  uint32_t id;
  {
    AutoLock lock(kernel->lock);
    auto* accepted = new SocketRecord;
    accepted->kernel = kernel;
    accepted->kind = SocketKind::kAccepted;
    accepted->fd = fd;
    accepted->id = id = kernel->NewSocketId();
    kernel->sockets[id] = accepted;
  }
  QueueNet(kernel, NetCmd::kAccept, {static_cast<intptr_t>(listener->id), static_cast<intptr_t>(id)});
}

void OnAcceptError(evconnlistener*, void* ctx) {
  auto* listener = static_cast<SocketRecord*>(ctx);
  int error = EVUTIL_SOCKET_ERROR();
  listener->kernel->Log(QorLog::kError, "lievent callback on_accept_error. listener:%u error:%d(%s)",
                        listener->id, error, evutil_socket_error_to_string(error));
  QueueNet(listener->kernel, NetCmd::kAcceptError, {static_cast<intptr_t>(listener->id)});
}

// Frees what the record holds, then the record, and sends its user record
// to the delivery thread to be freed there.
void CloseRecord(SocketRecord* record) {
  CDMEvent* kernel = record->kernel;
  switch (record->kind) {
    case SocketKind::kConnection:
      bufferevent_disable(record->bev, EV_READ | EV_WRITE);
      bufferevent_setcb(record->bev, nullptr, nullptr, nullptr, nullptr);
      bufferevent_free(record->bev);
      if (record->tls) break;  // the buffered connection closes it
      [[fallthrough]];
    case SocketKind::kAccepted:
      if (evutil_closesocket(record->fd) != 0)
        kernel->Log(QorLog::kWarning, "evutil_closesokcet %u with error %d", record->id,
                    EVUTIL_SOCKET_ERROR());
      break;
    case SocketKind::kListener:
      evconnlistener_disable(record->listener);
      evconnlistener_free(record->listener);
      break;
  }
  if (record->handlers && record->handlers->close && record->user) {
    QueueNet(kernel, NetCmd::kCloseNotice,
             {static_cast<intptr_t>(record->id), reinterpret_cast<intptr_t>(record->user),
              reinterpret_cast<intptr_t>(record->handlers->close)});
  }
  delete record;
}

void CloseOnEventThread(int, void* record) { CloseRecord(static_cast<SocketRecord*>(record)); }

// --- closing once the output is out (event thread) ---------------------------------

// Output written, the peer gone, or no progress in time: the connection goes,
// from the loop rather than inside its own callback. The posted close owns
// it from then on; when the loop is ending the instance's end frees it.
void OnFlushed(bufferevent* bev, void* ctx) {
  bufferevent_setcb(bev, nullptr, nullptr, nullptr, nullptr);
  auto* record = static_cast<SocketRecord*>(ctx);
  CDMEvent* kernel = record->kernel;
  if (kernel->event_thread->Post(&CloseOnEventThread, 0, record) == 0) kernel->flushing.erase(record);
}

void OnFlushEvent(bufferevent* bev, short, void* ctx) { OnFlushed(bev, ctx); }

void FlushOnEventThread(int, void* ptr) {
  auto* record = static_cast<SocketRecord*>(ptr);
  const CEventThread* thread = record->kernel->event_thread.get();
  // Nothing to write, or the loop is ending: it goes at once.
  if (record->kind != SocketKind::kConnection || !thread || !thread->running() ||
      evbuffer_get_length(bufferevent_get_output(record->bev)) == 0) {
    CloseRecord(record);
    return;
  }
  record->kernel->flushing.insert(record);
  bufferevent_disable(record->bev, EV_READ);
  bufferevent_setwatermark(record->bev, EV_WRITE, 0, 0);
  timeval wait{kFlushWaitSeconds, 0};
  bufferevent_set_timeouts(record->bev, nullptr, &wait);
  bufferevent_setcb(record->bev, nullptr, &OnFlushed, &OnFlushEvent, record);
  bufferevent_enable(record->bev, EV_WRITE);
}

}  // namespace

// --- registration ------------------------------------------------------------

uint32_t ConnectSocket(CDMEvent& kernel, const char* address, unsigned short port,
                       const SocketHandlers& handlers, void* user, ssl_st* session) {
  AutoLock lock(kernel.lock);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (!kernel.ready() || !address || evutil_inet_pton(AF_INET, address, &to.sin_addr) != 1) {
    if (kernel.ready()) kernel.Log(QorLog::kError, "fail to connect %s:%d", address ? address : "", port);
    if (session) SSL_free(session);
    return kFailed;
  }
  auto* record = new SocketRecord;
  record->kernel = &kernel;
  record->kind = SocketKind::kConnection;
  record->handlers = &handlers;
  record->user = user;
  record->tls = session != nullptr;
  record->id = kernel.NewSocketId();
  // A TLS connection closes its socket and frees its session itself.
  bufferevent* bev =
      session ? bufferevent_openssl_socket_new(kernel.base(), -1, session, BUFFEREVENT_SSL_CONNECTING,
                                               BEV_OPT_THREADSAFE | BEV_OPT_CLOSE_ON_FREE)
              : bufferevent_socket_new(kernel.base(), -1, BEV_OPT_THREADSAFE);
  if (!bev) {
    kernel.Log(QorLog::kError, "couldn't create socket buffereveent");
    if (session) SSL_free(session);
    delete record;
    return kFailed;
  }
  bufferevent_setcb(bev, &OnRead, nullptr, &OnEvent, record);
  SetIoSizes(bev);
  if (bufferevent_socket_connect(bev, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    kernel.Log(QorLog::kError, "fail to connect %s:%d", address, port);
    bufferevent_free(bev);
    delete record;
    return kFailed;
  }
  record->bev = bev;
  record->fd = bufferevent_getfd(bev);
  bufferevent_enable(bev, EV_WRITE);
  kernel.sockets[record->id] = record;
  return record->id;
}

bool AdoptSocket(CDMEvent& kernel, uint32_t accepted, const SocketHandlers& handlers, void* user,
                 int read_timeout) {
  AutoLock lock(kernel.lock);
  if (!kernel.ready()) return false;
  auto it = kernel.sockets.find(accepted);
  if (it == kernel.sockets.end() || it->second->kind != SocketKind::kAccepted) {
    kernel.Log(QorLog::kMessage, "socket %u not existed on create connection", accepted);
    return false;
  }
  SocketRecord* record = it->second;
  bufferevent* bev = bufferevent_socket_new(kernel.base(), record->fd, BEV_OPT_THREADSAFE);
  if (!bev) {
    kernel.Log(QorLog::kError, "couldn't create socket buffereveent");
    return false;
  }
  if (read_timeout >= 1) {
    timeval tv{read_timeout / 1000000, read_timeout % 1000000};
    bufferevent_set_timeouts(bev, &tv, nullptr);
  }
  if (!qor_platform::SetTcpNoDelay(record->fd, true))
    kernel.Log(QorLog::kWarning, "set sock %u no delay fail with error %u", accepted,
               win::GetLastError());
  record->kind = SocketKind::kConnection;
  record->bev = bev;
  record->handlers = &handlers;
  record->user = user;
  bufferevent_setcb(bev, &OnRead, nullptr, &OnEvent, record);
  SetIoSizes(bev);
  if (bufferevent_enable(bev, EV_READ | EV_WRITE) != 0) {
    kernel.Log(QorLog::kError, "couldn't enable bufferevent read and write");
    bufferevent_setcb(bev, nullptr, nullptr, nullptr, nullptr);
    bufferevent_free(bev);
    record->kind = SocketKind::kAccepted;
    record->bev = nullptr;
    record->handlers = nullptr;
    record->user = nullptr;
    return false;
  }
  return true;
}

uint32_t ListenSocket(CDMEvent& kernel, unsigned short port, const SocketHandlers& handlers, void* user) {
  AutoLock lock(kernel.lock);
  if (!kernel.ready()) return kFailed;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  auto* record = new SocketRecord;
  record->kernel = &kernel;
  record->kind = SocketKind::kListener;
  record->handlers = &handlers;
  record->user = user;
  record->id = kernel.NewSocketId();
  // Linux refuses a port that a closed connection still holds in TIME_WAIT
  // unless it may be reused, as Windows allows by default.
  record->listener = evconnlistener_new_bind(
      kernel.base(), &OnAccept, record,
      LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE | LEV_OPT_THREADSAFE | LEV_OPT_CLOSE_ON_EXEC, kBacklog,
      reinterpret_cast<sockaddr*>(&at), sizeof at);
  if (!record->listener) {
    kernel.Log(QorLog::kError, "Couldn't create listener");
    delete record;
    return kFailed;
  }
  evconnlistener_set_error_cb(record->listener, &OnAcceptError);
  record->fd = evconnlistener_get_fd(record->listener);
  kernel.sockets[record->id] = record;
  return record->id;
}

bool CloseSocket(CDMEvent& kernel, uint32_t sock) {
  AutoLock lock(kernel.lock);
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end()) {
    kernel.Log(QorLog::kWarning, "socket %u not existed on close", sock);
    return false;
  }
  SocketRecord* record = it->second;
  kernel.sockets.erase(it);
  // With the loop gone (the instance is ending) nothing runs beside us.
  if (kernel.event_thread->Post(&CloseOnEventThread, 0, record) != 0) CloseRecord(record);
  return true;
}

bool CloseSocketAfterOutput(CDMEvent& kernel, uint32_t sock, const LastWords& last_words) {
  AutoLock lock(kernel.lock);
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end()) {
    kernel.Log(QorLog::kWarning, "socket %u not existed on close", sock);
    return false;
  }
  SocketRecord* record = it->second;
  if (record->kind == SocketKind::kConnection) {
    evbuffer* output = bufferevent_get_output(record->bev);
    evbuffer_lock(output);
    last_words(output, record->user, record->handlers);
    evbuffer_unlock(output);
  }
  kernel.sockets.erase(it);
  // With the loop gone (the instance is ending) nothing runs beside us.
  if (kernel.event_thread->Post(&FlushOnEventThread, 0, record) != 0) CloseRecord(record);
  return true;
}

bool PeerAddress(CDMEvent& kernel, uint32_t sock, std::string* address, unsigned short* port) {
  AutoLock lock(kernel.lock);
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end() || it->second->kind != SocketKind::kConnection) return false;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  char text[INET_ADDRSTRLEN];
  if (getpeername(it->second->fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      peer.sin_family != AF_INET || !evutil_inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
    return false;
  *address = text;
  *port = ntohs(peer.sin_port);
  return true;
}

void CloseAllSockets(CDMEvent& kernel) {
  for (auto& entry : kernel.sockets) CloseRecord(entry.second);
  kernel.sockets.clear();
  for (SocketRecord* record : kernel.flushing) CloseRecord(record);
  kernel.flushing.clear();
}

void QueuePacket(SocketRecord& record, PacketBlock data, uint32_t length) {
  // Counted before it is queued, so that its delivery never comes first.
  const size_t queued = record.queued_bytes.load(std::memory_order_relaxed) + length;
  record.queued_bytes.store(queued, std::memory_order_relaxed);
  record.kernel->Queue(new ReadCmd(record.kernel, record.id, std::move(data), length),
                       CCmdExecutor::PRIORITY_HIGH);
  // The last look at the deliveries overcounts what waits: the delivery
  // thread's line is read again only when that passes the bound.
  if (queued - record.delivered_seen.load(std::memory_order_relaxed) <= kMostUndeliveredInput) return;
  const size_t delivered = record.delivered_bytes.load(std::memory_order_acquire);
  record.delivered_seen.store(delivered, std::memory_order_relaxed);
  if (queued - delivered <= kMostUndeliveredInput || record.reading_paused.load()) return;
  // Under the connection's lock, which a resume takes too. Marked first and
  // looked at again: a delivery that brought the count down meanwhile either
  // sees the mark and resumes, or is seen here.
  record.reading_paused.store(true);
  if (queued - record.delivered_bytes.load() > kResumeInput)
    bufferevent_disable(record.bev, EV_READ);
  else
    record.reading_paused.store(false);
}

bool HoldReading(CDMEvent& kernel, uint32_t sock, bool hold) {
  AutoLock lock(kernel.lock);
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end() || it->second->kind != SocketKind::kConnection || !it->second->bev)
    return false;
  SocketRecord* record = it->second;
  bufferevent_lock(record->bev);
  if (record->reading_held.exchange(hold) != hold) {
    if (hold)
      bufferevent_disable(record->bev, EV_READ);
    else if (!record->reading_paused.load() && !record->overflowed)
      ResumeReading(record->bev);
  }
  bufferevent_unlock(record->bev);
  return true;
}

void ResumeReading(bufferevent* bev) {
  bufferevent_enable(bev, EV_READ);
  event_active(&bev->ev_read, EV_READ, 1);
}

bool CheckOutput(SocketRecord& record, size_t before) {
  if (record.overflowed) return false;
  if (before <= kMostUnsentOutput) return true;
  record.overflowed = true;
  evbuffer* output = bufferevent_get_output(record.bev);
  record.kernel->Log(QorLog::kError, "sock %u closed: more than %zu bytes of output unsent", record.id,
                     kMostUnsentOutput);
  evbuffer_drain(output, evbuffer_get_length(output));
  bufferevent_disable(record.bev, EV_READ | EV_WRITE);
  QueueNet(record.kernel, NetCmd::kEvent,
           {static_cast<intptr_t>(record.id), BEV_EVENT_ERROR | BEV_EVENT_WRITING});
  return false;
}

namespace {

// Delivery thread, under `lock`: the record of a connection whose packet of
// `length` bytes is about to be handed over; reading goes on again once
// little enough waits.
SocketRecord* TakeDelivered(CDMEvent& kernel, uint32_t sock, uint32_t length) {
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end() || it->second->kind != SocketKind::kConnection) return nullptr;
  SocketRecord* record = it->second;
  // Only this thread writes it, under `lock`: a plain add, and a store that
  // orders it before the look at the mark below, as the event thread's mark
  // is ordered before its look at this count.
  const size_t delivered = record->delivered_bytes.load(std::memory_order_relaxed) + length;
  record->delivered_bytes.store(delivered);
  if (record->reading_paused.load() && record->queued_bytes.load() - delivered <= kResumeInput) {
    bufferevent_lock(record->bev);
    if (record->reading_paused.load() &&
        record->queued_bytes.load() - record->delivered_bytes.load() <= kResumeInput) {
      record->reading_paused.store(false);
      if (!record->overflowed && !record->reading_held.load()) ResumeReading(record->bev);
    }
    bufferevent_unlock(record->bev);
  }
  return record;
}

}  // namespace

bool FindUser(CDMEvent& kernel, uint32_t sock, SocketKind kind, void** user,
              const SocketHandlers** handlers) {
  AutoLock lock(kernel.lock);
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end() || it->second->kind != kind) return false;
  *user = it->second->user;
  *handlers = it->second->handlers;
  return true;
}

SocketRecord* LockedOutput(CDMEvent& kernel, uint32_t sock, evbuffer** output) {
  kernel.lock.Enter();
  auto it = kernel.sockets.find(sock);
  if (it == kernel.sockets.end() || it->second->kind != SocketKind::kConnection) {
    kernel.Log(QorLog::kMessage, "socket %u not existed on send", sock);
    kernel.lock.Leave();
    return nullptr;
  }
  *output = bufferevent_get_output(it->second->bev);
  if (!*output) {
    kernel.Log(QorLog::kError, "socket %u has empty output evbuffer", sock);
    kernel.lock.Leave();
    return nullptr;
  }
  evbuffer_lock(*output);
  return it->second;
}

size_t OutputLength(evbuffer* output) { return evbuffer_get_length(output); }

void UnlockOutput(CDMEvent& kernel, evbuffer* output) {
  evbuffer_unlock(output);
  kernel.lock.Leave();
}

// --- delivery thread -------------------------------------------------------------

NetCmd::~NetCmd() {
  // A close notice dropped unrun still frees the user record.
  if (type == kCloseNotice && args.size() == 3 && args[1] != 0) {
    reinterpret_cast<void (*)(void*)>(args[2])(reinterpret_cast<void*>(args[1]));
  }
}

int NetCmd::Execute() {
  if (args.empty()) return 1;
  const uint32_t sock = static_cast<uint32_t>(args[0]);
  void* user = nullptr;
  const SocketHandlers* handlers = nullptr;
  switch (type) {
    case kAccept: {
      const uint32_t accepted = static_cast<uint32_t>(args[1]);
      if (!FindUser(*kernel, sock, SocketKind::kListener, &user, &handlers)) {
        kernel->Log(QorLog::kMessage, "listener %u not existed on accept connection command", sock);
      } else if (!handlers->accept) {
        kernel->Log(QorLog::kWarning, "accept callback not supported on listener %u", sock);
      } else {
        handlers->accept(*kernel, sock, accepted, user);
        return 1;
      }
      CloseSocket(*kernel, accepted);  // nobody takes it
      return 1;
    }
    case kAcceptError:
      if (!FindUser(*kernel, sock, SocketKind::kListener, &user, &handlers)) {
        kernel->Log(QorLog::kMessage, "listener %u not existed on accept error command", sock);
      } else if (!handlers->accept_error) {
        kernel->Log(QorLog::kWarning, "accept error callback not supported on listener %u", sock);
      } else {
        handlers->accept_error(*kernel, sock, user);
      }
      return 1;
    case kEvent: {
      const intptr_t flags = args[1];
      if (!FindUser(*kernel, sock, SocketKind::kConnection, &user, &handlers)) {
        kernel->Log(QorLog::kMessage, "socket %u not existed on event command", sock);
      } else if (!handlers->status) {
        kernel->Log(QorLog::kWarning, "status callback not supported on socket %u", sock);
      } else {
        SOCKET_STATUS status = SOCKET_CLOSED;
        if (flags & BEV_EVENT_CONNECTED) {
          status = SOCKET_CONNECTED;
        } else if ((flags & BEV_EVENT_TIMEOUT) && (flags & BEV_EVENT_READING)) {
          status = SOCKET_READ_TIMEOUT;
        }
        handlers->status(*kernel, sock, user, status);
      }
      return 1;
    }
    case kReadError:
      if (!FindUser(*kernel, sock, SocketKind::kConnection, &user, &handlers)) {
        kernel->Log(QorLog::kMessage, "socket %u not existed on read error command", sock);
      } else if (!handlers->status) {
        kernel->Log(QorLog::kWarning, "status callback not supported on socket %u", sock);
      } else {
        handlers->status(*kernel, sock, user, SOCKET_READ_ERROR);
      }
      return 1;
    case kCloseNotice:
      if (args.size() == 3 && args[1] != 0) {
        reinterpret_cast<void (*)(void*)>(args[2])(reinterpret_cast<void*>(args[1]));
        args[1] = 0;
      }
      return 1;
    default: return 1;
  }
}

void* ReadCmd::operator new(size_t bytes) {
  void* block = TakeBytes(bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void ReadCmd::operator delete(void* block, size_t bytes) { GiveBytes(block, bytes); }

int ReadCmd::Execute() {
  // The event thread filled the block a moment ago: its first lines come
  // over while the socket is looked up, not when the head is read.
  for (uint32_t at = 0; at < len && at < kPrefetchedPacketBytes; at += 64) __builtin_prefetch(data.get() + at);
  void* user = nullptr;
  const SocketHandlers* handlers = nullptr;
  {
    AutoLock lock(kernel->lock);
    SocketRecord* record = TakeDelivered(*kernel, sock, len);
    if (record) {
      user = record->user;
      handlers = record->handlers;
    }
  }
  if (!handlers) {
    kernel->Log(QorLog::kMessage, "sock %u not existed on socket read command", sock);
    return 1;
  }
  handlers->packet(*kernel, sock, user, data.get(), len);
  return 1;
}

}  // namespace qor_base
