// The data-proxy client: the process-wide instance, Init, the maps, and the
// callback that hands responses to the objects that asked.
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/client/client_state_internal.h"
#include "core/client/feed_hub.h"
#include "core/client/qor_plugin.h"
#include "core/command/qor_command.h"
#include "core/object/object_registry_internal.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/callback/callback_message.h"

namespace qor_core {
namespace {

// Requests come from any thread, so the first use is guarded: two clients
// made at once would each keep half of the mappings.
std::mutex g_instance_lock;
std::atomic<FeedHubHlp*> g_instance{nullptr};

// The object's view interface with a reference, looked up under the tree's
// lock so that the object cannot leave between the look-up and the
// reference; null when the object is gone or has no such interface.
IQorPlugin* FindPlugin(int32_t object_id, bool* found) {
  obj_system::Registry& registry = obj_system::TheRegistry();
  qor_base::AutoLock hold(registry.cs_ins_map_);
  const auto it = registry.id_ins_maps_.find(static_cast<uint32_t>(object_id));
  *found = it != registry.id_ins_maps_.end();
  if (!*found) return nullptr;
  void* plugin = nullptr;
  if (it->second->QueryInterface(IID_IQorPlugin, &plugin) != com::S_OK) return nullptr;
  return static_cast<IQorPlugin*>(plugin);
}

void Deliver(int32_t object_id, DSResponse* response, void* user) {
  bool found = false;
  IQorPlugin* plugin = FindPlugin(object_id, &found);
  if (!plugin) return;
  if (response->flags != 0 || response->count <= 1) {
    if ((response->flags & DSR_FLAG_CLEAR) && response->data)
      table_setkv_string(response->data, "DATA_CLEAR", "1");
    if (response->count <= 1)
      plugin->OnAsyncData(&response->data, user);
    else
      plugin->OnData(&response->data, user);
  }
  plugin->Release();
}

void BroadcastRootState(FeedHubHlp* client, int32_t type) {
  ClientState& state = TheClientState();
  const bool up = type == DSR_TYPE_ROOT_UP;
  const int32_t number = (up ? state.root_up_notices : state.root_down_notices).fetch_add(1);
  std::set<int32_t> object_ids;
  client->GetQorObjIDs(object_ids);
  for (const int32_t id : object_ids) {
    // The look-up and the call under one hold of the tree's lock, so that the
    // object of that id is the one called, not another made at its address.
    qor_base::AutoLock hold(obj_system::TheRegistry().cs_ins_map_);
    IQorObject* object = obj_system::ObjectManager::GetInsByID(static_cast<uint32_t>(id));
    if (!object) continue;
    auto* command = new cmd_system::QorCommand(object, "OnInvoke_SetState");
    command->AddRef();
    command->AddParam(qor_value::Value(up ? 1 : 0));
    command->AddParam(qor_value::Value(number));
    obj_system::ObjectManager::Invoke(object, command, nullptr);
    command->Release();
  }
}

}  // namespace

FeedHubHlp* FeedHubHlp::GetInstance() {
  FeedHubHlp* client = g_instance.load(std::memory_order_acquire);
  if (client) return client;
  std::lock_guard<std::mutex> hold(g_instance_lock);
  client = g_instance.load(std::memory_order_relaxed);
  if (!client) {
    client = new FeedHubHlp();
    g_instance.store(client, std::memory_order_release);
  }
  return client;
}

void FeedHubHlp::ReleaseInstance() {
  std::lock_guard<std::mutex> hold(g_instance_lock);
  // Callbacks still arriving while feedhub closes find the client whole.
  FeedHubHlp* client = g_instance.load();
  delete client;
  g_instance.store(nullptr);
}

FeedHubHlp::FeedHubHlp() = default;

FeedHubHlp::FeedHubHlp(const FeedHubHlp& other) : CFeedHub(other) {
  std::lock_guard<std::mutex> hold(other.lock_);
  requests_ = other.requests_;
  groups_ = other.groups_;
  root_proxy_id_ = other.root_proxy_id_.load();
  root_state_ = other.root_state_.load();
}

FeedHubHlp& FeedHubHlp::operator=(const FeedHubHlp& other) {
  if (this == &other) return *this;
  CFeedHub::operator=(other);
  std::map<int32_t, int32_t> requests, groups;
  {
    std::lock_guard<std::mutex> hold(other.lock_);
    requests = other.requests_;
    groups = other.groups_;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.swap(requests);
    groups_.swap(groups);
  }
  root_proxy_id_ = other.root_proxy_id_.load();
  root_state_ = other.root_state_.load();
  return *this;
}

FeedHubHlp::~FeedHubHlp() { CloseOwnFeedHub(); }

bool FeedHubHlp::Init(const char* connection) {
  if (!connection || !*connection || std::strcmp(connection, "-1") == 0) return false;
  int32_t id;
  if (std::isdigit(static_cast<unsigned char>(connection[0]))) {
    id = static_cast<int32_t>(std::strtol(connection, nullptr, 10));
    root_state_ = id < 0 ? DSR_TYPE_ROOT_DOWN : DSR_TYPE_ROOT_UP;
  } else {
    if (!TheClientState().initialised_feedhub.exchange(true)) {
      owns_feedhub_ = true;
      FeedHubInitialize(nullptr, 0);
    }
    id = proxyCreateRoot(connection, &FeedHubHlp::OnResponse, this);
  }
  root_proxy_id_ = id;
  proxy_id_ = id;
  return id >= 0;
}

void FeedHubHlp::TransMsg(uintptr_t wparam, intptr_t lparam) { proxyProcCallbackMessage(wparam, lparam); }

int32_t FeedHubHlp::GetRootProxyID() const { return root_proxy_id_; }
int32_t FeedHubHlp::GetRootState() const { return root_state_; }
void FeedHubHlp::SetRootState(int32_t state) { root_state_ = state; }

void FeedHubHlp::AddQorObjID(int32_t request_id, int32_t object_id) {
  std::lock_guard<std::mutex> hold(lock_);
  requests_[request_id] = object_id;
}

bool FeedHubHlp::GetQorObjID(int32_t request_id, int& object_id) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = requests_.find(request_id);
  if (it == requests_.end()) return false;
  object_id = it->second;
  return true;
}

