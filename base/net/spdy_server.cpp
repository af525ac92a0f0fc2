// The SPDY server: a listening thread that spreads accepted sockets over
// the workers by their connection counts, and the server sessions on the
// workers.
#include <event2/listener.h>
#include <event2/util.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "base/log/qor_log.h"
#include "base/net/spdy_engine_internal.h"
#include "platform/spdy/protocol_names.h"

namespace qor_base {

namespace {

// OnPosted returns at once on any other kind and leaves its payload alone, so a new kind needs its
// own branch there.
constexpr int kAcceptedKind = 0;
constexpr int kBacklog = 128;

// Runs on the listening thread's loop. The accepted socket belongs to this code, so an abandoned
// thread closes it without touching the server.
void OnListenerAccept(evconnlistener*, evutil_socket_t fd, sockaddr*, int, void* ctx) {
  auto* thread = static_cast<CListenThread*>(ctx);
  if (thread->abandoned()) {
    evutil_closesocket(fd);
    return;
  }
  thread->server()->OnAccept(static_cast<int>(fd));
}

// The number itself travels in the pointer, so there is nothing to free: socket 7 becomes the
// pointer value 7. Socket 0 becomes a null pointer, so a null payload must not be taken for a
// missing one.
void* SocketAsPayload(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd)); }
int PayloadAsSocket(void* payload) { return static_cast<int>(reinterpret_cast<intptr_t>(payload)); }

}  // namespace

CNetServer::CNetServer() : log_(QorLog::GetInstance()) {}

// A derived class has to stop the threads in its own destructor: by now its CloseOn is out of
// reach and the empty one here would run.
CNetServer::~CNetServer() { StopThreads(); }

// The listening loop starts last, because OnAccept reads workers_ without a lock and needs the
// list complete and not empty.
bool CNetServer::StartThreads(uint16_t version, const char* address, unsigned short port, int workers) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  if (!address || evutil_inet_pton(AF_INET, address, &at.sin_addr) != 1 ||
      spdy::ProtocolName(version).empty()) {
    log_->OutputA(LogFormat(QorLog::kError), "spdy: no server on %s:%d with version %d",
                  address ? address : "", port, version);
    return false;
  }
  auto listen_thread = std::make_unique<CListenThread>(log_, this);
  if (!listen_thread->SetUp()) return false;
  listener_ = evconnlistener_new_bind(listen_thread->base(), &OnListenerAccept, listen_thread.get(),
                                      LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE | LEV_OPT_THREADSAFE,
                                      kBacklog, reinterpret_cast<sockaddr*>(&at), sizeof at);
  if (!listener_) {
    log_->OutputA(LogFormat(QorLog::kError), "spdy: cannot listen on %s:%d", address, port);
    return false;
  }
  // Port 0 lets the system choose a port, so the real one is read back from the socket.
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(evconnlistener_get_fd(listener_), reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  for (int i = 0; i < workers; ++i) {
    auto worker = std::make_unique<CWorkThread>(log_, this, i);
    // A worker that cannot start is skipped (logged by its thread).
    if (worker->SetUp() && worker->Start()) workers_.push_back(std::move(worker));
  }
  // The listener hangs on the event base of listen_thread, so it is freed before that thread
  // object goes out of scope.
  if (workers_.empty() || !listen_thread->Start()) {
    evconnlistener_free(listener_);
    listener_ = nullptr;
    for (auto& worker : workers_)
      if (!StopAndFree(worker, [](CWorkThread*) {})) let_go_.store(true);
    workers_.clear();
    return false;
  }
  listen_thread_ = std::move(listen_thread);
  started_ = true;
  return true;
}

// The listening thread goes first, so that no socket is handed to a worker that is being stopped.
// Returns false only when nothing was started; a thread that would not stop shows in let_go_
// instead.
bool CNetServer::StopThreads() {
  if (!started_) return false;
  bool freed = StopAndFree(listen_thread_, [this](CListenThread*) {
    evconnlistener_free(listener_);
    listener_ = nullptr;
  });
  // StopAndFree stands left of the && so that each worker is stopped even after an earlier one
  // failed.
  for (auto& worker : workers_)
    freed = StopAndFree(worker, [this](CWorkThread* thread) { CloseOn(thread); }) && freed;
  if (!freed) let_go_.store(true);
  workers_.clear();
  port_ = 0;
  started_ = false;
  return true;
}

void CNetServer::CloseOn(CWorkThread*) {}

void CNetServer::OnAccept(int fd) {
  // The fewest connections; the first on a tie.
  CWorkThread* chosen = nullptr;
  // With counts 3, 1, 1 the second worker is chosen.
  for (auto& worker : workers_) {
    if (!chosen || worker->connections().load() < chosen->connections().load()) chosen = worker.get();
  }
  // Counted at once, so that the next accept sees it.
  ++chosen->connections();
  // A failed post leaves the socket here, so the count is taken back and the socket closed.
  if (chosen->PostWork(kAcceptedKind, SocketAsPayload(fd)) != 0) {
    --chosen->connections();
    evutil_closesocket(fd);
  }
}

