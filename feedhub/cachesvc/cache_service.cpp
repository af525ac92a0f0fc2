/*
 * Answers requests from shared cache entries, so that sessions asking for overlapping data can
 * live on one fetch. onRequest matches a request against those already cached, then cuts an answer
 * from an entry, queues the session on it, or starts a fetcher session that goes on to the real
 * service. The fetcher's responses come back through HandleEvent, which stores them in the entry
 * and serves the waiting sessions. Entries, sessions and fetches point at each other, and
 * delivering or cancelling can end some of them, so the order of these calls matters and pointers
 * are checked again afterwards.
 */
#include "feedhub/cachesvc/cache_service_internal.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/util/conversions_internal.h"
#include "feedhub/util/timing_internal.h"

namespace feedhub {

namespace {

constexpr int32_t kDefaultPeriod = 600;
// A response of this type is passed on to the waiting sessions but not stored in the entry.
constexpr int32_t kTimeoutException = -3;

// The session of a cache stage, or null; its caller holds it.
CacheSession* CacheOf(const SessionPtr& session) { return session ? session->AsCacheSession() : nullptr; }

// The pointer belongs to the parsed request, so it is for use at once, as in a log line.
const char* TextOf(const ParsedPtr& parsed) {
  return parsed && parsed->request() ? parsed->request()->text.c_str() : "";
}

// Whether the two requests have the same view, the same cut of a cached
// entry and the same handling by the cache stage: every parsed field but the
// id (and the text, which only carries them).
bool SameAsked(const Request& a, const Request& b) {
  // Request::Reset's size check: a field added to Request is compared here.
  static_assert(sizeof(Request) == 3 * sizeof(std::string) + sizeof a.extra + sizeof a.fields +
                                       sizeof a.where + 12 * sizeof(int32_t) + 2 * 8,
                "a new field of Request: compare it here");
  // Fields of an unparsed request say nothing yet, so both must be parsed. The where items are
  // compared in order: the same conditions written in another order count as different, which
  // costs only a full search.
  return a.parsed && b.parsed && a.start == b.start && a.count == b.count &&
         a.response_times == b.response_times && a.response_mode == b.response_mode &&
         a.cache_timeout == b.cache_timeout && a.request_timeout == b.request_timeout &&
         a.dc_wait_sync == b.dc_wait_sync && a.ds_wait_sync == b.ds_wait_sync &&
         a.cache_range_expand == b.cache_range_expand && a.cache_field_expand == b.cache_field_expand &&
         a.utf8 == b.utf8 && a.keep_open == b.keep_open && a.group_mark == b.group_mark &&
         a.keep_cached == b.keep_cached && a.service == b.service && a.extra == b.extra &&
         a.fields == b.fields &&
         std::equal(a.where.begin(), a.where.end(), b.where.begin(), b.where.end(),
                    [](const WhereItem& x, const WhereItem& y) {
                      return x.op == y.op && x.name == y.name && x.value == y.value;
                    });
}

// Marks the response in place, so it must not be null and must belong to the caller.
ResponsePtr WithServerFlag(ResponsePtr answer) {
  answer->flags |= DSR_FLAG_SERVER;
  return answer;
}

// The timing of one handling for its debug lines: started only while the
// debug level is on, and always ended, since a start point left on the
// thread's timer stack is never taken off again.
class DebugTiming {
 public:
  DebugTiming() : on_(FeedHubLog::GetInstance()->Enabled(kLogDebug)) {
    if (on_) datamodule_util::BeginTiming();
  }
  ~DebugTiming() { End(); }
  DebugTiming(const DebugTiming&) = delete;
  DebugTiming& operator=(const DebugTiming&) = delete;
  // The time spent, for the line at once; empty when not timed.
  const char* End() {
    if (!on_) return "";
    // Cleared before the timer is taken off, so that the destructor does not take off a second
    // one. The flag also keeps begin and end paired when the log level changes in between.
    on_ = false;
    return datamodule_util::EndTiming();
  }

