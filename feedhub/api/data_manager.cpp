/*
 * Carries out the API's operations on the tree of proxies, requests and groups. An operation first
 * turns its id into an object, then acts on it and keeps the id registry in step, and reports
 * failure as a negative number. Closing or answering can drop the last reference to the object at
 * work, so several operations hold a shared pointer to it until they are done. The root is the one
 * proxy owned here directly; while there is none, proxy id 0 is refused. An asynchronous request
 * is handed on to the command's tail, which releases it and then drains the deferred events.
 */
#include <utility>

#include "feedhub/api/proxy_api_cmd_internal.h"
#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/group/request_group_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/proxy/root_proxy_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "feedhub/service/service_internal.h"

namespace feedhub {

namespace {
// The caller's record takes the answer; an empty table when it has none.
void HandOver(const ResponsePtr& answer, DSResponse* record) {
  if (answer) record->swap(answer.get());
  // Checked after the swap, since an answer can itself come without a table.
  if (!record->data) record->data = table_create(nullptr, 0, nullptr);
}

// A group id has no default: 0 is looked up like any other number, and only negative ones are
// refused beforehand.
DataRequestGroup* ResolveGroup(const char* operation, int32_t id) {
  if (id < 0) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect group id %d", operation, id);
    return nullptr;
  }
  DataRequestGroup* group = FindGroup(id);
  if (!group) QOR_FEEDHUB_LOG(kLogInfo, "%s group %d not existed.", operation, id);
  return group;
}
}  // namespace

CDataManager& CDataManager::GetInstance() {
  static CDataManager manager;
  return manager;
}

// The id is both input and output. A 0 is overwritten with the root's real id, so that callers can
// use *id afterwards for registry entries; it stays overwritten even if the lookup then fails.
FeedHub* CDataManager::Resolve(const char* operation, int32_t* id) {
  if (*id == 0) {
    if (!root_) {
      QOR_FEEDHUB_LOG(kLogInfo, "%s root_proxy has not be created. error proxy id %d", operation, 0);
      return nullptr;
    }
    *id = root_->proxy_id();
  }
  if (*id < 0) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect proxy id %d", operation, *id);
    return nullptr;
  }
  FeedHub* proxy = ProxyRegistry::GetInstance().Lookup(*id);
  if (!proxy) QOR_FEEDHUB_LOG(kLogInfo, "%s proxy %d not existed.", operation, *id);
  return proxy;
}

// One root exists at a time. While it does, a further call ignores its config, adds its callback
// and returns the existing id.
int32_t CDataManager::CreateRoot(const char* config, DSResponseCallback callback, void* user) {
  if (root_) {
    if (callback) {
      root_->AddRootCallback(callback, user);
      const int32_t state = root_->state();
      // A root that is new or starting has no outcome to report yet. In any other state this late
      // caller gets a reply made up here: type 3 when logged in, -2 otherwise.
      if (state != RootProxy::kNew && state != RootProxy::kStarting) {
        auto* cmd = new CallbackCmd(ID_KIND_PROXY, root_->proxy_id());
        cmd->callback = callback;
        cmd->user = user;
        cmd->response->type = state == RootProxy::kLoggedIn ? 3 : -2;
        cmd->response->id = root_->proxy_id();
        PostCallback(cmd, root_.get());
      }
    }
    return root_->proxy_id();
  }
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：正在创建...");
  std::shared_ptr<RootProxy> root = MakeService<RootProxy>(GetModuleState().kernel);
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：创建成功");
  if (config) root->set_config_text(config);
  // Added before Start, so that the callback is in place for whatever Start reports.
  if (callback) root->AddRootCallback(callback, user);
  CIDRegistry::GetInstance().AddRoot(root->proxy_id());
  root_ = root;
  if (!root->Start()) {
    // Takes back the registry entry and root_, which were both set before Start. If root_ stayed,
    // the next call would return the id of a root that failed to start.
    CIDRegistry::GetInstance().RemoveRoot();
    QOR_FEEDHUB_LOG(kLogWarning, "root proxy start fail.");
    root->Close();
    root_.reset();
    return -1;
  }
  return root->proxy_id();
}

