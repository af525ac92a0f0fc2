/*
 * Turns a stored server answer into answers for later requests, and keeps the entry holding it in
 * step with the pool, the request table, its sessions and its subset entries. The first response
 * with data creates a CacheData and may widen the request's conditions; later ones are merged into
 * that data. A query is cut from the entry's own data or, while no response has come, from the
 * first subset entry whose conditions cover the request. Entries and sessions point at each other,
 * so an entry clears the links back to itself before it goes.
 */
#include <ctime>
#include <string>
#include <vector>

#include "feedhub/cache/dm_cache_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/resptable/nested_resp_table_internal.h"
#include "feedhub/util/timing_internal.h"

namespace feedhub {

namespace {

constexpr int32_t kDefaultPeriod = 600;
constexpr int32_t kNestedColumnType = 8;

const char* TextOf(const ParsedPtr& request) {
  return request && request->request() ? request->request()->text.c_str() : "";
}

// The name under which the set holds the condition.
const std::string* NameOf(const ConditionSet& set, const CondBase* condition) {
  for (const auto& entry : set.conditions())
    if (entry.second.get() == condition) return &entry.first;
  return nullptr;
}

// Empty pieces are kept: "a;b" gives "a" and "b", "a;" gives "a" and "", and an empty text gives
// one empty piece, so the result is never empty.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    size_t cut = text.find(';', from);
    pieces.push_back(text.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
    if (cut == std::string::npos) return pieces;
    from = cut + 1;
  }
}

}  // namespace

int32_t CacheNow() { return static_cast<int32_t>(std::time(nullptr)); }

// --- CacheData ---------------------------------------------------------------

CacheData* CacheData::Create(const ResponsePtr& response) {
  auto* data = new CacheData;
  data->kind_ = response->type;
  // A negative kind gets no response table, so table_ stays null and the other methods test kind_
  // before they use it.
  if (data->kind_ < 0) return data;
  bool nested = false;
  if (response->data) {
    for (int col = 0; col < table_cols(response->data); ++col)
      if (table_col_type(response->data, col) == kNestedColumnType) nested = true;
  }
  data->table_ = nested ? new CNestedRespTable : new CResponseTable;
  return data;
}

CacheData::~CacheData() {
  if (raw_) table_destory(raw_);
  delete table_;
}

bool CacheData::Set(ExpansionRegistry* registry, const ResponsePtr& response) {
  if (kind_ < 0) {
    // The table changes owner here: with the response's pointer cleared, the destructor of this
    // object is what frees it.
    raw_ = response->data;
    response->data = nullptr;
    return true;
  }
  if (!table_->Init(response)) return false;
  return table_->Insert(registry, response);
}

bool CacheData::Update(const ResponsePtr& response) {
  if (response->type != kind_ || kind_ < 0) return false;
  return table_->Update(response);
}

bool CacheData::Query(DSResponse* answer, const ParsedRequst* cached, const ParsedRequst* q) {
  if (kind_ < 0) {
    // The entry keeps its own table for later queries, so the answer gets a clone.
    answer->data = raw_ ? table_clone(raw_) : nullptr;
  } else {
    SelectWindow window;
    const Request& asked = *q->request();
    if (cached) {
      const Request& kept = *cached->request();
      QOR_FEEDHUB_LOG(kLogDebug, "缓存的请求条件：%s", kept.text.c_str());
      // A kept table from the server's row s on: the asked window is cut
      // from it as the asking request counts its rows.
      window.start = asked.start;
      // A count of 0 asks for all rows. A negative start leaves at most that many rows up to the
      // end, so start -10 with count 50 or 0 becomes a count of 10.
      window.count = asked.count == 0 ? 2147483647 : asked.count;
      if (window.start < 0 && -window.start < window.count) window.count = -window.start;
      window.rows_wanted = (kept.response_mode != 0 || asked.response_mode == 0) ? 1 : 0;
    }
    table_->Query(answer, &q->conditions(), &window);
  }
  answer->type = kind_;
  answer->flags &= ~DSR_FLAG_SERVER;
  return true;
}

int CacheData::Size() { return kind_ < 0 ? (raw_ ? table_size(raw_) : 0) : table_->Size(); }

// --- CDMCache ----------------------------------------------------------------

CDMCache::CDMCache() : created_(CacheNow()), updated_(created_) { set_permanent(true); }

// Sessions and the request can outlive the entry, so their pointers to it are cleared first. The
// request leaves the request table while request_ is still set; a closing pool skips that step.
CDMCache::~CDMCache() {
  ClearWaiting();
  ClearHolding();
  ReleaseFetch();
  if (pool_ && !pool_->closing() && manager_ && request_) manager_->table().Remove(request_);
  delete data_;
  data_ = nullptr;
  if (request_) request_->set_cache(nullptr);
  request_.reset();
  // Subset entries left here must keep no link to this one.
  while (CDMTree* child = first_child()) child->Unlink();
}

