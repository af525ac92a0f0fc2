// Request groups: a caller sends several requests and receives their data
// as one answer, a table with a row per member. While the group is open it
// takes members; once ended, and once every member has been answered, it
// posts one group response (type 2) with each member's current data, and
// after that every further member answer as a one-row group response.
//
// A DataRequestGroup stands between its member requests and the proxy that
// owns it: a service through which each member passes on its way to the
// proxy, and the container of the members' data requests. Every proxy is a
// RequestGroupContainer that keeps its groups.
//
// Kernel command thread only; no locks. Group responses reach the caller
// through the callback executor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/request/request_manager_internal.h"
#include "feedhub/service/service_internal.h"

namespace feedhub {

class RequestGroupContainer;

// The group result table.
constexpr const char* kGroupTableName = "group response";
constexpr const char* kGroupTableSchema =
    "req_seq:i;res_seq:i;type:i;data_change:i;last_response:i;result:t";

class DataRequestGroup : public Service, public DataRequestContainer {
 public:
  enum State : int32_t { kOpen = 0, kEnded = 1, kCancelled = 2 };

  DataRequestGroup(int32_t id, RequestGroupContainer* owner);
  ~DataRequestGroup() override;

  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override;
  bool onCancelRequest(const SessionPtr& session, const RequestPtr& request) override;
  bool onResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                  const ResponsePtr& response, int32_t tag) override;
  bool onException(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                   const ResponsePtr& response, int32_t tag) override;
  bool onSessionStart(const SessionPtr& session) override;
  bool onSessionEnd(const SessionPtr& session) override;

  bool GetCallbackWindow(win::HWND* window, uint32_t* message) override;
  int32_t GetRequestCode() override;
  ServicePtr GetOwnerService() override { return self(); }

  // Ends the group: its first response goes once nothing is outstanding.
  bool End();
  // Cancels every member; the group takes no members until it is ended.
  bool Cancel();
  // An ended group's data for a request its members cover, into `place`.
  bool FindData(ResponsePtr* place, const RequestPtr& asked);

  int32_t id() const { return id_; }
  int32_t state() const { return state_; }
  RequestGroupContainer* owner() const { return owner_; }
  void SetCallback(DSResponseCallback callback, void* user) {
    callback_ = callback;
    user_ = user;
  }
  size_t outstanding() const { return outstanding_.size(); }

 private:
  void AddMember(const RequestPtr& request);
  bool Respond(const ResponsePtr& response);
  table_t* BuildResultTable();
  table_t* BuildUpdateTable(const ResponsePtr& response);
  static void FillResultRow(int row, table_t* table, const ResponsePtr& answer);
  ResponsePtr MemberAnswer(const RequestPtr& request);
  bool KeptException(ResponsePtr* place, const RequestPtr& request);
  bool LookUpCached(ResponsePtr* place, const RequestPtr& request);
  bool Answered(const SessionPtr& session, const RequestPtr& request, const ResponsePtr& response,
                bool exception);

  CRequestManager manager_;
  std::multiset<RequestPtr> outstanding_;
  std::set<RequestPtr> members_;
  std::map<RequestPtr, ResponsePtr> kept_exceptions_;
  int32_t state_ = kOpen;
  int32_t id_;
  int32_t response_counter_ = 0;
  RequestGroupContainer* owner_;
  DSResponseCallback callback_ = nullptr;
  void* user_ = nullptr;
};

using GroupPtr = std::shared_ptr<DataRequestGroup>;

// Every group of the process, by id.
std::map<int32_t, DataRequestGroup*>& GroupMap();
DataRequestGroup* FindGroup(int32_t id);

class RequestGroupContainer {
 public:
  RequestGroupContainer() = default;
  // Cancels and removes every group.
  virtual ~RequestGroupContainer();
  RequestGroupContainer(const RequestGroupContainer&) = delete;
  RequestGroupContainer& operator=(const RequestGroupContainer&) = delete;

  virtual bool GetGroupCallbackWindow(win::HWND* window, uint32_t* message);
  virtual int32_t GetGroupRequestCode();
  // The proxy the members go to.
  virtual ServicePtr GetGroupOwnerService() = 0;

  // A new open group with the next id, attached here.
  DataRequestGroup* CreateGroup();
  void AttachGroup(const GroupPtr& group);
  // Forgets the group and drops its self reference.
  void RemoveGroup(DataRequestGroup* group);
  // Cancels every group, in id order.
  void CancelAllGroups();
  // Tears every group down; owners call it before they go.
  void RemoveAllGroups();

  const std::map<int32_t, GroupPtr>& groups() const { return groups_; }

 private:
  std::map<int32_t, GroupPtr> groups_;
};

}  // namespace feedhub