int32_t CDataManager::CreateSub(int32_t* parent_id, const char* config) {
  FeedHub* parent = Resolve("CDataManager::proxyCreateSub", parent_id);
  if (!parent) return -1;
  FeedHubPtr proxy = MakeService<FeedHub>(parent);
  if (config) proxy->set_config_text(config);
  // Runs without a config text too, in which case the proxy parses what it was built with.
  proxy->ParseConfig();
  QOR_FEEDHUB_LOG(kLogInfo, "创建代理(%d)", proxy->proxy_id());
  // Resolve has already replaced a parent id of 0, so the entry names the root by its real id.
  CIDRegistry::GetInstance().Add(proxy->proxy_id(), ID_KIND_PROXY, *parent_id);
  return proxy->proxy_id();
}

// Ends the work below the proxy but does not close it: the proxy keeps its id and its place in the
// tree.
int32_t CDataManager::CancelAll(int32_t* proxy_id) {
  FeedHub* proxy = Resolve("CDataManager::proxyCancelAllReq", proxy_id);
  if (!proxy) return -1;
  proxy->CancelAll();
  CIDRegistry::GetInstance().RemoveRequestsAndGroups(*proxy_id);
  return 0;
}

// Closes depth first, so that a proxy is closed only after its whole subtree.
void CDataManager::CloseTree(FeedHub* proxy) {
  // The children are collected before the first Close, so the walk along the sibling links does
  // not depend on links that closing may change.
  std::vector<FeedHub*> children;
  for (datamodule_util::CDMTree* child = proxy->first_child(); child; child = child->next_sibling())
    children.push_back(static_cast<FeedHub*>(child));
  for (FeedHub* child : children) CloseTree(child);
  proxy->Close();
}

int32_t CDataManager::Destroy(int32_t* proxy_id) {
  FeedHub* proxy = Resolve("CDataManager::proxyDestroy", proxy_id);
  if (!proxy) return -1;
  // Compared by pointer, so the root is recognised whether the caller passed 0 or its real id.
  const bool is_root = root_ && proxy == root_.get();
  // Keeps the proxy alive to the end of this call, although closing it or resetting root_ may drop
  // the other references.
  ServicePtr hold = proxy->self();
  CloseTree(proxy);
  if (!is_root) {
    CIDRegistry::GetInstance().Remove(*proxy_id, ID_KIND_PROXY);
    return 0;
  }
  // From here on proxy id 0 is refused, until CreateRoot makes a new root.
  root_.reset();
  QOR_FEEDHUB_LOG(kLogInfo, "根代理：关闭成功");
  CIDRegistry::GetInstance().RemoveRoot();
  return 0;
}

void CDataManager::Keep(ServicePtr service) {
  // Something kept still (a command run outside an executor) goes now.
  kept_ = std::move(service);
}

// Static, so that ProxyApiCmd::TakeTail can return it without binding an object.
void CDataManager::ReleaseKeptAndDrain() {
  // Moved out before it goes: its release may run another command here.
  ServicePtr kept = std::move(GetInstance().kept_);
  kept.reset();
  // Drained after the release, so that events queued by the release are handled in the same tail.
  DeferredEventQueue::GetInstance().Drain();
}

// Without a root there is nothing to do. Otherwise Destroy does the work, and it wants the address
// of an id, hence the local copy.
void CDataManager::Shutdown() {
  if (!root_) return;
  int32_t id = root_->proxy_id();
  Destroy(&id);
}