 private:
  bool on_;
};

}  // namespace

// Copies the table too, so that the copy and the source can be changed and freed apart. The
// response must not be null, and a field added to DSResponse has to be copied here by hand.
ResponsePtr CloneResponse(const ResponsePtr& response) {
  auto copy = std::make_shared<DSResponse>();
  copy->type = response->type;
  copy->id = response->id;
  copy->count = response->count;
  copy->flags = response->flags;
  copy->data = response->data ? table_clone(response->data) : nullptr;
  return copy;
}

SessionPtr CacheService::CreateSession() { return std::make_shared<CacheSession>(); }

// These default hooks do nothing and return false. Session start and end reach them for every
// session, requests only for sessions that are not cached or are fetchers.
bool CacheService::onCSSessionStart(const SessionPtr&) { return false; }
bool CacheService::onCSRequest(ResponsePtr&, const SessionPtr&, const RequestPtr&) { return false; }
bool CacheService::onCSResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&,
                                const ResponsePtr&, int32_t) {
  return false;
}
bool CacheService::onCSException(const SessionPtr&, const SessionPtr&, const RequestPtr&,
                                 const ResponsePtr&, int32_t) {
  return false;
}
bool CacheService::onCSSessionEnd(const SessionPtr&) { return false; }
bool CacheService::onCSCancelRequest(const SessionPtr&, const RequestPtr&) { return false; }

bool CacheService::onSessionStart(const SessionPtr& session) {
  CacheSession* s = CacheOf(session);
  const Request& q = *session->request;
  // A cache_timeout of 0 opts a request out of caching. A fetcher keeps its flag, because
  // HandleEvent would otherwise pass its responses to the hooks and the waiting sessions would get
  // nothing.
  if (s && !q.group_mark && !s->fetcher && (!enabled || q.cache_timeout == 0)) s->cached = false;
  return onCSSessionStart(session);
}

// Whether later answers may carry just the newly arrived rows. That works only for a lasting
// request for the whole range: one with count=10 needs a new cut from all the data each time.
bool CacheService::IsIncremental(const Request& request) {
  return request.response_times != 1 && request.count == 0 && request.cache_range_expand == 0 &&
         request.response_mode == 0;
}

bool CacheService::CheckRanges(const ConditionSet& conditions) {
  for (const auto& entry : conditions.conditions()) {
    if (entry.second->type() != kCondNumber) continue;
    auto* number = static_cast<const NumberCondition*>(entry.second.get());
    // Only a range with both ends given can be wrong: 5 to 3 is refused, while 5 to 5 and a range
    // open at one end pass.
    if (number->has_lower && number->has_upper && number->upper < number->lower) {
      QOR_FEEDHUB_LOG(kLogError, "请求的%s范围有误，请检查请求字符串.", entry.first.c_str());
      return false;
    }
  }
  return true;
}

// Builds the request to fetch with, widened so that its entry can serve more sessions. It returns
// q itself when there is nothing to widen, and the caller compares the pointers to learn that.
RequestPtr CacheService::AdjustRequest(const RequestPtr& q) {
  // For example, response_times=5 is fetched as -1, while 1 and -1 stay as they are.
  bool widen_times = q->response_times != 1 && q->response_times != -1;
  bool widen_range =
      q->response_mode == 0 && q->cache_range_expand == 1 && !(q->start == 1 && q->count == 0);
  bool widen_fields = q->response_mode == 0 && q->cache_field_expand == 1 && !q->fields.empty();
  if (!widen_times && !widen_range && !widen_fields) return q;
  int32_t times = q->response_times, start = q->start, count = q->count;
  std::vector<std::string> fields;
  if (widen_times) q->response_times = -1;
  if (widen_range) {
    q->start = 1;
    q->count = 0;
  }
  if (widen_fields) fields.swap(q->fields);
  auto adjusted = std::make_shared<Request>();
  // ToCanonical writes the text from the fields of q, so q carries the widened values just for
  // this call and gets its own back right after. Nothing may return between the change and the
  // restore.
  q->ToCanonical(adjusted->text);
  q->response_times = times;
  q->start = start;
  q->count = count;
  if (widen_fields) fields.swap(q->fields);
  return adjusted;
}

