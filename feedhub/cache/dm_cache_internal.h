// The response cache: one CDMCache per kept answer, all of them in the one
// CDMCachePool of the process. An entry holds the request it answers (as a
// ParsedRequst, so other requests can be tested against its conditions),
// the data the server sent for it (a response table, or the raw table of an
// exception), its times and expiry period, the sessions that wait for its
// data, the sessions of grouped requests that hold it, the session that
// fetches its data, and the older entries it replaced (its subset entries,
// children in the tree).
//
// A new or incomplete entry sits in the pool's permanent segment; a
// complete one that nobody waits for moves to the temporary segment, whose
// limits (the proxy configuration's max_cache_count and
// max_cache_memory_size) evict the least recently used entries.
//
// Ownership: the pool owns its entries; an entry owns its data. Kernel
// command thread only; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/table/table.h"
#include "feedhub/cache/lru_cache_internal.h"
#include "feedhub/request/conditions_internal.h"
#include "feedhub/request/request_manager_internal.h"
#include "feedhub/resptable/response_table_internal.h"
#include "feedhub/service/service_internal.h"
#include "feedhub/util/dm_tree_internal.h"

namespace feedhub {

class CDMCache;
class CDMCachePool;

// A session of the cache stage, with its links to the entries it fetches
// for, waits on or holds.
struct CacheSession : Session {
  CacheSession* AsCacheSession() override { return this; }
  bool cached = true;  // handled by the cache stage
  CDMCache* fetch_entry = nullptr;
  CDMCache* waiting_entry = nullptr;
  CDMCache* holding_entry = nullptr;
  bool fetcher = false;    // opened by the cache stage to fetch an entry's data
  bool cancelled = false;  // a cancelled fetch session: its answers are dropped
  ParsedPtr parsed;        // the condition view of the request
};
using CacheSessionPtr = std::shared_ptr<CacheSession>;

// The data of an entry: a response table (kind 0 or more) or the raw table
// of an exception (negative kind).
class CacheData {
 public:
  // Kind from the response's type; the table class from the response's
  // table (nested when any column is a table column).
  static CacheData* Create(const ResponsePtr& response);
  ~CacheData();
  CacheData(const CacheData&) = delete;
  CacheData& operator=(const CacheData&) = delete;

  // The first response: an exception's table is taken from it, any other
  // is kept and indexed.
  bool Set(ExpansionRegistry* registry, const ResponsePtr& response);
  // A later response of the same kind folded in; false for another kind and
  // for exception data.
  bool Update(const ResponsePtr& response);
  // Fills the answer to q from the data (cached: the entry's request).
  bool Query(DSResponse* answer, const ParsedRequst* cached, const ParsedRequst* q);
  // The bytes the data takes.
  int Size();

  int32_t kind() const { return kind_; }
  CResponseTable* table() const { return table_; }
  table_t* raw() const { return raw_; }

 private:
  CacheData() = default;
  CResponseTable* table_ = nullptr;
  table_t* raw_ = nullptr;
  int32_t kind_ = 0;
};

class CDMCache : public datamodule_util::CDMTree, public CLruCache {
 public:
  enum DataState : int32_t { kNoData = 1, kHasData = 3 };

  // Permanent, size 0, no data.
  CDMCache();
  // Lets its sessions go, leaves the request table (unless the pool closes)
  // and frees the data.
  ~CDMCache() override;

  void SetRequest(const ParsedPtr& request);
  // Stores the first response with data, folds in later ones. False for no
  // response or one that does not fit the data.
  bool Update(const ResponsePtr& response);
  // The answer to q cut from the entry (or its subset entries); an empty
  // record (all fields 0) when nothing answers it.
  ResponsePtr GetData(const ParsedPtr& q);
  bool Query(DSResponse* answer, const ParsedPtr& q, int depth);
  // Widens the entry's request by the expansions its first response
  // reported, and rebuilds its conditions.
  bool UpdateConditions(const ExpansionRegistry& registry);
  // Moves the entry between the segments; into the temporary one with the
  // size of its data.
  void SetPermanent(bool permanent);

  void AddWaiting(const CacheSessionPtr& session);
  void RemoveWaiting(const CacheSessionPtr& session);
  void AddHolding(const CacheSessionPtr& session);
  void RemoveHolding(const CacheSessionPtr& session);
  void MoveWaitingTo(CDMCache* target);
  void MoveHoldingTo(CDMCache* target);
  void ClearWaiting();
  void ClearHolding();
  void SetFetch(const CacheSessionPtr& session) { fetch_ = session; }
  void ReleaseFetch();
  void DropFetch();

  // e becomes a subset entry of n: n takes e's sessions, and e becomes n's
  // child unless it already is in a tree.
  static void LinkAsSubset(CDMCache* e, CDMCache* n);
  // Deletes the subset entries, recursively.
  void DeleteSubsets();
  // Takes the entry out of the pool and deletes it, with its subset
  // entries (they would otherwise stay in the permanent segment for ever).
  void Destroy();

  const ParsedPtr& request() const { return request_; }
  const CacheSessionPtr& fetch() const { return fetch_; }
  const std::map<int32_t, CacheSessionPtr>& waiting() const { return waiting_; }
  const std::map<int32_t, CacheSessionPtr>& holding() const { return holding_; }
  int32_t data_state() const { return data_state_; }
  CacheData* data() const { return data_; }
  int32_t created() const { return created_; }
  int32_t updated() const { return updated_; }
  int32_t period() const { return period_; }
  void set_period(int32_t period) { period_ = period; }
  CDMCachePool* pool() const { return pool_; }
  CRequestManager* manager() const { return manager_; }
  // Tests age entries with this.
  void SetTimesForTest(int32_t created, int32_t updated) {
    created_ = created;
    updated_ = updated;
  }

 private:
  friend class CDMCachePool;

  // True when the pool holds the entry in its segment.
  bool InPool() const;

  ParsedPtr request_;
  CacheSessionPtr fetch_;
  std::map<int32_t, CacheSessionPtr> waiting_;
  std::map<int32_t, CacheSessionPtr> holding_;
  int32_t data_state_ = kNoData;
  CacheData* data_ = nullptr;
  CRequestManager* manager_ = nullptr;
  int32_t created_;
  int32_t updated_;
  int32_t period_ = 0;
  CDMCachePool* pool_ = nullptr;
};

// Seconds since 1970, the clock of the entries' times.
int32_t CacheNow();

class CDMCachePool : public CLruCachePool {
 public:
  // The one pool, made on first use with the temporary segment's limits at
  // 2147483647 entries and bytes.
  static CDMCachePool* GetInstance();
  // Clears and frees the pool; the next GetInstance makes a fresh one.
  static void DestroyInstance();

  CLruCache* CreateEntry() override;
  // Writes the eviction lines; the base then deletes the entry.
  void OnEvict(CLruCache* entry) override;

  // A new permanent entry for the request.
  CDMCache* NewEntry(const ParsedPtr& request);
  // As NewEntry, after entering the request in the pool's request table.
  CDMCache* NewEntryAndAdd(const ParsedPtr& request);

  // Limits from a proxy's configuration; 0 and below change nothing.
  void SetLimits(int32_t max_count, int32_t max_bytes);

  bool closing() const { return closing_; }
  CRequestManager& manager() { return manager_; }

 private:
  CDMCachePool();
  ~CDMCachePool() override;

  bool closing_ = false;
  CRequestManager manager_;
};

}  // namespace feedhub
