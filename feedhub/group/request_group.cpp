/*
 * Gathers the answers of several requests into group responses. A member comes in through
 * onRequest, which records it and forwards it to the owning proxy; its answer comes back through
 * Answered, which clears it from outstanding_ and tries Respond. Respond posts only in kEnded with
 * outstanding_ empty. Ordinary answers aren't stored in the group: the first response asks for
 * each member's data again through LookUpCached, while exceptions are kept here. The container
 * holds the owning pointers, and GroupMap holds plain ones for finding a group by id.
 */
#include "feedhub/group/request_group_internal.h"

#include <atomic>
#include <vector>

#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/registry/id_registry_internal.h"

namespace feedhub {

namespace {

// Shared by all containers and incremented before use, so ids start at 1 and run on across
// proxies.
std::atomic<int32_t> g_group_counter{0};

int32_t RequestIdOf(const RequestPtr& request) { return request ? request->id : 0; }

ResponsePtr CopyOf(const ResponsePtr& kept) {
  auto copy = std::make_shared<DSResponse>();
  copy->type = kept->type;
  copy->id = kept->id;
  copy->count = kept->count;
  copy->flags = kept->flags;
  copy->data = kept->data ? table_clone(kept->data) : nullptr;
  return copy;
}

}  // namespace

// These are plain pointers: an entry stays valid only because RemoveGroup erases it before letting
// the group go.
std::map<int32_t, DataRequestGroup*>& GroupMap() {
  static std::map<int32_t, DataRequestGroup*> map;
  return map;
}

DataRequestGroup* FindGroup(int32_t id) {
  auto found = GroupMap().find(id);
  return found == GroupMap().end() ? nullptr : found->second;
}

DataRequestGroup::DataRequestGroup(int32_t id, RequestGroupContainer* owner)
    : DataRequestContainer(kGroup), id_(id), owner_(owner) {}

DataRequestGroup::~DataRequestGroup() = default;

bool DataRequestGroup::GetCallbackWindow(win::HWND* window, uint32_t* message) {
  return owner_ && owner_->GetGroupCallbackWindow(window, message);
}

int32_t DataRequestGroup::GetRequestCode() { return owner_ ? owner_->GetGroupRequestCode() : -1; }

void DataRequestGroup::AddMember(const RequestPtr& request) {
  // A request added twice sits once in members_ but twice in outstanding_; erasing by key clears
  // both, so one answer is enough.
  members_.insert(request);
  outstanding_.insert(request);
  manager_.table().Add(manager_.MakeParsedRequst(request));
}

bool DataRequestGroup::onRequest(ResponsePtr& answer, const SessionPtr& session,
                                 const RequestPtr& request) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequestGroup::onRequest", RequestIdOf(request));
  // Once the group is ended, requests pass through without joining, which LookUpCached relies on;
  // an open or cancelled group records them.
  if (state_ != kEnded) {
    AddMember(request);
    session->waiting = true;
    session->keep_open = true;
    request->keep_open = true;
    request->keep_cached = true;
  }
  request->group_mark = true;
  ServicePtr proxy = owner_ ? owner_->GetGroupOwnerService() : nullptr;
  return ForwardRequest(&answer, session, proxy, request, session->tag);
}

bool DataRequestGroup::Answered(const SessionPtr&, const RequestPtr& request, const ResponsePtr& response,
                                bool exception) {
  // Lookups run on a copied Request, which is a different pointer and so no member; their answers
  // stop here instead of posting another group response.
  if (!members_.count(request)) return true;
  QOR_FEEDHUB_LOG(kLogDebug,
                  exception ? "%d DataRequestGroup::onException" : "%d DataRequestGroup::onResponse",
                  RequestIdOf(request));
  outstanding_.erase(request);
  ResponsePtr answer = response ? response : std::make_shared<DSResponse>();
  answer->id = request->id;
  if (exception) kept_exceptions_[request] = CopyOf(answer);
  Respond(answer);
  return true;
}