// A result of -2 means that the request was never started, -3 that it was started but brought no
// usable answer. Unlike AsyncReq, this makes no registry entry for the request.
int32_t CDataManager::SyncReq(int32_t* proxy_id, const char* text, DSResponse* response) {
  FeedHub* proxy = Resolve("CDataManager::syncReqData", proxy_id);
  if (!proxy) return -2;
  if (!text || !response) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect parameters", "CDataManager::syncReqData");
    return -2;
  }
  DataRequest* request = proxy->CreateRequest(text);
  if (!request) {
    QOR_FEEDHUB_LOG(kLogInfo, "incorrect request \"%s\"", text);
    return -2;
  }
  request->request()->Parse();
  // Both fields are set after Parse, so that they win over what the text asked for, such as
  // response_times=-1.
  request->request()->response_times = 1;
  request->request()->dc_wait_sync = 1;
  const int32_t id = request->id();
  QOR_FEEDHUB_LOG(kLogInfo, "%d 收到请求(同步) %s", id, text);
  // The request may finish inside StartSync; this reference keeps it alive until the call is over.
  ServicePtr hold = request->self();
  ResponsePtr answer;
  request->StartSync(&answer);
  if (!answer) return -3;
  HandOver(answer, response);
  // The record has taken the answer by now, so its own type is tested. With a negative type the
  // caller gets -3 but can still read the answer.
  return response->type < 0 ? -3 : id;
}

int32_t CDataManager::AsyncReq(int32_t* proxy_id, const char* text, DSResponse* response,
                               DSResponseCallback callback, void* user) {
  FeedHub* proxy = Resolve("CDataManager::asyncReqData", proxy_id);
  if (!proxy) return -2;
  if (!text) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect parameters", "CDataManager::asyncReqData");
    return -2;
  }
  DataRequest* request = proxy->CreateRequest(text);
  if (!request) {
    QOR_FEEDHUB_LOG(kLogInfo, "incorrect request \"%s\"", text);
    return -2;
  }
  request->SetCallback(callback, user);
  const int32_t id = request->id();
  QOR_FEEDHUB_LOG(kLogInfo, "%d 收到请求(异步) %s", id, text);
  // Registered before Start, because an answer can already come while Start runs. A failed Start
  // takes the entry back.
  CIDRegistry::GetInstance().Add(id, ID_KIND_REQUEST, *proxy_id);
  ServicePtr hold = request->self();
  ResponsePtr answer;
  if (response) {
    // A record prepared with the id: Start gets the address of this pointer and can fill or
    // replace it. If no data is there on return, HandOver still gives the caller an empty table.
    answer = std::make_shared<DSResponse>();
    answer->id = id;
  }
  if (!request->Start(response ? &answer : nullptr)) {
    CIDRegistry::GetInstance().Remove(id, ID_KIND_REQUEST);
    // On this path the request is not kept for the tail: hold lets go of it on return.
    return -2;
  }
  if (response) HandOver(answer, response);
  // The request dies, when its answer was its last, after the caller has
  // the id.
  Keep(std::move(hold));
  return id;
}

// An id that is no longer found gives 0, not -1, since a request may have ended by itself before
// its caller cancels it.
int32_t CDataManager::CancelReq(int32_t request_id) {
  if (request_id < 0) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect request id %d", "CDataManager::cancelReq", request_id);
    return -1;
  }
  DataRequest* request = FindRequest(request_id);
  if (!request) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s request %d not existed.", "CDataManager::cancelReq", request_id);
    return 0;
  }
  if (!request->container()) return -1;
  QOR_FEEDHUB_LOG(kLogInfo, "%d 收到取消", request_id);
  // A group member is refused before anything is changed, so the group goes on as it was.
  if (request->container()->kind() == DataRequestContainer::kGroup) {
    QOR_FEEDHUB_LOG(kLogInfo, "request %d is in one group, can not be canceled alone.", request_id);
    return -1;
  }
  request->Cancel();
  CIDRegistry::GetInstance().Remove(request_id, ID_KIND_REQUEST);
  return 0;
}

// The group is not entered in the id registry here; GroupEnd does that.
int32_t CDataManager::GroupCreate(int32_t* proxy_id, DSResponseCallback callback, void* user) {
  FeedHub* proxy = Resolve("CDataManager::groupCreate", proxy_id);
  if (!proxy) return -1;
  DataRequestGroup* group = proxy->CreateGroup();
  if (!group) return -1;
  group->SetCallback(callback, user);
  QOR_FEEDHUB_LOG(kLogDebug, "创建分组(%d).", group->id());
  return group->id();
}