void CDMCache::SetRequest(const ParsedPtr& request) {
  request_ = request;
  if (!request) return;
  request->set_cache(this);
  request->request()->Parse();
  int32_t timeout = request->request()->cache_timeout;
  // A negative timeout selects the default of 600 seconds, while 0 is kept as 0.
  period_ = timeout < 0 ? kDefaultPeriod : timeout;
}

bool CDMCache::Update(const ResponsePtr& response) {
  if (!response) return false;
  // The state changes even when the response carries no table. Query then stops at the missing
  // data_ and no longer asks the subset entries.
  data_state_ = kHasData;
  bool result = true;
  if (response->data) {
    if (data_) {
      result = data_->Update(response);
    } else {
      // Only the first table can report expansions, since the later merge takes no registry. The
      // conditions are widened only when that table was stored.
      data_ = CacheData::Create(response);
      ExpansionRegistry registry;
      result = data_->Set(&registry, response);
      if (result) UpdateConditions(registry);
    }
  }
  if (result) updated_ = CacheNow();
  return result;
}

ResponsePtr CDMCache::GetData(const ParsedPtr& q) {
  auto answer = std::make_shared<DSResponse>();
  if (!q || !q->request() || q->request()->count < 0) return answer;
  QOR_FEEDHUB_LOG(kLogDebug, "获取缓存数据. 请求:%s", q->request()->text.c_str());
  Query(answer.get(), q, 0);
  return answer;
}

// At depth 0 the conditions are not compared, so the caller must already have matched q to this
// entry. Deeper entries must cover q's conditions, and exception data is refused there. An entry
// still without data passes the question on to its own children, depth first, and the first hit
// ends the search.
bool CDMCache::Query(DSResponse* answer, const ParsedPtr& q, int depth) {
  if (data_state_ == kNoData) {
    for (CDMTree* child = first_child(); child; child = child->next_sibling())
      if (static_cast<CDMCache*>(child)->Query(answer, q, depth + 1)) return true;
    return false;
  }
  if (!data_) return false;
  if (depth > 0) {
    if (!request_ || data_->kind() < 0) return false;
    if (!IsCoveredBy(q->conditions(), request_->conditions())) return false;
  }
  data_->Query(answer, request_.get(), q.get());
  // The entry that supplied the data is the one marked as used, not the parent that was asked.
  if (pool_) pool_->Touch(this);
  return true;
}

bool CDMCache::UpdateConditions(const ExpansionRegistry& registry) {
  if (!manager_ || !request_ || (registry.text_keyed.empty() && registry.number_keyed.empty()))
    return false;
  qor_base::CHighTimer timer;
  QOR_FEEDHUB_LOG(kLogDebug, "根据响应更新缓存的条件：");
  // The request stays out of the table while its where items, text and conditions change, and
  // returns after Rebuild, so a lookup never meets it half changed.
  manager_->table().Remove(request_);
  QOR_FEEDHUB_LOG(kLogDebug, "删除旧的缓存条件. %s", datamodule_util::ElapsedText(timer, true));
  Request& request = *request_->request();
  for (const auto& entry : registry.text_keyed) {
    const CondBase* condition = request_->conditions().FindCondition(entry.first, kCondString);
    const std::string* name = condition ? NameOf(request_->conditions(), condition) : nullptr;
    if (!name) continue;
    for (WhereItem& item : request.where) {
      if (item.name != *name) continue;
      // Each piece joins the item's comma-separated list, with '=' also turned into a comma: value
      // "A" and expansion "B=C;D" give "A,B,C,D".
      for (std::string piece : Pieces(entry.second)) {
        if (!item.value.empty() && item.value.back() != ',') item.value += ',';
        for (char& c : piece)
          if (c == '=') c = ',';
        item.value += piece;
      }
    }
  }
  for (const auto& entry : registry.number_keyed) {
    const CondBase* condition = request_->conditions().FindCondition(entry.first, kCondNumber);
    const std::string* found = condition ? NameOf(request_->conditions(), condition) : nullptr;
    // Without a numeric condition for the key, the key itself serves as the column name, whereas a
    // text expansion is skipped in that case.
    std::string name = found ? *found : entry.first;
    for (const std::string& piece : Pieces(entry.second)) {
      // Whatever precedes the comparison sign is ignored and a piece without one is dropped. The
      // text ">=5;<10" adds two items, one with kOpGreaterEqual and "5", one with kOpLess and
      // "10".
      size_t at = piece.find_first_of("<>");
      if (at == std::string::npos) continue;
      bool equal = at + 1 < piece.size() && piece[at + 1] == '=';
      WhereItem item;
      item.name = name;
      item.op =
          piece[at] == '<' ? (equal ? kOpLessEqual : kOpLess) : (equal ? kOpGreaterEqual : kOpGreater);
      item.value = piece.substr(at + (equal ? 2 : 1));
      request.where.push_back(item);
    }
  }
  std::string canonical;
  request.ToCanonical(canonical);
  request.text = canonical;
  QOR_FEEDHUB_LOG(kLogDebug, "生成新的请求条件 %s", datamodule_util::ElapsedText(timer, true));
  request_->Rebuild();
  manager_->table().Add(request_);
  QOR_FEEDHUB_LOG(kLogDebug, "保存新的请求条件 %s", datamodule_util::ElapsedText(timer, true));
  return true;
}

