// qor_core::CFeedHub, the request wrappers over feedhub's C API, and its one
// process-wide subclass qor_core::FeedHubHlp, the data-proxy client: it
// initialises feedhub, owns the process's root proxy id, remembers which
// object asked under which request or group id, and turns feedhub's
// callbacks into calls on those objects' IQorPlugin interfaces.
//
// Results of feedhub are passed back unchanged (the ids, or its negative
// codes); a negative result leaves the maps unchanged. Objects are
// identified by their id in obj_system::ObjectManager and looked up again
// when a response comes, so an object that left the tree gets nothing.
//
// Threads: requests may be made from any thread; the maps are guarded by the
// client's own lock, held only inside the map operations. OnResponse runs on
// the thread that runs feedhub's callbacks (the UI thread in the browser
// host) and calls the objects there, outside every lock of the client.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "core/object/qor_object.h"
#include "feedhub/response/ds_response.h"
#include "qor_core_export.h"

namespace qor_core {

class QOR_CORE_API CFeedHub {
 public:
  CFeedHub();
  CFeedHub(const CFeedHub& other);
  CFeedHub& operator=(const CFeedHub& other);
  // The client that set up feedhub itself destroys its root proxy and
  // uninitialises feedhub; every other instance leaves feedhub alone.
  ~CFeedHub();

  // syncReqData on this proxy.
  int syncRequestData(const char* request, DSResponse* response);
  // asyncReqData on this proxy with the client's callback; a request id (0
  // or more) is mapped to the object, whose answers then reach its
  // IQorPlugin with the user value.
  int asyncRequestData(IQorObject* object, const char* request, DSResponse* response, void* user);
  // cancelReq; on success the mapping goes.
  int CancelReq(int request_id);
  int CreateGroup(void* user);
  int GroupAsyncReqData(int group_id, const char* request, DSResponse* response);
  // groupReqEnd; on success the group's answers go to the object.
  int GroupReqEnd(IQorObject* object, int group_id);
  // groupCancel; on success the mapping goes.
  int GroupCancel(int group_id);

  int32_t ProxyId() const { return proxy_id_; }

 protected:
  // Destroys the proxy and uninitialises feedhub when this instance set it
  // up; once.
  void CloseOwnFeedHub();

  int32_t proxy_id_ = -1;
  // Set only in the client whose Init initialised feedhub; never copied.
  bool owns_feedhub_ = false;
};

class QOR_CORE_API FeedHubHlp : public CFeedHub {
 public:
  // The client, made on first call (safely from any thread).
  static FeedHubHlp* GetInstance();
  // Destroys the client; the next GetInstance makes a new one. A client that
  // set up feedhub closes it first, so no callback runs into a destroyed
  // client.
  static void ReleaseInstance();

  FeedHubHlp();
  // Copies the proxy id, both maps, the root proxy id and the root state;
  // the copy has a lock of its own.
  FeedHubHlp(const FeedHubHlp& other);
  FeedHubHlp& operator=(const FeedHubHlp& other);
  ~FeedHubHlp();

  // "" and "-1" give false. A text that starts with a decimal digit is the
  // root proxy id of a feedhub set up elsewhere (state 3, -2 for a negative
  // id). Any other text is a root proxy's configuration: feedhub is
  // initialised (once) and the root created. True when the id is 0 or more.
  bool Init(const char* connection);
  // For the owner of the callback window, with the callback message's words.
  void TransMsg(uintptr_t wparam, intptr_t lparam);

  int32_t GetRootProxyID() const;
  int32_t GetRootState() const;
  void SetRootState(int32_t state);

  // Entering replaces an existing entry.
  void AddQorObjID(int32_t request_id, int32_t object_id);
  bool GetQorObjID(int32_t request_id, int& object_id);
  void Release(int32_t request_id);
  void AddGroupID2QorID(int32_t group_id, int32_t object_id);
  bool GetOBJIDByGroupID(int32_t group_id, int& object_id);
  void ReleaseGroupID(int32_t group_id);
  // Adds every object id of either map.
  void GetQorObjIDs(std::set<int32_t>& object_ids);

  // The callback of every request, group and root proxy of the client.
  static void OnResponse(DSResponse* response, void* user);

 private:
  mutable std::mutex lock_;  // guards the two maps
  std::map<int32_t, int32_t> requests_;
  std::map<int32_t, int32_t> groups_;
  std::atomic<int32_t> root_proxy_id_{-1};
  std::atomic<int32_t> root_state_{0};
};

}  // namespace qor_core
