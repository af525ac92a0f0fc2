// The chain of services a request travels through inside feedhub: the
// caller's data request, the proxy it was sent to with its cache stage, the
// parent proxies, the root. Every service keeps one Session per request that
// passes through it, linked to the session of the service below that asked.
// Answers travel back down as events (ResponseWrapper): a service delivers
// an answer to one of its sessions, the event is queued on the
// DeferredEventQueue and later dispatched to the service that asked, which
// passes it on in turn.
//
// Ownership: services, sessions, requests, responses and events are held by
// shared pointer. A service holds itself (its self reference) from
// MakeService until its owner calls DropSelf; its sessions and events hold it
// too, so it lives while any of them still uses it.
//
// Threads: everything here runs on feedhub's kernel command thread and takes
// no lock. A synchronous wait runs further kernel work nested on the same
// thread, so any operation here may run inside a wait; a session's
// in-request, in-handler and ending marks keep its end check from running
// twice.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "feedhub/request/request_internal.h"
#include "feedhub/response/ds_response.h"

namespace feedhub {

class Service;
struct Session;
struct CacheSession;
struct ResponseWrapper;

using ServicePtr = std::shared_ptr<Service>;
using SessionPtr = std::shared_ptr<Session>;
using ResponsePtr = std::shared_ptr<DSResponse>;
using EventPtr = std::shared_ptr<ResponseWrapper>;

// One request's passage through one service.
struct Session {
  virtual ~Session() = default;  // services make sessions of their own kinds
  // The session as a session of a cache stage, or null: a virtual call
  // where a dynamic_cast would walk the class tree on every request.
  virtual CacheSession* AsCacheSession() { return nullptr; }

  int32_t number = 0;     // from the owner service's session counter
  ServicePtr up_service;  // the service that asked; empty for a request's first session
  SessionPtr up_session;  // that service's session
  ServicePtr owner;       // the service that holds this session
  RequestPtr request;
  int32_t response_count = 0;  // answers delivered to this session so far
  bool waiting = false;        // the request was passed on and answers are expected
  bool failed = false;         // refused, cancelled or excepted: the next answer is the last
  bool keep_open = false;      // never complete while set (request groups' members)
  bool ended = false;
  bool in_request = false;     // onRequest runs
  bool in_handler = false;     // onResponse or onException runs
  bool ending = false;         // the end check runs
  bool finished = false;       // no further answer is accepted
  bool notify_up = true;       // the service that asked is told when this session ends
  ResponsePtr answer_place;    // the place for an immediate answer (may hold none)
  RequestPtr awaited_request;  // a synchronous wait expects the answer to this request
  ResponsePtr awaited_answer;  // the answer that ended that wait
  // The sessions opened in other services for requests this one forwarded,
  // by request identity.
  std::map<RequestPtr, SessionPtr> children;
  // Held for a synchronous wait on this session; a list, since an empty
  // deque already takes two blocks and nearly every session has none.
  std::list<EventPtr> pending_events;
  int32_t tag = 0;                      // handed along the chain to the response handlers
  // The event this session's last answer travelled in, kept without its
  // answer once dispatched while nobody else holds it, so that a stream's
  // next answer takes no block and counts no reference. It holds this
  // session, the service that asked and its session, which this session
  // holds itself until its end; the end lets the spare go.
  EventPtr spare_event;

  // True unless keep-open is set, or the session has not failed, still has
  // children or is waiting, and has not had all the answers its request
  // wants. False without a request.
  bool IsComplete() const;
};

enum EventKind : int32_t { EVENT_RESPONSE = 0, EVENT_EXCEPTION = 1, EVENT_END = 2 };

// One answer or end notice on its way to the service that asked. The
// delivering service and the request are the session's own, which it keeps
// for life (its owner and request never change once made), so the event
// reaches them through the session instead of holding counts of its own.
// The service that asked and its session are held here: an ended session
// lets go of them while its events may still be queued.
struct ResponseWrapper {
  int32_t kind = EVENT_RESPONSE;
  SessionPtr session;  // the session the answer was delivered to (its owner delivered it); never empty
  ServicePtr up_service;
  SessionPtr up_session;
  ResponsePtr response;  // may be empty
  bool final = false;    // this event closes the delivering session
  int32_t tag = 0;