// Works in two ways. While the group is open the text becomes a new member and its id is returned;
// once the group has ended the text only looks up data the group already has, and the result is 0.
int32_t CDataManager::GroupReq(int32_t group_id, const char* text, DSResponse* response) {
  const char* operation = "CDataManager::groupAsyncReqData";
  if (group_id < 0) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect group id %d", operation, group_id);
    return -2;
  }
  if (!text) {
    QOR_FEEDHUB_LOG(kLogInfo, "%s incorrect parameters", operation);
    return -2;
  }
  DataRequestGroup* group = ResolveGroup(operation, group_id);
  if (!group) return -2;
  if (group->state() == DataRequestGroup::kOpen) {
    DataRequest* request = group->CreateRequest(text);
    if (!request) {
      QOR_FEEDHUB_LOG(kLogInfo, "incorrect request \"%s\"", text);
      return -2;
    }
    const int32_t id = request->id();
    QOR_FEEDHUB_LOG(kLogInfo, "%d 分组(%d)添加新请求 %s", id, group_id, text);
    ServicePtr hold = request->self();
    ResponsePtr answer;
    if (response) {
      answer = std::make_shared<DSResponse>();
      answer->id = id;
    }
    // Unlike in AsyncReq, no registry entry is made for a member, and hold releases it on return
    // instead of in the tail.
    if (!request->Start(response ? &answer : nullptr)) return -2;
    if (response) HandOver(answer, response);
    return id;
  }
  if (!response) {
    QOR_FEEDHUB_LOG(kLogInfo, "group %d be ended, if you want data, please provide response parameter.",
                    group_id);
    return -2;
  }
  // This request is never started; it is the parsed key that FindData searches with.
  auto asked = std::make_shared<Request>(text);
  asked->Parse();
  ResponsePtr found;
  if (group->FindData(&found, asked) && found) {
    HandOver(found, response);
  } else {
    QOR_FEEDHUB_LOG(kLogDebug, "data that you want can not be found in group %d.", group_id);
  }
  // A miss gives 0 as well and leaves the caller's record untouched, without the empty table that
  // HandOver would put there.
  return 0;
}

int32_t CDataManager::GroupEnd(int32_t group_id) {
  DataRequestGroup* group = ResolveGroup("CDataManager::groupReqEnd", group_id);
  if (!group) return -1;
  // Ending a group twice is allowed: the second call gives 0 and does not register or end it
  // again.
  if (group->state() != DataRequestGroup::kOpen) {
    QOR_FEEDHUB_LOG(kLogDebug, "分组(%d)早已结束.", group_id);
    return 0;
  }
  auto* proxy = dynamic_cast<FeedHub*>(group->owner());
  // Registered before End, so that the entry exists for whatever End sets off. An owner that is
  // not a FeedHub gives parent id 0.
  CIDRegistry::GetInstance().Add(group_id, ID_KIND_GROUP, proxy ? proxy->proxy_id() : 0);
  group->End();
  QOR_FEEDHUB_LOG(kLogDebug, "结束分组(%d).", group_id);
  return 0;
}

// The group stays with its owner after this; GroupDestroy also detaches it.
int32_t CDataManager::GroupCancel(int32_t group_id) {
  DataRequestGroup* group = ResolveGroup("CDataManager::groupCancel", group_id);
  if (!group) return -1;
  group->Cancel();
  CIDRegistry::GetInstance().Remove(group_id, ID_KIND_GROUP);
  QOR_FEEDHUB_LOG(kLogDebug, "取消分组(%d).", group_id);
  return 0;
}

int32_t CDataManager::GroupDestroy(int32_t group_id) {
  DataRequestGroup* group = ResolveGroup("CDataManager::groupDestroy", group_id);
  if (!group) return -1;
  // RemoveGroup may drop the owner's reference, so the group is held until the function returns.
  GroupPtr hold = std::static_pointer_cast<DataRequestGroup>(group->self());
  group->Cancel();
  if (group->owner()) group->owner()->RemoveGroup(group);
  CIDRegistry::GetInstance().Remove(group_id, ID_KIND_GROUP);
  QOR_FEEDHUB_LOG(kLogDebug, "销毁分组(%d).", group_id);
  return 0;
}

}  // namespace feedhub