// Looks for an earlier search with the same request. The result points into a slot that can be
// reset or overwritten later, so the caller copies what it needs.
const CacheService::CoveredFinding* CacheService::Recall(const Request& q) {
  const uint64_t version = CDMCachePool::GetInstance()->manager().table().version();
  for (CoveredFinding& f : findings_) {
    if (!f.own) continue;
    if (f.version != version) {
      // Any change of the request table may have removed the covering request or added a better
      // one. Resetting the slot also lets go of the parsed requests it holds.
      f = CoveredFinding();
      continue;
    }
    if (SameAsked(*f.own->request(), q)) return &f;
  }
  return nullptr;
}

// Fills the slots in a ring, so a new finding replaces the oldest. The request is copied, since
// the session's own one may change afterwards, and the table's version is read after the parsing.
void CacheService::Remember(const RequestPtr& q, const ParsedPtr& covering) {
  CRequestManager& manager = CDMCachePool::GetInstance()->manager();
  CoveredFinding& f = findings_[next_finding_];
  next_finding_ = (next_finding_ + 1) % kCoveredFindings;
  f.own = manager.MakeParsedRequst(std::make_shared<Request>(*q));
  f.covering = covering;
  f.version = manager.table().version();
}

// Sets own to the view as asked and to_send to what would be fetched, the same object when nothing
// was widened. The return value tells whether the request is incorrect, new, covered by a cached
// one, or merged with those left in related.
int CacheService::FindRelated(std::vector<ParsedPtr>& related, ParsedPtr& to_send, ParsedPtr& own,
                              const RequestPtr& q, bool remember) {
  CRequestManager& manager = CDMCachePool::GetInstance()->manager();
  std::optional<qor_base::CHighTimer> timer;  // for the debug lines only
  if (FeedHubLog::GetInstance()->Enabled(kLogDebug)) timer.emplace();
  auto step = [&timer] { return timer ? datamodule_util::ElapsedText(*timer, true) : ""; };
  own = manager.MakeParsedRequst(q);
  if (!own || !CheckRanges(own->conditions())) return kIncorrect;
  QOR_FEEDHUB_LOG(kLogDebug, "解析请求串 %s", step());
  RequestPtr adjusted = AdjustRequest(q);
  to_send = adjusted == q ? own : manager.MakeParsedRequst(adjusted);
  QOR_FEEDHUB_LOG(kLogDebug, "调整请求串 %s", step());
  Request& sent = *to_send->request();
  // A request with a response mode may be answered by an entry that was fetched without one, so it
  // is first searched for as mode 0. The service key has to follow each change of the mode. Only a
  // single related request that covers all the conditions counts; otherwise the normal search runs
  // with the mode restored and the list emptied.
  if (sent.response_mode != 0 && sent.response_times < 2) {
    int32_t mode = sent.response_mode;
    sent.response_mode = 0;
    to_send->RekeyService();
    int n = manager.SearchRelated(related, to_send);
    QOR_FEEDHUB_LOG(kLogDebug, "搜索获取数据的相关请求");
    bool covered = n == 1 && IsCoveredBy(to_send->conditions(), related[0]->conditions());
    sent.response_mode = mode;
    to_send->RekeyService();
    if (covered) {
      // A finding keeps one view for both roles, so a request that was widened for fetching is not
      // remembered.
      if (remember && to_send == own) Remember(q, related[0]);
      return kCovered;
    }
    related.clear();
  }
  int result = manager.MergeOrAdd(related, to_send, to_send);
  QOR_FEEDHUB_LOG(kLogDebug, "搜索相关请求 %s", step());
  if (result == kCovered && remember && to_send == own && related.size() == 1) Remember(q, related[0]);
  return result;
}

