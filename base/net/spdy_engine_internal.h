// The engine behind easyspdy.h: the records of the C interface, the event
// threads that carry connections (CWorkThread, CListenThread), the client
// (CNetClient, CQorSpdyClient) and the server (CNetServer, CQorSpdySer), and
// the per-owner map of sessions (CSpdySessionContainer).
//
// Threads: a connection, its session and its framer belong to the worker
// thread that carries it; its bufferevent callbacks and the items posted to
// that thread run there. The container's map (under its mutex) and the
// workers' connection counts (atomic) are the only things shared. Start and
// stop belong to the owner's caller; while they run, no callback of the
// stopped threads does.
//
// A thread whose loop does not end within its stop's wait is let go
// (CEventThread::abandoned): the callback it is inside may finish, and from
// then on it runs nothing more for its owner or the user (its bufferevent,
// listener and session callbacks and its posted items return at once). What
// it may still touch is never freed: the thread, its base, its connections
// and sessions (easyspdy_session_del leaves them), and its owner
// (easyspdy_client_del and easyspdy_server_del leave an owner with such a
// thread, logged).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/net/easyspdy.h"
#include "base/net/event_thread_internal.h"
#include "platform/spdy/session.h"

struct bufferevent;
struct evconnlistener;
struct ssl_st;

struct easyspdy_headers {
  std::vector<std::pair<std::string, std::string>> pairs;
};

struct easyspdy_stream {
  int32_t id = 0;
  int32_t assoc_id = 0;
  uint8_t flags = 0;
  uint8_t pri = 0;
  easyspdy_headers headers;
  std::string data;
  int32_t data_size = 0;
  // While the stream waits for its end: the bytes of its headers and data,
  // counted in its session's incomplete_bytes, and whether the peer opened
  // it (counted in its peer_streams).
  size_t held = 0;
  bool by_peer = false;
};

namespace qor_base {

class CWorkThread;
class CSpdySessionContainer;
struct Connection;

// What a worker thread's owner does with its events.
class CWorkHandler {
 public:
  virtual ~CWorkHandler() = default;
  // 0: an item posted with CWorkThread::PostWork arrived (on a thread that is
  // stopping too: the handler then gives the payload up).
  virtual void OnPosted(CWorkThread* thread, int kind, void* payload) = 0;
  // 1: the connection has input.
  virtual void OnRead(Connection* conn) = 0;
  // 2: the connection's output was written.
  virtual void OnWritten(Connection* conn) = 0;
  // 3: a bufferevent event (BEV_EVENT_* flags).
  virtual void OnEvent(Connection* conn, short what) = 0;
};

class CListenHandler {
 public:
  virtual ~CListenHandler() = default;
  // A socket was accepted, on the listening thread.
  virtual void OnAccept(int fd) = 0;
};

class CWorkThread : public CEventThread {
 public:
  CWorkThread(QorLog* log, CWorkHandler* handler, int index)
      : CEventThread(log), handler_(handler), index_(index) {}

  // Queues handler->OnPosted(this, kind, payload): 0, or -1 when the thread
  // is not running.
  int PostWork(int kind, void* payload);

  CWorkHandler* handler() const { return handler_; }
  int index() const { return index_; }
  std::atomic<int>& connections() { return connections_; }

 private:
  CWorkHandler* const handler_;
  const int index_;
  std::atomic<int> connections_{0};
};

class CListenThread : public CEventThread {
 public:
  CListenThread(QorLog* log, CListenHandler* server) : CEventThread(log), server_(server) {}
  CListenHandler* server() const { return server_; }

 private:
  CListenHandler* const server_;
};

// One connection on a worker thread: its bufferevent (closing the socket,
// and for TLS freeing the session and context, when freed) and its session
// once there is one. Once its thread has stopped, bev and thread are null.
struct Connection {
  CWorkThread* thread = nullptr;
  bufferevent* bev = nullptr;
  easyspdy_session* session = nullptr;
  int fd = -1;
};

// A new connection on the thread with the handler's callbacks (reading and
// writing on), counted on the thread; null, logged, when none can be made.
// fd -1 with a TLS session or none: a socket made by the connect.
Connection* NewConnection(CWorkThread* thread, int fd, ssl_st* tls);
// Frees the bufferevent and uncounts the connection; the record stays.
void CloseConnection(Connection* conn);

// Sessions by socket, of one client or server.
class CSpdySessionContainer {
 public:
  explicit CSpdySessionContainer(bool server_sessions) : server_sessions_(server_sessions) {}
  virtual ~CSpdySessionContainer() = default;