// The permanent flag decides which segment is searched, so the answer is right only while the flag
// matches the segment the entry was linked into.
bool CDMCache::InPool() const {
  if (!pool_) return false;
  return pool_->Find(pool_->SegmentOf(this), id()) == this;
}

void CDMCache::SetPermanent(bool permanent) {
  if (!pool_) return;
  if (InPool() && this->permanent() != permanent) {
    // Remove finds the segment through the flag. Changing the flag first would take the entry out
    // of the wrong segment's list and totals.
    pool_->Remove(this);
    set_permanent(permanent);
    pool_->Insert(this);
  } else {
    set_permanent(permanent);
  }
  if (!permanent && data_) {
    int size = data_->Size();
    if (InPool()) {
      // Remove subtracts the current size, so the new size is set between Remove and Insert.
      // Growing a linked entry from 0 to 200 in place would later subtract 200 bytes that were
      // never added.
      pool_->Remove(this);
      set_size(size);
      pool_->Insert(this);
    } else {
      set_size(size);
    }
    QOR_FEEDHUB_LOG(kLogDebug, "变更缓存为临时缓存.大小:%d", size);
  }
}

void CDMCache::AddWaiting(const CacheSessionPtr& session) {
  waiting_[session->number] = session;
  session->waiting_entry = this;
}

void CDMCache::RemoveWaiting(const CacheSessionPtr& session) {
  if (waiting_.erase(session->number) != 0) session->waiting_entry = nullptr;
}

void CDMCache::AddHolding(const CacheSessionPtr& session) {
  holding_[session->number] = session;
  session->holding_entry = this;
}

void CDMCache::RemoveHolding(const CacheSessionPtr& session) {
  if (holding_.erase(session->number) != 0) session->holding_entry = nullptr;
}

// The sessions also stay in this entry's map; only their back pointers now name the target.
void CDMCache::MoveWaitingTo(CDMCache* target) {
  for (const auto& entry : waiting_) target->AddWaiting(entry.second);
}

void CDMCache::MoveHoldingTo(CDMCache* target) {
  for (const auto& entry : holding_) target->AddHolding(entry.second);
}

void CDMCache::ClearWaiting() {
  // A session moved to another entry may still be listed here, so only a back pointer that names
  // this entry is cleared.
  for (const auto& entry : waiting_)
    if (entry.second->waiting_entry == this) entry.second->waiting_entry = nullptr;
  waiting_.clear();
}

void CDMCache::ClearHolding() {
  for (const auto& entry : holding_)
    if (entry.second->holding_entry == this) entry.second->holding_entry = nullptr;
  holding_.clear();
}

void CDMCache::ReleaseFetch() {
  if (!fetch_) return;
  if (fetch_->fetch_entry == this) fetch_->fetch_entry = nullptr;
  fetch_.reset();
}

void CDMCache::DropFetch() {
  ClearWaiting();
  ClearHolding();
  ReleaseFetch();
}

// The sessions move in every case, but an e that already has a parent or sibling keeps its place
// in the tree.
void CDMCache::LinkAsSubset(CDMCache* e, CDMCache* n) {
  e->MoveWaitingTo(n);
  e->MoveHoldingTo(n);
  if (!e->parent() && !e->prev_sibling() && !e->next_sibling()) CDMTree::AppendChild(n, e);
}

void CDMCache::DeleteSubsets() {
  while (CDMTree* node = first_child()) {
    auto* child = static_cast<CDMCache*>(node);
    // Unlinking first brings the next child to the front. Without it the loop would not end for a
    // child that is left undeleted below.
    child->Unlink();
    child->DeleteSubsets();
    QOR_FEEDHUB_LOG(kLogDebug, "删除缓存：%s", TextOf(child->request_));
    if (child->InPool()) {
      pool_->Remove(child);
      delete child;
    } else if (!child->pool_) {
      delete child;
    }
  }
}

// The subset entries go first, because the destructor only unlinks them. The entry must leave the
// pool before the delete, or the index would keep a dangling pointer. Callers must not use the
// entry afterwards.
void CDMCache::Destroy() {
  ClearWaiting();
  ClearHolding();
  ReleaseFetch();
  DeleteSubsets();
  if (InPool()) {
    pool_->Remove(this);
    delete this;
  } else if (!pool_) {
    delete this;
  }
}

}  // namespace feedhub