void CNetServer::OnPosted(CWorkThread* thread, int kind, void* payload) {
  if (kind != kAcceptedKind) return;
  const int fd = PayloadAsSocket(payload);
  // A count of 4 became 5 in OnAccept, is 4 again here, and returns to 5 only if the connection is
  // made.
  --thread->connections();  // NewConnection counts it again
  if (!thread->running()) {
    evutil_closesocket(fd);
    return;
  }
  // A bufferevent needs a socket that does not block its loop.
  evutil_make_socket_nonblocking(fd);
  Connection* conn = NewConnection(thread, fd, nullptr);
  if (!conn) {
    evutil_closesocket(fd);
    return;
  }
  OnNewConnection(conn);
}

void CNetServer::OnRead(Connection* conn) {
  if (conn->session) OnData(conn, conn->session);
}

void CNetServer::OnWritten(Connection* conn) {
  if (conn->session) OnSessionWritten(conn, conn->session);
}

void CNetServer::OnEvent(Connection* conn, short what) {
  if (conn->session) OnSessionEvent(conn, conn->session, what);
}

// An override takes over conn and must close and delete it or give it to a session.
void CNetServer::OnNewConnection(Connection* conn) {
  CloseConnection(conn);
  delete conn;
}
void CNetServer::OnData(Connection*, easyspdy_session*) {}
void CNetServer::OnSessionWritten(Connection*, easyspdy_session*) {}
void CNetServer::OnSessionEvent(Connection*, easyspdy_session*, short) {}

// The callbacks are copied, so the caller's struct may go afterwards. A worker count of 0 or less
// becomes 1.
CQorSpdySer::CQorSpdySer(int version, const easyspdy_server_callbacks* callbacks, int worker_count,
                         void* user)
    : CSpdySessionContainer(true),
      version_(version),
      worker_count_(std::max(1, worker_count)),
      user_(user) {
  if (callbacks) callbacks_ = *callbacks;
}

CQorSpdySer::~CQorSpdySer() { Halt(); }

// Unlike Stop, this calls no status callback.
void CQorSpdySer::Halt() {
  std::lock_guard<std::mutex> lock(start_lock_);
  StopThreads();
}

void CQorSpdySer::Report(int code) {
  if (callbacks_.on_server_status)
    callbacks_.on_server_status(static_cast<easyspdy_server*>(this), code, user_);
}

// The status is reported after the lock is released, since a callback that calls Start or Stop
// would otherwise block on it. A server already started returns -1 without a report.
int CQorSpdySer::Start(const char* address, unsigned short port) {
  bool ok;
  {
    std::lock_guard<std::mutex> lock(start_lock_);
    if (started_) return -1;
    // The range is checked before the cast, which would turn 65539 into 3.
    ok = version_ > 0 && version_ <= 0xFFFF &&
         StartThreads(static_cast<uint16_t>(version_), address, port, worker_count_);
  }
  Report(ok ? EASYSPDY_SERVER_STARTED : EASYSPDY_SERVER_START_FAILED);
  return ok ? 0 : -1;
}

int CQorSpdySer::Stop() {
  bool stopped;
  {
    std::lock_guard<std::mutex> lock(start_lock_);
    stopped = StopThreads();
  }
  Report(stopped ? EASYSPDY_SERVER_STOPPED : EASYSPDY_SERVER_NOT_RUNNING);
  return stopped ? 0 : -1;
}

// A session made here owns conn, and FreeSession deletes both; without one, conn is still ours to
// delete. on_session runs on the worker's loop before any input is read, so callbacks set in it
// see the first frame.
void CQorSpdySer::OnNewConnection(Connection* conn) {
  easyspdy_session* session = callbacks_.on_session
                                  ? MakeSession(conn, this, static_cast<easyspdy_server*>(this),
                                                static_cast<uint16_t>(version_), log_)
                                  : nullptr;
  if (!session) {
    CloseConnection(conn);
    delete conn;
    return;
  }
  callbacks_.on_session(static_cast<easyspdy_server*>(this), session, user_);
}

void CQorSpdySer::OnData(Connection*, easyspdy_session* session) { ReceiveOnSession(session); }

void CQorSpdySer::OnSessionEvent(Connection*, easyspdy_session* session, short what) {
  EventOnSession(session, what);
}

// The sessions lose their connections but stay allocated until easyspdy_session_del.
void CQorSpdySer::CloseOn(CWorkThread* thread) { CloseConnectionsOn(thread); }

}  // namespace qor_base

extern "C" {

easyspdy_server* easyspdy_server_new(int version, const easyspdy_server_callbacks* callbacks,
                                     const int* worker_count, void* user) {
  return new easyspdy_server(version, callbacks, worker_count ? *worker_count : 1, user);
}

void easyspdy_server_del(easyspdy_server* server) {
  if (!server) return;
  // The threads end before the object's destructors begin.
  server->Halt();
  // Read only after Halt, which may set it.
  if (server->let_go()) {
    // A loop still running may be inside the server: left, never freed.
    qor_base::QorLog::GetInstance()->OutputA(qor_base::LogFormat(qor_base::QorLog::kError),
                                             "spdy server: a thread did not stop, the server is left");
    qor_base::KeepForLetGoThread(server);
    return;
  }
  delete server;
}

// Unlike easyspdy_server_del, this needs a server that is not null.
int easyspdy_server_start(easyspdy_server* server, const char* address, unsigned short port) {
  return server->Start(address, port);
}

int easyspdy_server_stop(easyspdy_server* server) { return server->Stop(); }

}  // extern "C"