  bool server_sessions() const { return server_sessions_; }
  void Add(easyspdy_session* session);
  // Removes the session if it is the one under its socket.
  void Remove(easyspdy_session* session);
  // The session under the socket if it is still the one of that serial.
  easyspdy_session* Find(int fd, uint64_t serial);
  // Closes the connection of every session carried by the stopped thread.
  void CloseConnectionsOn(CWorkThread* thread);

 private:
  const bool server_sessions_;
  std::mutex lock_;
  std::map<int, easyspdy_session*> sessions_;  // under lock_
};

// A session for the connection, on its thread, entered in the container; null
// (logged) when the framer cannot be made.
easyspdy_session* MakeSession(Connection* conn, CSpdySessionContainer* container, void* owner,
                              uint16_t version, QorLog* log);
// The session's input through the framer (all of it), then its output.
void ReceiveOnSession(easyspdy_session* session);
// An event on an established session: the peer's end or a broken link.
void EventOnSession(easyspdy_session* session, short what);

// Stops a thread and frees it, with what its owner closes between the two;
// a thread let go (still in its loop) is never freed: false then.
template <typename Thread, typename Between>
bool StopAndFree(std::unique_ptr<Thread>& thread, Between between) {
  if (!thread) return true;
  thread->Stop();
  if (thread->abandoned()) {
    KeepForLetGoThread(thread.release());
    return false;
  }
  between(thread.get());
  thread->CleanUp();
  thread.reset();
  return true;
}

// Whether the session's thread was let go: nothing more of it reaches the user.
bool LetGo(const easyspdy_session* session);

// --- the client ---------------------------------------------------------------

struct ConnectRecord {
  uint16_t version = 3;
  uint8_t use_tls = 0;
  easyspdy_connect_callbacks callbacks{};
  void* user = nullptr;
};

struct ConnectRequest {
  std::string address;
  unsigned short port = 0;
  std::string tls_host;  // what the certificate is checked against; empty: the address
  ConnectRecord record;
};

class CNetClient : public CWorkHandler {
 public:
  CNetClient();
  ~CNetClient() override;

  int Start();
  int Stop();
  // A stop let the thread go: the client must never be freed.
  bool let_go() const { return let_go_.load(); }
  // Queues the request on the thread: 0, or -1 (the request freed).
  int Connect(std::unique_ptr<ConnectRequest> request);

  void OnPosted(CWorkThread* thread, int kind, void* payload) override;
  void OnRead(Connection* conn) override;
  void OnWritten(Connection* conn) override;
  void OnEvent(Connection* conn, short what) override;

  // 4 to 8.
  virtual void OnConnectFailed(Connection* conn, ConnectRequest* request, int why, int error);
  virtual void OnConnected(Connection* conn, ConnectRequest* request);
  virtual void OnData(Connection* conn, easyspdy_session* session);
  virtual void OnSessionWritten(Connection* conn, easyspdy_session* session);
  virtual void OnSessionEvent(Connection* conn, easyspdy_session* session, short what);

 protected:
  // What the client closes when its thread stops, before the base goes.
  virtual void CloseOn(CWorkThread* thread);
  void StartConnect(CWorkThread* thread, std::unique_ptr<ConnectRequest> request);

  QorLog* const log_;
  // Lock order: start_lock_ (Start and Stop, held while the thread is joined)
  // before post_lock_ (Connect). A callback on the thread connects under
  // post_lock_ alone, so a Stop joining that thread never waits on it.
  std::mutex start_lock_;
  std::mutex post_lock_;
  std::unique_ptr<CWorkThread> thread_;                             // set and freed under start_lock_
  bool started_ = false;                                            // under post_lock_
  std::map<Connection*, std::unique_ptr<ConnectRequest>> pending_;  // the thread's
  // Connects the stopping thread gave up, reported when Stop returns.
  std::vector<std::unique_ptr<ConnectRequest>> refused_;
  std::atomic<bool> let_go_{false};
};

class CQorSpdyClient : public CNetClient, public CSpdySessionContainer {
 public:
  CQorSpdyClient() : CSpdySessionContainer(false) {}
  ~CQorSpdyClient() override;