bool CacheService::onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& q) {
  CacheSession* s = CacheOf(session);
  if (!s || !s->cached || s->fetcher) return onCSRequest(answer, session, q);
  auto held = [&session] { return std::static_pointer_cast<CacheSession>(session); };
  DebugTiming timing;
  QOR_FEEDHUB_LOG(kLogDebug, "-------------处理请求-------------");
  CDMCachePool* pool = CDMCachePool::GetInstance();
  // A non-null answer on entry means that the caller wants a reply from this very call.
  bool answer_wanted = answer != nullptr;
  // With dc_wait_sync set, the caller gets no empty reply from an entry that has no data yet. The
  // value 2 also asks for fetched data where the entry has some, joining a fetch under way where
  // it can.
  bool wait_first = answer_wanted && q->dc_wait_sync != 0;
  bool must_refresh = q->dc_wait_sync == 2;
  bool forward = true;
  bool answered = false;
  ResponsePtr at_once;  // an answer cut from the entry, to go up as the request ends
  CDMCache* entry = nullptr;
  std::vector<ParsedPtr> related;
  ParsedPtr to_send, own, covering;
  // The debug lines of the search come only from a search.
  const CoveredFinding* finding =
      FeedHubLog::GetInstance()->Enabled(kLogDebug) ? nullptr : Recall(*q);
  bool recalled = finding != nullptr;
  int r = kCovered;
  if (recalled) {
    // Shared pointers are copied out, because the slot may be overwritten by a later finding.
    own = to_send = finding->own;
    covering = finding->covering;
  } else {
    r = FindRelated(related, to_send, own, q, true);
    if (r == kCovered && !related.empty()) covering = related[0];
  }
  s->parsed = own;
  // A recalled view is shared: the branches that file, widen or fetch with
  // the request's view make its own first, as the search would have.
  auto own_view = [&] {
    if (!recalled) return;
    recalled = false;
    own = to_send = pool->manager().MakeParsedRequst(q);
    s->parsed = own;
  };
  if (r == kIncorrect) {
    s->failed = true;
    return false;
  }
  if (r == kNew) {
    QOR_FEEDHUB_LOG(kLogDebug, "新增请求");
    // The search has already filed to_send in the request table, so the entry is only attached to
    // it. Paths that file a request themselves call NewEntryAndAdd.
    entry = pool->NewEntry(to_send);
  } else if (r == kCovered && covering && covering->cache()) {
    const ParsedPtr& m = covering;
    entry = m->cache();
    int32_t t = to_send->request()->cache_timeout;
    if (t < 0) t = kDefaultPeriod;
    // The period only shrinks: an entry with 600 drops to 30 for a request that asks for 30, and a
    // later one asking for 900 leaves it at 30.
    if (t < entry->period()) entry->set_period(t);
    // Only entries that were released can expire. One updated at 1000 with a period of 30 is stale
    // from 1030 on, that second included.
    if (!entry->permanent() && CacheNow() >= entry->updated() + entry->period()) {
      own_view();
      QOR_FEEDHUB_LOG(kLogDebug, "%s. 创建时间:%lld 更新时间:%lld 缓存期限:%d秒 缓存大小:%d 缓存条件:%s",
                      "缓存过期", static_cast<long long>(datamodule_util::TimeToNumber(entry->created())),
                      static_cast<long long>(datamodule_util::TimeToNumber(entry->updated())),
                      entry->period(), entry->size(), TextOf(entry->request()));
      // A caller that does not wait still gets the old data once, so the cut has to come before
      // the entry is destroyed.
      if (answer_wanted && !wait_first) {
        answer = entry->GetData(own);
        answered = true;
      }
      entry->Destroy();
      entry = pool->NewEntryAndAdd(to_send);
    } else {
      QOR_FEEDHUB_LOG(kLogDebug, "缓存有效. %s", TextOf(entry->request()));
      bool data_ready = entry->data_state() == CDMCache::kHasData;
      QOR_FEEDHUB_LOG(
          kLogDebug, "%s",
          data_ready ? "缓存数据已经更新，立即返回第一次响应" : "缓存数据尚未更新，直接添加到请求队列中");
      bool once = q->response_times == 1;
      bool m_once = m->request()->response_times == 1;
      bool fetching = entry->fetch() != nullptr;
      // The session can use the entry as it stands in two cases. A one-time request needs no fetch
      // unless it demands a refresh, and then a running one will do. A lasting request needs a
      // running fetch that is itself lasting.
      if ((once && (!must_refresh || fetching)) || (!m_once && fetching)) {
        // Data kept current by a lasting fetch satisfies even a refresh; with a one-time fetch
        // under way, the session waits for its result instead.
        bool answer_now = data_ready && (!must_refresh || (!m_once && fetching));
        ResponsePtr cut;
        if (answer_now) cut = entry->GetData(own);
        if (answer_wanted && (data_ready || !wait_first)) {
          // The caller gets a response object of its own, since the cut itself may still go up at
          // the end of this method.
          answer = cut ? std::make_shared<DSResponse>(*cut) : entry->GetData(own);
          answered = true;
        }
        if (once && answer_now) {
          QOR_FEEDHUB_LOG(kLogDebug, "丢弃请求");
        } else {
          QOR_FEEDHUB_LOG(kLogDebug, "当前请求添加到缓存的请求队列中");
          entry->AddWaiting(held());
          // A session that waits on an entry stays open for its answers.
          s->waiting = true;
        }
        if (answer_now) {
          s->waiting = true;
          at_once = std::move(cut);
        }
        forward = false;
      } else if (q->response_times != 1) {
        // A lasting request has met an entry without a lasting fetch. A new entry takes over its
        // sessions and fetches for good.
        own_view();
        ResponsePtr cut;
        if (data_ready) {
          cut = entry->GetData(own);
          if (answer_wanted) {
            answer = std::make_shared<DSResponse>(*cut);
            answered = true;
          }
          if (!must_refresh) {
            s->waiting = true;
            DeliverResponse(session, std::make_shared<DSResponse>(*cut));
          }
        }
        QOR_FEEDHUB_LOG(kLogDebug, "更新缓存的请求");
        // A fetch running here can only be a one-time one, as lasting ones were handled above;
        // that is why restoring response_times to 1 is right. The new fetch uses the old entry's
        // wider conditions, because the sessions waiting for that fetch move along.
        if (entry->fetch()) {
          Request& kept = *m->request();
          kept.response_times = -1;
          auto wider = std::make_shared<Request>();
          kept.ToCanonical(wider->text);
          kept.response_times = 1;
          to_send = pool->manager().MakeParsedRequst(wider);
        }
        CDMCache* renewed = pool->NewEntryAndAdd(to_send);
        // Sessions move before the old entry is destroyed, since destroying it would detach them
        // from their answers.
        entry->MoveWaitingTo(renewed);
        entry->MoveHoldingTo(renewed);
        if (CacheSessionPtr fetch = entry->fetch()) {
          CancelSession(fetch);
          entry->DropFetch();
        }
        entry->Destroy();
        entry = renewed;
        // The new entry has no data until its first response. The cut hangs below it as a subset
        // meanwhile, so requests it covers can still be answered.
        if (cut) {
          QOR_FEEDHUB_LOG(kLogDebug, "添加当前请求响应为子集缓存");
          auto copy = std::make_shared<DSResponse>(*cut);
          auto asked = std::make_shared<Request>();
          q->ToCanonical(asked->text);
          CDMCache* subset = pool->NewEntry(pool->manager().MakeParsedRequst(asked));
          subset->Update(copy);
          subset->SetPermanent(true);
          CDMCache::LinkAsSubset(subset, entry);
        }
      } else {
        // What is left is a one-time request with dc_wait_sync=2 and no fetch running, so the
        // entry is replaced to get new data.
        own_view();
        QOR_FEEDHUB_LOG(kLogDebug, "当前请求需要获取服务器最新数据");
        if (answer_wanted && !wait_first) {
          answer = entry->GetData(own);
          answered = true;
        }
        entry->Destroy();
        entry = pool->NewEntryAndAdd(to_send);
      }
    }
  } else if (r == kMerged) {
    QOR_FEEDHUB_LOG(kLogDebug, "合并请求");
    entry = pool->NewEntry(to_send);
    for (const ParsedPtr& replaced : related) {
      CDMCache* e = replaced->cache();
      if (!e) continue;
      CDMCache::LinkAsSubset(e, entry);
      // Permanent keeps the subset from being evicted while the merged entry relies on it.
      if (!e->permanent()) e->SetPermanent(true);
      CacheSessionPtr fetch = e->fetch();
      // The merged fetch will bring this data too, and the waiting sessions have moved with the
      // link, so the subset's own fetch is stopped.
      if (fetch && fetch->fetcher && fetch->owner.get() == this && !fetch->cancelled) {
        CDMCache* fetched = fetch->fetch_entry;
        CancelSession(fetch);
        if (fetched) fetched->ReleaseFetch();
      }
    }
    if (answer_wanted && !wait_first) {
      answer = entry->GetData(own);
      answered = true;
    }
  }
  // A holding session keeps the entry permanent, and so free from expiry and eviction, even when
  // it no longer waits on it.
  if (entry && q->keep_cached) {
    entry->AddHolding(held());
    if (!entry->permanent()) entry->SetPermanent(true);
  }
  if (forward && entry && to_send) {
    to_send->request()->Parse();
    auto f = std::static_pointer_cast<CacheSession>(MakeSession(to_send->request(), 0));
    f->up_service = self();
    // This flag makes onRequest hand the session on to onCSRequest instead of looking it up in the
    // cache again.
    f->fetcher = true;
    f->fetch_entry = entry;
    f->parsed = to_send;
    // The entry, its fetch and the waiting session are tied together before the session runs,
    // because a response may arrive during RunSession. The entry may be gone by the time that
    // returns and is not touched after it.
    entry->SetFetch(f);
    entry->AddWaiting(held());
    s->waiting = true;
    QOR_FEEDHUB_LOG(kLogDebug, "创建新的Session，将请求交给实际Service处理");
    RunSession(f);
  }
  // A null answer tells a waiting caller that there is none yet; it arrives later through the
  // session.
  if (!answered && wait_first) answer.reset();
  QOR_FEEDHUB_LOG(kLogDebug, "------------请求完成%s------------", timing.End());
  // Its callback is queued now, in the order of the queue: the session's end
  // and the command's other bookkeeping do not hold it back. The session is
  // still in its request, so the handlers defer its end check.
  if (at_once) DeliverResponseAndDrain(session, std::move(at_once));
  return true;
}

