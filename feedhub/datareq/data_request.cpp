/*
 * Carries one caller's request from its text to its callbacks. CreateRequest parses the text and
 * enters the request under a fresh id in the container's map and the process-wide one; Start or
 * StartSync then opens a session whose onRequest forwards to the container's owner service.
 * Answers come back through onResponse and onException into PostResponse, which hands them to the
 * callback executor. The request leaves both maps and drops its self reference when its session
 * ends or when it is cancelled.
 */
#include "feedhub/datareq/data_request_internal.h"

#include <cstring>
#include <utility>

#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/text/code_page.h"

namespace feedhub {

RequestIndex& RequestMap() {
  // The pool is made first, so it outlives the map.
  static datamodule_util::NodePool nodes;
  static RequestIndex map(&nodes);
  return map;
}

DataRequest* FindRequest(int32_t id) {
  auto found = RequestMap().find(id);
  return found == RequestMap().end() ? nullptr : found->second;
}

DataRequest::DataRequest(int32_t id, DataRequestContainer* container, RequestPtr request)
    : id_(id), container_(container), request_(std::move(request)) {
  if (request_) request_->id = id_;
}

// The id is released with the object rather than on removal from the maps, so it is not handed out
// again while someone still holds a reference to this request.
DataRequest::~DataRequest() { ReleaseRequestId(id_); }

const std::string& DataRequest::text() const {
  static const std::string kNone;
  return request_ ? request_->text : kNone;
}

bool DataRequest::Begin(ResponsePtr* answer, bool synchronous) {
  // Set before the session starts, because onRequest reads it to choose between the two ways of
  // forwarding.
  synchronous_ = synchronous;
  // Written over the text it was parsed from, in the block CreateRequest
  // made large enough for both.
  request_->ToCanonical(request_->text);
  // The session can end inside StartSession, and onSessionEnd then drops both the container's and
  // the request's own reference; this one keeps id_ readable below.
  ServicePtr hold = self();
  bool result = StartSession(answer, 0, request_);
  // The end check may have delivered the answer place, renumbering it.
  if (answer && *answer) (*answer)->id = id_;
  return result;
}

bool DataRequest::Start(ResponsePtr* answer) { return Begin(answer, false); }
bool DataRequest::StartSync(ResponsePtr* answer) { return Begin(answer, true); }

bool DataRequest::onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onRequest", id_);
  ServicePtr owner = container_ ? container_->GetOwnerService() : nullptr;
  bool result;
  if (synchronous_) {
    result = ForwardRequestAndWait(&answer, session, owner, request, session->tag);
  } else {
    // Noted before the call, since ForwardRequest may empty the caller's place. Without a record
    // from the caller there is no wait.
    bool had_record = answer != nullptr;
    result = ForwardRequest(&answer, session, owner, request, session->tag);
    // The cache stage empties the record when it has no answer yet for a
    // request that waits for its first one.
    if (request->dc_wait_sync != 0 && had_record && !answer) {
      // While this is set onResponse swallows what arrives; the awaited answer is posted further
      // down instead, so the callback does not get it twice.
      hold_ = true;
      session->awaited_request = request;
      session->awaited_answer.reset();
      bool came = DeferredEventQueue::GetInstance().WaitForSession(session);
      // Taken out before the session's fields are cleared and the session is released.
      answer = session->awaited_answer;
      session->awaited_request.reset();
      session->awaited_answer.reset();
      DeferredEventQueue::GetInstance().Release(session);
      hold_ = false;
      if (came && answer) {
        // The caller keeps the record itself, so the flag is cleared on a copy: the record still
        // shows DSR_FLAG_SERVER and the callback's answer does not.
        auto copy = std::make_shared<DSResponse>(*answer);
        copy->flags &= ~DSR_FLAG_SERVER;
        PostResponse(copy);
      }
    }
  }
  if (answer) answer->id = id_;
  return result;
}

bool DataRequest::onCancelRequest(const SessionPtr&, const RequestPtr&) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onCancelRequest", id_);
  cancelled_ = true;
  return true;
}

bool DataRequest::onResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&,
                             const ResponsePtr& response, int32_t) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onResponse", id_);
  if (hold_) return true;
  // A caller takes a positive type for a group answer or a root notice; a
  // negative one is an error answer, which ends the request as its last.
  if (response && response->type > DSR_TYPE_REQUEST) {
    QOR_FEEDHUB_LOG(kLogWarning, "%d 丢弃类型为%d的应答", id_, response->type);
    return true;
  }
  PostResponse(response);
  return true;
}