bool DataRequestGroup::onResponse(const SessionPtr& session, const SessionPtr&, const RequestPtr& request,
                                  const ResponsePtr& response, int32_t) {
  return Answered(session, request, response, false);
}

bool DataRequestGroup::onException(const SessionPtr& session, const SessionPtr&,
                                   const RequestPtr& request, const ResponsePtr& response, int32_t) {
  return Answered(session, request, response, true);
}

bool DataRequestGroup::onSessionStart(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequestGroup::onSessionStart", RequestIdOf(session->request));
  return true;
}

bool DataRequestGroup::onSessionEnd(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequestGroup::onSessionEnd", RequestIdOf(session->request));
  outstanding_.erase(session->request);
  return true;
}

bool DataRequestGroup::onCancelRequest(const SessionPtr& session, const RequestPtr& request) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d DataRequestGroup::onCancelRequest", RequestIdOf(request));
  session->keep_open = false;
  return true;
}

bool DataRequestGroup::End() {
  if (state_ == kEnded) return true;
  state_ = kEnded;
  // Null is enough: End gets here only with response_counter_ at 0, since responses need kEnded
  // and Cancel resets the count, so a response posted now carries the full table.
  Respond(nullptr);
  return true;
}

bool DataRequestGroup::Respond(const ResponsePtr& response) {
  if (state_ != kEnded || !outstanding_.empty()) return false;
  auto* cmd = new CallbackCmd(ID_KIND_GROUP, id_);
  cmd->callback = callback_;
  cmd->user = user_;
  DSResponse* out = cmd->response;
  out->type = DSR_TYPE_GROUP;
  out->id = id_;
  out->count = ++response_counter_;
  out->flags = DSR_FLAG_SERVER;
  // The first response carries every member, the later ones the update.
  out->data = out->count == 1 ? BuildResultTable() : BuildUpdateTable(response);
  PostCallback(cmd, this);
  return true;
}

table_t* DataRequestGroup::BuildResultTable() {
  if (members_.empty()) return nullptr;
  // Rows follow pointer order, not request order, so readers match them by req_seq. The copied
  // list keeps the row count fixed while the lookups run.
  std::vector<RequestPtr> members(members_.begin(), members_.end());
  table_t* table = table_create(kGroupTableSchema, static_cast<int>(members.size()), kGroupTableName);
  for (size_t row = 0; row < members.size(); ++row)
    FillResultRow(static_cast<int>(row), table, MemberAnswer(members[row]));
  return table;
}

table_t* DataRequestGroup::BuildUpdateTable(const ResponsePtr& response) {
  table_t* table = table_create(kGroupTableSchema, 1, kGroupTableName);
  FillResultRow(0, table, response);
  return table;
}

void DataRequestGroup::FillResultRow(int row, table_t* table, const ResponsePtr& answer) {
  if (!answer) {
    table_set_int(table, row, 0, -1);
    return;
  }
  // Writes into the record passed in, so that the result cell gets a table even for an answer
  // without data.
  if (!answer->data) answer->data = table_create(nullptr, 0, nullptr);
  table_set_int(table, row, 0, answer->id);
  table_set_int(table, row, 1, answer->count);
  table_set_int(table, row, 2, answer->type);
  table_set_int(table, row, 3, (answer->flags & DSR_FLAG_SERVER) ? 1 : 0);
  table_set_int(table, row, 4, (answer->flags & DSR_FLAG_LAST) ? 1 : 0);
  table_set_table(table, row, 5, answer->data, 1);
}

ResponsePtr DataRequestGroup::MemberAnswer(const RequestPtr& request) {
  ResponsePtr place;
  if (KeptException(&place, request)) return place;
  LookUpCached(&place, request);
  return place;
}

