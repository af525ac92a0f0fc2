// The request wrappers: each passes its call to feedhub on this proxy and
// keeps the client's maps in step with what feedhub accepted.
#include "core/client/feed_hub.h"

#include "core/client/client_state_internal.h"
#include "core/object/object_manager.h"
#include "feedhub/api/feedhub_api.h"

namespace qor_core {

// The state is built on the first call, once even when several threads call together. Every client
// shares it, so initialised_feedhub tells for the whole process whether a client set up feedhub.
ClientState& TheClientState() {
  static ClientState state;
  return state;
}

CFeedHub::CFeedHub() = default;

// owns_feedhub_ keeps its default false, so destroying a copy leaves feedhub running.
CFeedHub::CFeedHub(const CFeedHub& other) : proxy_id_(other.proxy_id_) {}

CFeedHub& CFeedHub::operator=(const CFeedHub& other) {
  proxy_id_ = other.proxy_id_;
  return *this;
}

// For a FeedHubHlp this is the second call: its own destructor made the first while the maps still
// existed, and owns_feedhub_ is false by now.
CFeedHub::~CFeedHub() { CloseOwnFeedHub(); }

void CFeedHub::CloseOwnFeedHub() {
  if (!owns_feedhub_) return;
  owns_feedhub_ = false;
  if (!TheClientState().initialised_feedhub.exchange(false)) return;
  // The proxy goes while feedhub is still initialised. A negative id means that no root was made,
  // and then only feedhub is closed.
  if (proxy_id_ >= 0) proxyDestroy(proxy_id_);
  FeedHubUninitialize();
}

int CFeedHub::syncRequestData(const char* request, DSResponse* response) {
  return syncReqData(proxy_id_, request, response);
}

int CFeedHub::asyncRequestData(IQorObject* object, const char* request, DSResponse* response,
                               void* user) {
  const int32_t object_id = static_cast<int32_t>(obj_system::ObjectManager::GetIDByIns(object));
  const int result = asyncReqData(proxy_id_, request, response, &FeedHubHlp::OnResponse, user);
  // The mapping goes to the process-wide client even when this is another instance, because
  // OnResponse looks there.
  if (result >= 0) FeedHubHlp::GetInstance()->AddQorObjID(result, object_id);
  return result;
}

int CFeedHub::CancelReq(int request_id) {
  const int result = cancelReq(request_id);
  // A refused cancel keeps the mapping, so answers still to come are delivered.
  if (result >= 0) FeedHubHlp::GetInstance()->Release(request_id);
  return result;
}

// Only the user value is fixed here; the object is bound to the group by GroupReqEnd.
int CFeedHub::CreateGroup(void* user) { return groupCreate(proxy_id_, &FeedHubHlp::OnResponse, user); }

int CFeedHub::GroupAsyncReqData(int group_id, const char* request, DSResponse* response) {
  return groupAsyncReqData(group_id, request, response);
}

int CFeedHub::GroupReqEnd(IQorObject* object, int group_id) {
  const int32_t object_id = static_cast<int32_t>(obj_system::ObjectManager::GetIDByIns(object));
  const int result = groupReqEnd(group_id);
  // The key is group_id, since responses carry that id; result serves only as the success test.
  if (result >= 0) FeedHubHlp::GetInstance()->AddGroupID2QorID(group_id, object_id);
  return result;
}

int CFeedHub::GroupCancel(int group_id) {
  const int result = groupCancel(group_id);
  if (result >= 0) FeedHubHlp::GetInstance()->ReleaseGroupID(group_id);
  return result;
}

}  // namespace qor_core