  void OnConnectFailed(Connection* conn, ConnectRequest* request, int why, int error) override;
  void OnConnected(Connection* conn, ConnectRequest* request) override;
  void OnData(Connection* conn, easyspdy_session* session) override;
  void OnSessionEvent(Connection* conn, easyspdy_session* session, short what) override;

 protected:
  void CloseOn(CWorkThread* thread) override;
};

// --- the server ---------------------------------------------------------------

class CNetServer : public CListenHandler, public CWorkHandler {
 public:
  CNetServer();
  ~CNetServer() override;

  // Listens and starts `workers` workers: true on success.
  bool StartThreads(uint16_t version, const char* address, unsigned short port, int workers);
  // false when not started.
  bool StopThreads();
  unsigned short port() const { return port_; }
  // A stop let a thread go: the server must never be freed.
  bool let_go() const { return let_go_.load(); }
  // The worker that carries a connection.
  static int WorkerIndex(const Connection* conn) { return conn->thread->index(); }

  void OnAccept(int fd) override;
  void OnPosted(CWorkThread* thread, int kind, void* payload) override;
  void OnRead(Connection* conn) override;
  void OnWritten(Connection* conn) override;
  void OnEvent(Connection* conn, short what) override;

  // A new connection exists.
  virtual void OnNewConnection(Connection* conn);
  virtual void OnData(Connection* conn, easyspdy_session* session);
  virtual void OnSessionWritten(Connection* conn, easyspdy_session* session);
  virtual void OnSessionEvent(Connection* conn, easyspdy_session* session, short what);

 protected:
  virtual void CloseOn(CWorkThread* thread);

  QorLog* const log_;
  std::mutex start_lock_;
  std::unique_ptr<CListenThread> listen_thread_;
  evconnlistener* listener_ = nullptr;
  std::vector<std::unique_ptr<CWorkThread>> workers_;
  unsigned short port_ = 0;
  bool started_ = false;
  std::atomic<bool> let_go_{false};
};

class CQorSpdySer : public CNetServer, public CSpdySessionContainer {
 public:
  CQorSpdySer(int version, const easyspdy_server_callbacks* callbacks, int worker_count, void* user);
  ~CQorSpdySer() override;

  int Start(const char* address, unsigned short port);
  int Stop();
  // Stops without a report (deleting the server).
  void Halt();

  void OnNewConnection(Connection* conn) override;
  void OnData(Connection* conn, easyspdy_session* session) override;
  void OnSessionEvent(Connection* conn, easyspdy_session* session, short what) override;

 protected:
  void CloseOn(CWorkThread* thread) override;

 private:
  void Report(int code);

  const int version_;
  const int worker_count_;
  easyspdy_server_callbacks callbacks_{};
  void* const user_;
};

}  // namespace qor_base

struct easyspdy_session {
  std::unique_ptr<spdy::Session> framer;
  qor_base::Connection* conn = nullptr;  // owned
  qor_base::CSpdySessionContainer* container = nullptr;
  void* owner = nullptr;  // the easyspdy_client or easyspdy_server
  bool server = false;
  int fd = -1;
  uint64_t serial = 0;
  void* user_data = nullptr;
  easyspdy_session_callbacks callbacks{};
  easyspdy_session_options options{};
  int32_t last_stream_id = 0;
  std::map<int32_t, std::unique_ptr<easyspdy_stream>> incomplete;
  // Streams this side reset for going beyond a bound: what the peer still
  // sends on them is dropped without a report. Only the newest
  // kMostRememberedResets are kept, oldest first in `dropped_order`.
  std::unordered_set<int32_t> dropped;
  std::deque<int32_t> dropped_order;
  // Headers and data gathered by the streams in `incomplete`, all together
  // (bounded by kMostIncompleteStreamData).
  size_t incomplete_bytes = 0;
  size_t peer_streams = 0;  // of `incomplete`, those the peer opened
  // The output went beyond kMostUnsentOutput: the session is over.
  bool overflowed = false;
  // Inside the framer's Recv: frames wait for the write that follows it.
  bool in_recv = false;
  // Inside a callback of the session: a delete waits until it returns.
  int busy = 0;
  bool doomed = false;
  // The framing or the link has ended: no more input.
  bool over = false;
};

struct easyspdy_client : qor_base::CQorSpdyClient {};

struct easyspdy_server : qor_base::CQorSpdySer {
  using CQorSpdySer::CQorSpdySer;
};