bool CacheService::onResponse(const SessionPtr& session, const SessionPtr& child,
                              const RequestPtr& request, const ResponsePtr& response, int32_t) {
  return HandleEvent(session, child, request, response, true);
}

bool CacheService::onException(const SessionPtr& session, const SessionPtr& child,
                               const RequestPtr& request, const ResponsePtr& response, int32_t) {
  return HandleEvent(session, child, request, response, false);
}

// Events of sessions that are not cached go to the hooks, and an event with an upper session goes
// straight up to it. A fetcher has no upper session: its response updates the entry and is then
// cut for each waiting session.
bool CacheService::HandleEvent(const SessionPtr& u, const SessionPtr& child, const RequestPtr& q,
                               const ResponsePtr& r, bool is_response) {
  CacheSession* c = CacheOf(child);
  int32_t tag = child ? child->tag : 0;
  if (!c || !c->cached) {
    return is_response ? onCSResponse(u, child, q, r, tag) : onCSException(u, child, q, r, tag);
  }
  if (u) return is_response ? DeliverResponse(u, r) : DeliverException(u, r);
  if (c->owner.get() == this && c->fetcher) {
    // A late response of a cancelled or detached fetch is dropped here, as there is no entry left
    // to update.
    if (c->cancelled || !c->fetch_entry) return true;
    CDMCache* e = c->fetch_entry;
    DebugTiming timing;
    QOR_FEEDHUB_LOG(kLogDebug, "-------------处理响应-------------");
    QOR_FEEDHUB_LOG(kLogDebug, "响应：%s", q ? q->text.c_str() : "");
    if (e->first_child()) {
      QOR_FEEDHUB_LOG(kLogDebug, "删除所有子集请求对应的缓存");
      // Subsets only stood in while the entry had no response, so they go before its own data
      // takes their place.
      e->DeleteSubsets();
    }
    bool valid = r && r->type != kTimeoutException;
    // Incremental sessions that have had answers get this response alone,
    // from a copy taken before the entry folds the response in.
    table_t* alone = nullptr;
    if (valid && r->data) {
      for (const auto& entry : e->waiting()) {
        const CacheSessionPtr& w = entry.second;
        if (w->response_count > 0 && w->request && IsIncremental(*w->request)) {
          alone = table_clone(r->data);
          break;
        }
      }
    }
    if (valid) e->Update(r);
    CDMCache* private_entry = nullptr;
    auto& waiting = e->waiting();
    auto next = waiting.begin();
    // Serving a session may end it and release the entry, which clears fetch_entry. After that
    // neither the entry nor its map may be touched, so the pointer is tested before each use.
    while (c->fetch_entry && next != waiting.end()) {
      CacheSessionPtr w = next->second;
      ++next;
      ResponsePtr answer;
      bool incremental = w->request && IsIncremental(*w->request);
      // A first answer is cut from all the data, and so is each answer to a session that is not
      // incremental. If the entry holds 30 rows and one new row arrives, a newcomer gets 31 and an
      // incremental session just the one.
      if (valid && (w->response_count <= 0 || !incremental)) {
        answer = WithServerFlag(e->GetData(w->parsed));
      } else if (valid) {
        if (!private_entry) {
          auto own = CloneResponse(r);
          // Update may have taken the table out of the response. The copy made beforehand then
          // goes in, and clearing the pointer keeps it from being freed again below.
          if (!own->data && alone) {
            own->data = alone;
            alone = nullptr;
          }
          private_entry = new CDMCache;
          private_entry->Update(own);
        }
        answer = WithServerFlag(private_entry->GetData(w->parsed));
      } else if (r) {
        // A timeout is cloned for each session, and without any response the answer stays null.
        answer = CloneResponse(r);
      }
      if (r && (r->flags & DSR_FLAG_LAST)) w->failed = true;
      if (is_response) {
        DeliverResponse(w, answer);
      } else {
        DeliverException(w, answer);
      }
      if (w->finished && c->fetch_entry) e->RemoveWaiting(w);
      // Serving may have changed the map: find the next one again.
      if (c->fetch_entry) next = waiting.upper_bound(w->number);
    }
    delete private_entry;
    if (alone) table_destory(alone);
    if (c->fetch_entry) ReleaseIfIdle(e);
    QOR_FEEDHUB_LOG(kLogDebug, "------------响应完成%s------------", timing.End());
    return true;
  }
  if (!self()) return false;
  return is_response ? onCSResponse(u, child, q, r, tag) : onCSException(u, child, q, r, tag);
}