bool DataRequest::onException(const SessionPtr&, const SessionPtr&, const RequestPtr&,
                              const ResponsePtr& response, int32_t) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onException", id_);
  // The mirror of onResponse: here zero is dropped too and a negative type passes. A null response
  // gets through to PostResponse, which refuses it.
  if (response && response->type >= 0) {
    QOR_FEEDHUB_LOG(kLogWarning, "%d 丢弃类型为%d的异常", id_, response->type);
    return true;
  }
  PostResponse(response);
  return true;
}

bool DataRequest::onSessionStart(const SessionPtr&) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onSessionStart", id_);
  return true;
}

bool DataRequest::onSessionEnd(const SessionPtr&) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequest::onSessionEnd", id_);
  // RemoveRequest and DropSelf each give up a reference; without this one the object could be
  // destroyed between or during them.
  ServicePtr hold = self();
  if (container_) container_->RemoveRequest(this);
  DropSelf();
  return true;
}

bool DataRequest::PostResponse(const ResponsePtr& response) {
  if (!callback_ || !response || cancelled_) return false;
  auto* cmd = new CallbackCmd(ID_KIND_REQUEST, id_, response.get());
  cmd->callback = callback_;
  cmd->user = user_;
  // With response_times=3 the answers counted 1 and 2 pass unmarked and the one counted 3 gets the
  // flag. With -1 no positive count matches, so an error answer is what marks the end.
  if (cmd->response->type < 0 || cmd->response->count == request_->response_times)
    cmd->response->flags |= DSR_FLAG_LAST;
  cmd->response->id = id_;
  PostCallback(cmd, container_);
  return true;
}

void DataRequest::Cancel() {
  // A request that has already dropped its self reference has ended, and the cancel does nothing.
  ServicePtr hold = self();
  if (!hold) return;
  // Taking the id out of the registry is what stops answers already queued on the executor;
  // cancelled_ stops just the later posts.
  CIDRegistry::GetInstance().Remove(id_, ID_KIND_REQUEST);
  CancelAllSessions();
  // A request that never started has no session to end it.
  if (self()) {
    cancelled_ = true;
    if (container_) container_->RemoveRequest(this);
    DropSelf();
  }
}

DataRequestContainer::~DataRequestContainer() { CancelAll(); }

void DataRequestContainer::CancelAll() {
  // Starts from begin() on each turn because Cancel erases entries, which would invalidate an
  // iterator kept across it.
  while (!requests_.empty()) {
    // A counted copy, so the comparison and the RemoveRequest below still have a live object after
    // Cancel.
    DataRequestPtr request = requests_.begin()->second;
    request->Cancel();
    // A request whose session would not end leaves the map anyway.
    if (!requests_.empty() && requests_.begin()->second == request) RemoveRequest(request.get());
  }
}

bool DataRequestContainer::GetCallbackWindow(win::HWND*, uint32_t*) { return false; }
int32_t DataRequestContainer::GetRequestCode() { return -1; }

void DataRequestContainer::AddRequest(const DataRequestPtr& request) {
  RequestMap()[request->id()] = request.get();
  requests_[request->id()] = request;
}

void DataRequestContainer::RemoveRequest(DataRequest* request) {
  // The global entry goes only if it points to this very request, so another request entered under
  // the same id keeps its own.
  auto global = RequestMap().find(request->id());
  if (global != RequestMap().end() && global->second == request) RequestMap().erase(global);
  requests_.erase(request->id());
}

DataRequest* DataRequestContainer::CreateRequest(const char* text) {
  if (!text) return nullptr;
  int32_t code = GetRequestCode();
  auto request = std::make_shared<Request>();
  if (code == 1) {
    request->text = qor_platform::Utf8ToGbk(text);
  } else {
    const size_t length = std::strlen(text);
    // Reserved before the copy, so that Begin can write the longer canonical form into the same
    // block.
    request->text.reserve(length + Request::kCanonicalRoom);
    request->text.assign(text, length);
  }
  // Refused before an id is taken or a map touched, so a bad text leaves no trace.
  if (!request->Parse() || request->response_times == 0) return nullptr;
  if (code == 1) request->utf8 = 1;
  DataRequestPtr made = MakeService<DataRequest>(NextRequestId(), this, request);
  AddRequest(made);
  // The plain pointer outlives `made` because the container's map now holds the request; it is
  // good only until the request ends or is cancelled.
  return made.get();
}

}  // namespace feedhub