bool DataRequestGroup::KeptException(ResponsePtr* place, const RequestPtr& request) {
  // Keyed by pointer: a separate request with the same text finds nothing here, even if that
  // member raised an exception.
  auto found = kept_exceptions_.find(request);
  if (found == kept_exceptions_.end()) return false;
  *place = CopyOf(found->second);
  return true;
}

bool DataRequestGroup::LookUpCached(ResponsePtr* place, const RequestPtr& request) {
  // Asks again with a one-time copy. Its new pointer stays out of members_ and outstanding_ once
  // the group is ended; in another state onRequest would record it.
  auto copy = std::make_shared<Request>(*request);
  copy->group_mark = true;
  copy->keep_open = false;
  copy->keep_cached = false;
  copy->response_times = 1;
  copy->dc_wait_sync = 0;
  *place = std::make_shared<DSResponse>();
  bool started = StartSession(place, 0, copy);
  // The session may still deliver its answer place when it ends later
  // (numbering it as its own): the caller gets a record of its own.
  *place = *place ? CopyOf(*place) : std::make_shared<DSResponse>();
  if (started) (*place)->id = request->id;
  return started;
}

bool DataRequestGroup::FindData(ResponsePtr* place, const RequestPtr& asked) {
  ParsedPtr view = manager_.MakeParsedRequst(asked);
  if (!view) return false;
  std::vector<ParsedPtr> related;
  manager_.table().Query(related, view);
  for (const ParsedPtr& member : related) {
    // The first single member that covers the request decides; members aren't combined. With
    // members v=1,2 and v=5, asking for v=1 succeeds and v=1,5 fails.
    if (!IsCoveredBy(view->conditions(), member->conditions())) continue;
    if (KeptException(place, asked)) return true;
    return LookUpCached(place, asked);
  }
  return false;
}

bool DataRequestGroup::Cancel() {
  if (state_ == kCancelled) return true;
  // Set first, so that answers arriving while CancelAll runs can't post a response. Resetting the
  // counter below makes the next End start again with a full table and count 1.
  state_ = kCancelled;
  CancelAll();
  members_.clear();
  outstanding_.clear();
  manager_.table().Clear();
  response_counter_ = 0;
  return true;
}

// Derived overrides are already gone here, so owners call RemoveAllGroups in their own destructor,
// and this call then finds no groups.
RequestGroupContainer::~RequestGroupContainer() { RemoveAllGroups(); }

bool RequestGroupContainer::GetGroupCallbackWindow(win::HWND*, uint32_t*) { return false; }
int32_t RequestGroupContainer::GetGroupRequestCode() { return -1; }

DataRequestGroup* RequestGroupContainer::CreateGroup() {
  GroupPtr group = MakeService<DataRequestGroup>(++g_group_counter, this);
  AttachGroup(group);
  return group.get();
}

void RequestGroupContainer::AttachGroup(const GroupPtr& group) {
  GroupMap()[group->id()] = group.get();
  groups_[group->id()] = group;
}

void RequestGroupContainer::RemoveGroup(DataRequestGroup* group) {
  // Keeps the group alive past the erase, as groups_ may hold the last other reference and
  // DropSelf still follows.
  GroupPtr hold = groups_.count(group->id()) ? groups_[group->id()] : nullptr;
  groups_.erase(group->id());
  auto global = GroupMap().find(group->id());
  // Compares the pointer so that another group attached under the same id keeps its entry.
  if (global != GroupMap().end() && global->second == group) GroupMap().erase(global);
  group->DropSelf();
}

void RequestGroupContainer::CancelAllGroups() {
  std::vector<GroupPtr> all;
  for (const auto& entry : groups_) all.push_back(entry.second);
  for (const GroupPtr& group : all) group->Cancel();
}

void RequestGroupContainer::RemoveAllGroups() {
  // All groups are cancelled before the first is removed; each RemoveGroup erases its entry, which
  // ends the loop below.
  CancelAllGroups();
  while (!groups_.empty()) RemoveGroup(groups_.begin()->second.get());
}

}  // namespace feedhub
