#include <utility>

#include "base/net/dm_kernel.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/service/service_internal.h"
#include "feedhub/service/spare_nodes_internal.h"

namespace feedhub {

DeferredEventQueue::DeferredEventQueue() {
  pump_ = [] {
    void* kernel = GetModuleState().kernel;
    if (!kernel) return false;
    return qor_base::DMKernelLoopOnce(kernel, static_cast<unsigned long>(-1)) == 1;
  };
}

DeferredEventQueue& DeferredEventQueue::GetInstance() {
  static DeferredEventQueue queue;
  return queue;
}

void DeferredEventQueue::Enqueue(EventPtr event) {
  if (event->up_session && event->up_session->awaited_request) {
    event->up_session->pending_events.push_back(std::move(event));
  } else {
    events_.push_back(std::move(event));
  }
}

void DeferredEventQueue::Drain() {
  while (!events_.empty()) {
    EventPtr event = std::move(events_.front());
    events_.pop_front();
    if (event->up_service) event->up_service->DispatchEvent(event);
    KeepSpare(std::move(event));
  }
}

void DeferredEventQueue::KeepSpare(EventPtr event) {
  if (event.use_count() != 1) return;
  Session& session = *event->session;
  if (session.ended || session.spare_event) return;
  // The answer goes now, as it would with the event.
  event->response.reset();
  session.spare_event = std::move(event);
}

bool DeferredEventQueue::WaitForSession(const SessionPtr& session) {
  Drain();
  // The end notice of the session that serves the awaited request comes
  // just before the answer its end check delivers; after it, an empty list
  // means no answer will come.
  bool served_ended = false;
  for (;;) {
    while (session->pending_events.empty()) {
      if (served_ended || !session->awaited_request || session->ended || !pump_) return false;
      Drain();
      if (!session->pending_events.empty()) break;
      if (!pump_()) return false;
    }
    EventPtr event = std::move(session->pending_events.front());
    session->pending_events.pop_front();
    if (event->request() == session->awaited_request) {
      if (event->final && event->up_session)
        SpareNodes<std::map<RequestPtr, SessionPtr>>::Erase(event->up_session->children,
                                                            event->request());
      if (event->kind == EVENT_END) {
        served_ended = true;
        continue;
      }
      // A session that ends unanswered delivers its empty answer place.
      if (!event->response) return false;
      session->awaited_answer = event->response;
      return true;
    }
    if (event->up_service) event->up_service->DispatchEvent(event);
  }
}

void DeferredEventQueue::Release(const SessionPtr& session) {
  while (!session->pending_events.empty()) {
    events_.push_back(std::move(session->pending_events.front()));
    session->pending_events.pop_front();
  }
}

}  // namespace feedhub
