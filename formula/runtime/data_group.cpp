/*
 * Turns an environment's data needs into requests to the data proxy or parked bar registrations,
 * and tells one observer when a closed batch is complete. Regist enters a sent id in arrivals_ and
 * in the data center's requests_; Update marks it answered and recomputes all_arrived_; End closes
 * the batch, and from then on updates can reach the observer. UnRegist withdraws both records.
 * Regist calls Registed and Update with the locks already held, and they take them again, so the
 * critical sections must be re-enterable by their owner. Reads and stores are passed straight on
 * to the data center.
 */
#include "formula/runtime/data_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "feedhub/api/feedhub_api.h"
#include "formula/runtime/cache_lock_internal.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/merge_req_group.h"
#include "formula/runtime/module_log.h"

namespace qor_formula {

namespace {

// Codes are spliced into request strings: only these characters, so a code
// cannot add keys or conditions.
bool FitsCodePattern(const std::string& code) {
  if (code.empty() || code.size() > 32) return false;
  // The loop variable is unsigned because isalnum is undefined for negative values, which a plain
  // char above 127 could give.
  for (unsigned char c : code)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

std::string LowerCase(std::string text) {
  // ASCII only: GBK trail bytes are never touched.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// The data center keeps raw pointers to this group in its request records and parked list, so they
// have to go before the object does.
DataGroup::~DataGroup() { UnRegist(); }

void DataGroup::Begin(Observer* observer, Environment* env) {
  // Runs before the locks are taken, since its cancelling may wait for a callback that needs the
  // request lock.
  UnRegist();
  DataCenter* center = DataCenter::GetInstance();
  qor_base::AutoLock request_hold(center->RequestLock());
  qor_base::AutoLock hold(lock_);
  closed_ = false;
  observer_ = observer;
  env_ = env;
}

bool DataGroup::Regist(Environment& env, int32_t group, const FieldSet& fields) {
  DataCenter* center = DataCenter::GetInstance();
  auto request = std::make_shared<DataCenter::_DcRequest>();
  request->group_id = group;
  request->period = env.GetPeriod();
  request->object = DataCenter::ObjectOf(env, group);
  // The set iterates in ascending order, which the binary search in Registed depends on.
  request->fields.assign(fields.begin(), fields.end());
  request->group = this;
  regist_start_time_ = env.GetCycleStartTime();
  std::vector<std::string> codes = env.GetObjects();
  if (!env.GetMarket().empty()) codes.push_back(env.GetMarket());
  if (!env.GetSplit().empty()) codes.push_back(env.GetSplit());
  // Checked before the builder runs, because the builder puts these codes into the request text.
  // An empty market or split is left out above, as the pattern would refuse it.
  for (const std::string& code : codes) {
    if (!FitsCodePattern(code)) {
      QOR_FORMULA_LOG(kError, "Regist: 代码[%s]不合法,拒绝登记数据组%d", code.c_str(),
                      static_cast<int>(group));
      return false;
    }
  }
  MergeReqGroup::Builder builder = MergeReqGroup::GetInstance()->GetGroupCallback(group);
  if (!builder) return false;
  const std::string text = builder(env, fields);

  // Held from sending until the id is recorded: a callback arriving at once waits for this lock
  // and so finds its entry in requests_.
  qor_base::AutoLock request_hold(center->RequestLock());
  qor_base::AutoLock hold(lock_);
  if (Registed(group, fields)) return true;
  int id;
  if (group == 4001 && !env.settings->deferred_time_table) {
    QOR_FORMULA_LOG(kMessage, "k线数据");
    center->parked_.push_back(request);
    id = -1;
    // A parked registration has no proxy answer to wait for, so its placeholder must not hold the
    // batch back. The position is 0 because a negative one would report a failure.
    Update(-1, 0);
  } else {
    id = asyncReqData(DataCenter::GetProxy(), text.c_str(), nullptr, &DataCenter::HandleDataCallBack,
                      nullptr);
    QOR_FORMULA_LOG(kMessage, "%s", text.c_str());
    QOR_FORMULA_LOG(kMessage, "AsyncRequestData: %d", id);
    if (id < 0) return false;
    center->requests_[id] = request;
    arrivals_[id] = false;
    // A newly sent request makes the batch incomplete again until Update has seen its id.
    all_arrived_ = false;
    bool all_cached = true;
    {
      ReadHold read(*center->cache_lock_);
      // The request has gone out either way; this decides whether the batch must wait for its
      // answer. One field missing from the window is enough to wait.
      for (const std::string& field : request->fields) {
        DataRange range;
        range.checkStart = true;
        range.startTime = env.GetCycleStartTime();
        range.endTime = env.GetCycleEndTime();
        if (!center->cache_ || !Cache::GetData(*center->cache_, group, env.GetPeriod(),
                                               DataCenter::ObjectOf(env, group), field, range)) {
          all_cached = false;
          break;
        }
      }
    }
    if (all_cached) Update(id, 0);
  }
  const std::string lower = LowerCase(text);
  // The first ordinary object whose name occurs in the request text, ignoring ASCII case, gets the
  // request id, or -1 when parked.
  for (auto& entry : env.GetOrdinaryObjects()) {
    if (lower.find(LowerCase(entry.first)) == std::string::npos) continue;
    entry.second.position = id;
    break;
  }
  return true;
}

bool DataGroup::Registed(int32_t group, const FieldSet& fields) {
  DataCenter* center = DataCenter::GetInstance();
  qor_base::AutoLock request_hold(center->RequestLock());
  qor_base::AutoLock hold(lock_);
  for (const auto& arrival : arrivals_) {
    auto found = center->requests_.find(arrival.first);
    if (found == center->requests_.end()) return false;
    const DataCenter::_DcRequest& request = *found->second;
    if (request.group_id != group) continue;
    // A recorded superset is enough: a need for close is covered by a record of close and open,
    // while close and vol is not.
    const bool covers = std::all_of(fields.begin(), fields.end(), [&](const std::string& field) {
      return std::binary_search(request.fields.begin(), request.fields.end(), field);
    });
    if (covers) return true;
  }
  return false;
}

void DataGroup::Update(int request_id, int position) {
  qor_base::AutoLock hold(lock_);
  // A failure is passed on immediately, even while the batch is open or other answers are
  // outstanding.
  if (position < 0) {
    if (observer_) observer_->Notify(position);
    return;
  }
  // Once complete, later updates skip this bookkeeping and go straight to the notification below.
  if (!all_arrived_) {
    arrivals_[request_id] = true;
    all_arrived_ =
        std::all_of(arrivals_.begin(), arrivals_.end(), [](const auto& e) { return e.second; });
  }
  // Without the closed_ test, a first request answered before the second is registered would
  // announce a finished batch.
  if (all_arrived_ && closed_ && observer_) {
    QOR_FORMULA_LOG(kMessage, "数据更新,设置事件有信号.");
    observer_->Notify(position);
  }
}

void DataGroup::End() {
  qor_base::AutoLock hold(lock_);
  closed_ = true;
  // Makes up for answers that came in before the batch was closed, about which Update stayed
  // silent.
  if (all_arrived_ && observer_) observer_->Notify(0);
}

void DataGroup::UnRegist() {
  QOR_FORMULA_LOG(kMessage, "UnRegist");
  std::vector<int> ids;
  {
    // The ids are copied so that cancelling below runs without this lock.
    qor_base::AutoLock hold(lock_);
    for (const auto& arrival : arrivals_) ids.push_back(arrival.first);
  }
  // Placeholders (-1 parked, 0 chart bars) were never sent.
  for (int id : ids)
    if (id > 0) cancelReq(id);
  DataCenter* center = DataCenter::GetInstance();
  qor_base::AutoLock request_hold(center->RequestLock());
  qor_base::AutoLock hold(lock_);
  for (const auto& arrival : arrivals_) {
    auto found = center->requests_.find(arrival.first);
    if (found != center->requests_.end() && found->second->group == this) center->requests_.erase(found);
  }
  arrivals_.clear();
  center->parked_.remove_if([this](const DataCenter::RequestPtr& r) { return r->group == this; });
  closed_ = false;
  observer_ = nullptr;
}

int DataGroup::GetTimeTable(const Environment& env, std::vector<int32_t>& times) {
  const _FieldRange range = GetData(env, 4001, "time", _FieldData::kNoStart | _FieldData::kNoEnd);
  if (!range.data || !range.data->values) return 0;
  QOR_FORMULA_LOG(kMessage, "从缓存中GetTimeTable。");
  const MemBlock* values = range.data->values;
  const int size = MemBlockSize(values);
  for (int i = 0; i < size; ++i) {
    // The magnitude test also drops NaN, for which the comparison is false, and keeps the cast
    // below within int32_t.
    const double v = GetMemValue(values, i);
    // An invalid slot has no time; it is skipped rather than turned into one.
    if (!IsValidValue(values, i) || !(std::fabs(v) < 2147483648.0)) continue;
    times.push_back(static_cast<int32_t>(v));
  }
  QOR_FORMULA_LOG(kMessage, "GetTimeTable 成功。");
  // Counts entries the caller already had in the vector as well.
  return static_cast<int>(times.size());
}

_FieldRange DataGroup::GetData(const Environment& env, int group, const std::string& field,
                               int32_t type) {
  return DataCenter::GetInstance()->GetData(env, group, field, type);
}

_FieldRange DataGroup::GetSubData(const Environment& env, int group, const std::string& field,
                                  const std::string& sub, int32_t type) {
  return DataCenter::GetInstance()->GetSubData(env, group, field, sub, type);
}

_FieldRange DataGroup::GetSubData(const Environment& env, int group, const std::string& field,
                                  uint32_t index, int32_t type) {
  return DataCenter::GetInstance()->GetSubData(env, group, field, index, type);
}

bool DataGroup::SetData(const Environment& env, table_t* table, int group) {
  return DataCenter::GetInstance()->SetData(env, table, group);
}

bool DataGroup::SetData(const Environment& env, const std::vector<VariantMemBlock*>& blocks,
                        const std::vector<std::string>& names, const char* key) {
  return DataCenter::GetInstance()->SetData(env, blocks, names, key);
}

}  // namespace qor_formula