  const RequestPtr& request() const { return session->request; }
};

class Service {
 public:
  Service() = default;
  virtual ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // The handlers; the defaults do nothing and answer false. Only
  // onRequest's result is used: false fails the session.
  virtual SessionPtr CreateSession();
  virtual bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request);
  virtual bool onCancelRequest(const SessionPtr& session, const RequestPtr& request);
  virtual bool onResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                          const ResponsePtr& response, int32_t tag);
  virtual bool onException(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                           const ResponsePtr& response, int32_t tag);
  virtual bool onSessionStart(const SessionPtr& session);
  virtual bool onSessionEnd(const SessionPtr& session);

  // Starts the first session of a request here. `answer` (may be null) is
  // the caller's place for an immediate answer, handed in and copied back.
  // False without a request or when onRequest refused.
  bool StartSession(ResponsePtr* answer, int32_t tag, const RequestPtr& request);
  // Opens a session for the request in `target` on behalf of `asking`, a
  // session of this service, and enters it in the asking session's children
  // (unless the request wants no answers). onRequest's result.
  bool ForwardRequest(ResponsePtr* answer, const SessionPtr& asking, const ServicePtr& target,
                      const RequestPtr& request, int32_t tag);
  // Forwards, then waits for the answer to the request (DeferredEventQueue::
  // WaitForSession on the asking session) and puts it into `answer`. True
  // when an answer came.
  bool ForwardRequestAndWait(ResponsePtr* answer, const SessionPtr& asking, const ServicePtr& target,
                             const RequestPtr& request, int32_t tag);

  // Hand an answer to one of this service's sessions: numbered with the
  // session's number and answer count, marked last when it is, queued for
  // the service that asked. False, and dropped, for a missing, ended or
  // finished session, and (responses) for a request that wants no answers.
  // The answer is taken by value: a caller done with it moves it in, and
  // the event takes it over without counting a reference more.
  bool DeliverResponse(const SessionPtr& session, ResponsePtr response);
  bool DeliverException(const SessionPtr& session, ResponsePtr response);
  // DeliverResponse, then the queue drained: for a handler's last step. When
  // no event waits in the queue and no wait holds the asking session, the
  // answer goes to the service that asked at once, as the queue would have
  // handed it next, without an event of its own.
  bool DeliverResponseAndDrain(const SessionPtr& session, ResponsePtr response);

  // Fails the session (unless it has ended), calls onCancelRequest and runs
  // the end check, which cancels what it forwarded.
  void CancelSession(const SessionPtr& session);
  // Cancels sessions until none is left.
  void CancelAllSessions();
  // Ends the session when it is complete: tells the service above, delivers
  // the answer place when no answer was given, cancels its children, calls
  // onSessionEnd and leaves the map. Nothing while the session's own
  // request or answer handler runs: those run the check when they return.
  // `session` may be an entry of a map the end erases (a holder's list of
  // its sessions): an ending session is held by the check itself, so a
  // caller need not hold one for every answer in case it is the last.
  void CheckSessionEnd(const SessionPtr& session);
  // Hands an event to this service, the one that asked.
  void DispatchEvent(const EventPtr& event);
  // The same for an answer or notice of a session of the service below,
  // which holds `up` and its request.
  void Dispatch(int32_t kind, const SessionPtr& session, const SessionPtr& up, const ResponsePtr& response,
                bool final, int32_t tag);

  // The self reference: set by MakeService, dropped by the owner.
  ServicePtr self() const { return self_; }
  void DropSelf() { self_.reset(); }
  const std::map<int32_t, SessionPtr>& sessions() const { return sessions_; }

  std::string name;  // not used by the chain

 protected:
  // A session of this service for the request, entered in its map.
  SessionPtr MakeSession(const RequestPtr& request, int32_t tag);
  // Session start, request handler and end check; onRequest's result.
  bool RunSession(const SessionPtr& session);

 private:
  template <typename T, typename... Args>
  friend std::shared_ptr<T> MakeService(Args&&... args);
  void NotifySessionEnd(const SessionPtr& session);
  // Cancels, in the child's own service, every session for the request.
  static void EndChildSession(const RequestPtr& request, const SessionPtr& child);
  // Null when the session has no service that asked: nobody would get it.
  EventPtr MakeEvent(int32_t kind, const SessionPtr& session, ResponsePtr response);
  // Counts and numbers a response delivered to the session, marking the
  // session finished or complete; whether it closes the session.
  static bool CountAnswer(Session& session, const ResponsePtr& response);

  std::map<int32_t, SessionPtr> sessions_;
  int32_t session_counter_ = 0;
  ServicePtr self_;
};

// Makes a service holding its own self reference.
template <typename T, typename... Args>
std::shared_ptr<T> MakeService(Args&&... args) {
  auto service = std::make_shared<T>(std::forward<Args>(args)...);
  service->self_ = service;
  return service;
}

// The queue of events on their way to the services that asked. One per
// process, used on the kernel command thread only.
class DeferredEventQueue {
 public:
  // Runs one queued kernel command on the calling thread, waiting for one;
  // false when there is no kernel or nothing ran.
  using Pump = std::function<bool()>;

  static DeferredEventQueue& GetInstance();

  // Into the pending list of the asking session when a synchronous wait
  // runs on it, else into the queue.
  void Enqueue(EventPtr event);
  // Dispatches queued events, in order, until none is left.
  void Drain();
  // Waits for the answer to the session's awaited request (set by the
  // caller), running the pump while nothing is pending; other events for
  // the session are dispatched in order meanwhile. False when the session
  // has no awaited request, ends, or the pump has nothing to run.
  bool WaitForSession(const SessionPtr& session);
  // Events still held for the session after its wait go to the queue.
  void Release(const SessionPtr& session);

  // The default pump runs feedhub's kernel; tests drive their own.
  void set_pump(Pump pump) { pump_ = std::move(pump); }
  bool empty() const { return events_.empty(); }

 private:
  DeferredEventQueue();
  // A dispatched event nobody else holds becomes its session's spare.
  static void KeepSpare(EventPtr event);

  std::deque<EventPtr> events_;
  Pump pump_;
};

}  // namespace feedhub
