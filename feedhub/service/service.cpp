#include "feedhub/service/service_internal.h"

#include <utility>
#include <vector>

#include "feedhub/service/spare_nodes_internal.h"

namespace feedhub {

namespace {
using SessionNodes = SpareNodes<std::map<int32_t, SessionPtr>>;
using ChildNodes = SpareNodes<std::map<RequestPtr, SessionPtr>>;
}  // namespace

bool Session::IsComplete() const {
  if (!request) return false;
  if (keep_open) return false;
  if (!failed && (!children.empty() || waiting) && response_count != request->response_times)
    return false;
  return true;
}

Service::~Service() = default;

SessionPtr Service::CreateSession() { return std::make_shared<Session>(); }
bool Service::onRequest(ResponsePtr&, const SessionPtr&, const RequestPtr&) { return false; }
bool Service::onCancelRequest(const SessionPtr&, const RequestPtr&) { return false; }
bool Service::onResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr&,
                         int32_t) {
  return false;
}
bool Service::onException(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr&,
                          int32_t) {
  return false;
}
bool Service::onSessionStart(const SessionPtr&) { return false; }
bool Service::onSessionEnd(const SessionPtr&) { return false; }

SessionPtr Service::MakeSession(const RequestPtr& request, int32_t tag) {
  SessionPtr session = CreateSession();
  session->number = session_counter_++;
  SessionNodes::Assign(sessions_, session->number, session);
  session->owner = self_;
  session->request = request;
  session->tag = tag;
  session->response_count = 0;
  return session;
}

bool Service::RunSession(const SessionPtr& session) {
  session->request->Parse();
  session->keep_open = session->request->keep_open;
  onSessionStart(session);
  session->in_request = true;
  bool result = onRequest(session->answer_place, session, session->request);
  session->in_request = false;
  if (!result) {
    session->failed = true;
    session->keep_open = false;
  }
  CheckSessionEnd(session);
  return result;
}

bool Service::StartSession(ResponsePtr* answer, int32_t tag, const RequestPtr& request) {
  if (!request) return false;
  request->Parse();
  // The run may end the service's life; it lives until this returns.
  ServicePtr hold = self_;
  SessionPtr session = MakeSession(request, tag);
  if (answer) session->answer_place = *answer;
  bool result = RunSession(session);
  if (answer) *answer = session->answer_place;
  return result;
}

bool Service::ForwardRequest(ResponsePtr* answer, const SessionPtr& asking, const ServicePtr& target,
                             const RequestPtr& request, int32_t tag) {
  if (!target || !request) return false;
  request->Parse();
  SessionPtr session = target->MakeSession(request, tag);
  session->up_service = self_;
  session->up_session = asking;
  if (asking && request->response_times != 0) ChildNodes::Assign(asking->children, request, session);
  if (answer) session->answer_place = *answer;
  bool result = target->RunSession(session);
  if (answer) *answer = session->answer_place;
  return result;
}

bool Service::ForwardRequestAndWait(ResponsePtr* answer, const SessionPtr& asking,
                                    const ServicePtr& target, const RequestPtr& request, int32_t tag) {
  if (!asking) return false;
  asking->awaited_request = request;
  asking->awaited_answer.reset();
  bool came = false;
  if (ForwardRequest(answer, asking, target, request, tag)) {
    bool was_waiting = asking->waiting;
    asking->waiting = true;
    came = DeferredEventQueue::GetInstance().WaitForSession(asking);
    asking->waiting = was_waiting;
    if (answer) *answer = asking->awaited_answer;
  }
  asking->awaited_request.reset();
  asking->awaited_answer.reset();
  DeferredEventQueue::GetInstance().Release(asking);
  return came;
}

EventPtr Service::MakeEvent(int32_t kind, const SessionPtr& session, ResponsePtr response) {
  // Without a service that asked (a request's first session) the event
  // would reach no one.
  if (!session->up_service) return nullptr;
  EventPtr event = std::move(session->spare_event);
  if (!event || event.use_count() != 1) {
    event = std::make_shared<ResponseWrapper>();
    event->session = session;
  }
  // A spare already points where this session does; assigning the same
  // pointers again would count them up and down for nothing.
  if (event->up_service != session->up_service) event->up_service = session->up_service;
  if (event->up_session != session->up_session) event->up_session = session->up_session;
  event->kind = kind;
  event->response = std::move(response);
  event->final = false;
  event->tag = session->tag;
  return event;
}

bool Service::DeliverResponse(const SessionPtr& session, ResponsePtr response) {
  if (!session || !session->request || session->request->response_times == 0) return false;
  if (session->finished || session->ended) return false;
  const bool final = CountAnswer(*session, response);
  if (EventPtr event = MakeEvent(EVENT_RESPONSE, session, std::move(response))) {
    event->final = final;
    DeferredEventQueue::GetInstance().Enqueue(std::move(event));
  }
  CheckSessionEnd(session);
  return true;
}