bool CacheService::onSessionEnd(const SessionPtr& session) {
  CacheSession* s = CacheOf(session);
  if (s && s->cached && (s->waiting_entry || s->holding_entry)) {
    CacheSessionPtr held = std::static_pointer_cast<CacheSession>(session);
    if (CDMCache* e = s->waiting_entry) {
      e->RemoveWaiting(held);
      ReleaseIfIdle(e);
    }
    // The same entry may be both waited on and held. The first release then leaves it alive
    // because it is still held, and this second one lets it go.
    if (CDMCache* h = s->holding_entry) {
      h->RemoveHolding(held);
      ReleaseIfIdle(h);
    }
  }
  return onCSSessionEnd(session);
}

// Stops a fetch nobody waits for, then lets go of an entry nobody holds either: with data it
// becomes temporary and can serve later requests, without data it is destroyed. Callers must not
// use the entry afterwards.
bool CacheService::ReleaseIfIdle(CDMCache* e) {
  if (e->waiting().empty() && e->fetch()) {
    CacheSessionPtr fetch = e->fetch();
    CancelSession(fetch);
    // Cancelling may have detached or replaced the fetch already, so it is cleared only if it is
    // still the same one.
    if (e->fetch() == fetch) {
      fetch->fetch_entry = nullptr;
      e->SetFetch(nullptr);
    }
  }
  if (e->waiting().empty() && e->holding().empty()) {
    if (e->data_state() == CDMCache::kHasData) {
      e->SetPermanent(false);
    } else {
      e->Destroy();
    }
  }
  return true;
}

bool CacheService::onCancelRequest(const SessionPtr& session, const RequestPtr& q) {
  CacheSession* s = CacheOf(session);
  // The fetch is shared, so one session's cancel must not stop it for the others; it stops when
  // the last waiting session ends.
  if (s && s->cached && !s->fetcher) return true;
  // Set before the hook runs, so that HandleEvent drops whatever still arrives for this fetch.
  if (s && s->cached && s->fetcher) s->cancelled = true;
  QOR_FEEDHUB_LOG(kLogDebug, "取消请求: %s", q ? q->text.c_str() : "");
  return onCSCancelRequest(session, q);
}

}  // namespace feedhub