void FeedHubHlp::Release(int32_t request_id) {
  std::lock_guard<std::mutex> hold(lock_);
  requests_.erase(request_id);
}

void FeedHubHlp::AddGroupID2QorID(int32_t group_id, int32_t object_id) {
  std::lock_guard<std::mutex> hold(lock_);
  groups_[group_id] = object_id;
}

bool FeedHubHlp::GetOBJIDByGroupID(int32_t group_id, int& object_id) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = groups_.find(group_id);
  if (it == groups_.end()) return false;
  object_id = it->second;
  return true;
}

void FeedHubHlp::ReleaseGroupID(int32_t group_id) {
  std::lock_guard<std::mutex> hold(lock_);
  groups_.erase(group_id);
}

void FeedHubHlp::GetQorObjIDs(std::set<int32_t>& object_ids) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& entry : requests_) object_ids.insert(entry.second);
  for (const auto& entry : groups_) object_ids.insert(entry.second);
}

void FeedHubHlp::OnResponse(DSResponse* response, void* user) {
  if (!response) return;
  FeedHubHlp* client = GetInstance();
  int object_id = 0;
  switch (response->type) {
    case DSR_TYPE_REQUEST:
      if (client->GetQorObjID(response->id, object_id)) Deliver(object_id, response, user);
      // Nothing follows the last response, so its mapping goes even when
      // the object is gone.
      if (response->flags & DSR_FLAG_LAST) client->Release(response->id);
      break;
    case DSR_TYPE_GROUP:
      if (client->GetOBJIDByGroupID(response->id, object_id)) Deliver(object_id, response, user);
      if (response->flags & DSR_FLAG_LAST) client->ReleaseGroupID(response->id);
      break;
    case DSR_TYPE_ROOT_UP:
    case DSR_TYPE_ROOT_DOWN:
      client->SetRootState(response->type);
      BroadcastRootState(client, response->type);
      break;
    default:
      // Exceptions and other kinds reach no object. A final exception ends
      // its request, so its mapping goes.
      if (response->type < 0 && (response->flags & DSR_FLAG_LAST)) client->Release(response->id);
      break;
  }
}

}  // namespace qor_core