bool Service::DeliverResponseAndDrain(const SessionPtr& session, ResponsePtr response) {
  DeferredEventQueue& queue = DeferredEventQueue::GetInstance();
  // At once only where the event would be the next one dispatched, and only
  // inside the session's own handler, whose end check waits until it
  // returns: the answer then comes before anything the end would send.
  const bool at_once = session && session->up_service && queue.empty() &&
                       (session->in_request || session->in_handler) &&
                       !(session->up_session && session->up_session->awaited_request);
  if (!at_once) {
    bool delivered = DeliverResponse(session, std::move(response));
    queue.Drain();
    return delivered;
  }
  if (!session->request || session->request->response_times == 0) return false;
  if (session->finished || session->ended) return false;
  const bool final = CountAnswer(*session, response);
  {
    // Held as an event would hold them.
    const SessionPtr held = session;
    const ServicePtr asked = session->up_service;
    const SessionPtr up = session->up_session;
    asked->Dispatch(EVENT_RESPONSE, held, up, response, final, held->tag);
  }
  response.reset();
  CheckSessionEnd(session);
  queue.Drain();
  return true;
}

bool Service::CountAnswer(Session& session, const ResponsePtr& response) {
  ++session.response_count;
  bool last = false;
  if (session.response_count == session.request->response_times || session.failed) {
    session.finished = true;
    last = true;
  }
  const bool final = session.IsComplete();
  if (final) {
    session.notify_up = false;
    session.waiting = false;
    session.finished = true;
    last = true;
  }
  // Numbered before the event takes it: without a service that asked, the
  // event is not made and a moved-in answer goes with it.
  if (response) {
    if (last) response->flags |= DSR_FLAG_LAST;
    response->id = session.number;
    response->count = session.response_count;
  }
  return final;
}

bool Service::DeliverException(const SessionPtr& session, ResponsePtr response) {
  // A finished session takes no further answer of either kind: a second
  // exception would reach the service above after the last answer.
  if (!session || !session->request || session->finished || session->ended) return false;
  session->failed = true;
  ++session->response_count;
  session->finished = true;
  const bool final = session->IsComplete();
  if (final) {
    session->notify_up = false;
    session->waiting = false;
  }
  if (response) {
    response->flags |= DSR_FLAG_LAST;
    response->id = session->number;
    response->count = session->response_count;
  }
  if (EventPtr event = MakeEvent(EVENT_EXCEPTION, session, std::move(response))) {
    event->final = final;
    DeferredEventQueue::GetInstance().Enqueue(std::move(event));
  }
  CheckSessionEnd(session);
  return true;
}

void Service::NotifySessionEnd(const SessionPtr& session) {
  EventPtr event = MakeEvent(EVENT_END, session, nullptr);
  if (!event) return;
  event->final = true;
  DeferredEventQueue::GetInstance().Enqueue(std::move(event));
}

void Service::EndChildSession(const RequestPtr& request, const SessionPtr& child) {
  ServicePtr service = child->owner;
  if (!service) return;
  std::vector<SessionPtr> matching;
  for (const auto& entry : service->sessions_)
    if (entry.second->request == request) matching.push_back(entry.second);
  for (const SessionPtr& session : matching) service->CancelSession(session);
}

void Service::CheckSessionEnd(const SessionPtr& entry) {
  if (!entry || entry->ending || entry->ended) return;
  if (entry->in_request || entry->in_handler) return;
  entry->ending = true;
  if (!entry->IsComplete()) {
    entry->ending = false;
    return;
  }
  // The end below erases the session from the maps that hold it, and
  // `entry` may be one of their entries: from here on the session and its
  // service are held here.
  const SessionPtr session = entry;
  ServicePtr hold = session->owner;
  if (session->notify_up) NotifySessionEnd(session);
  if (session->request->response_times != 0 && session->response_count == 0)
    DeliverResponse(session, session->answer_place);
  while (!session->children.empty()) {
    auto first = session->children.begin();
    RequestPtr request = first->first;
    SessionPtr child = first->second;
    ChildNodes::Erase(session->children, first);
    EndChildSession(request, child);
  }
  session->ended = true;
  session->ending = false;
  session->waiting = false;
  session->spare_event.reset();
  onSessionEnd(session);
  SessionNodes::Erase(sessions_, session->number);
  // An ended session keeps the chain below it alive no longer: whoever
  // still holds it (an event, a handler's list) holds only its service.
  session->up_service.reset();
  session->up_session.reset();
}

void Service::CancelSession(const SessionPtr& session) {
  if (!session || session->ended) return;
  session->failed = true;
  session->keep_open = false;
  onCancelRequest(session, session->request);
  CheckSessionEnd(session);
}

void Service::CancelAllSessions() {
  ServicePtr hold = self_;
  while (!sessions_.empty()) {
    SessionPtr session = sessions_.begin()->second;
    CancelSession(session);
    // A session that would not end (its handler is running) must not hold
    // the loop for ever: take it out of the map.
    if (!sessions_.empty() && sessions_.begin()->second == session)
      SessionNodes::Erase(sessions_, sessions_.begin());
  }
}

void Service::DispatchEvent(const EventPtr& event) {
  Dispatch(event->kind, event->session, event->up_session, event->response, event->final, event->tag);
}

void Service::Dispatch(int32_t kind, const SessionPtr& session, const SessionPtr& up,
                       const ResponsePtr& response, bool final, int32_t tag) {
  // An event without an up-session (a session the service opened for
  // itself) still reaches the service's handlers.
  if (up && up->ended) return;
  const RequestPtr& request = session->request;
  if (up && final) ChildNodes::Erase(up->children, request);
  if (up) up->in_handler = true;
  if (kind == EVENT_RESPONSE) {
    onResponse(up, session, request, response, tag);
  } else if (kind == EVENT_EXCEPTION) {
    onException(up, session, request, response, tag);
  }
  if (!up) return;
  up->in_handler = false;
  if (final || up->IsComplete()) CheckSessionEnd(up);
}

}  // namespace feedhub
