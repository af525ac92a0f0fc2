// The bookkeeping of the response cache: a least-recently-used pool of two
// segments, a permanent one for entries that must not be dropped and a
// temporary one, each with its own limits on entries and bytes. Inserting
// into a segment evicts its least recently used entries, one at a time,
// until both limits hold again; the entry just inserted is never evicted.
// The pool tells its owner of each eviction (OnEvict) before it destroys
// the entry. Generic: the response cache derives its entries from CLruCache
// and its pool from CLruCachePool.
//
// The pool owns the entries in its segments. It holds no lock: one thread
// (the kernel command thread) uses it and its entries.
#pragma once

#include <cstdint>
#include <map>

namespace feedhub {

// A new id from the one process-wide counter that numbers every pool entry
// and every response-cache entry: 1 for the first.
int32_t NextCacheEntryId();

class CLruCache {
 public:
  // An entry with the next id, temporary and of size 0.
  CLruCache();
  virtual ~CLruCache() = default;
  CLruCache(const CLruCache&) = delete;
  CLruCache& operator=(const CLruCache&) = delete;

  int32_t id() const { return id_; }
  // Which segment the entry belongs to. Change it (or the size) only while
  // the entry is out of its segment: Remove, change, Insert.
  bool permanent() const { return permanent_; }
  void set_permanent(bool permanent) { permanent_ = permanent; }
  int32_t size() const { return size_; }
  void set_size(int32_t size) { size_ = size; }
  // Towards the least and the most recently used end of the segment.
  CLruCache* older() const { return older_; }
  CLruCache* newer() const { return newer_; }

 private:
  friend class CLruCachePool;
  int32_t id_;
  bool permanent_ = false;
  int32_t size_ = 0;
  CLruCache* older_ = nullptr;
  CLruCache* newer_ = nullptr;
};

struct LruSegment {
  std::map<int32_t, CLruCache*> index;  // entry id -> entry; its size is the count
  CLruCache* newest = nullptr;
  CLruCache* oldest = nullptr;
  uint32_t bytes = 0;
  uint32_t max_count = 4294967295u;  // all bits: no limit
  uint32_t max_bytes = 4294967295u;
};

class CLruCachePool {
 public:
  CLruCachePool() = default;
  // Clear.
  virtual ~CLruCachePool();
  CLruCachePool(const CLruCachePool&) = delete;
  CLruCachePool& operator=(const CLruCachePool&) = delete;

  // A new entry (a plain CLruCache here), or null when memory runs out.
  virtual CLruCache* CreateEntry();
  // Called with each evicted entry before the pool destroys it.
  virtual void OnEvict(CLruCache* entry);

  // Puts the entry into its segment as the newest and trims the segment.
  // An entry already in its segment is moved to the newest end instead.
  void Insert(CLruCache* entry);
  // Takes the entry out of its segment without destroying it; the caller
  // makes sure it is there (Find).
  void Remove(CLruCache* entry);
  // Marks the entry as just used (and trims): false for null or an entry
  // not in its segment.
  bool Touch(CLruCache* entry);
  // Destroys every entry of both segments, without OnEvict, and sets the
  // totals to 0; the limits stay. Always true.
  bool Clear();

  // The entry of that id in a segment, or null.
  CLruCache* Find(const LruSegment& segment, int32_t id) const;

  LruSegment& permanent() { return permanent_; }
  LruSegment& temporary() { return temporary_; }
  LruSegment& SegmentOf(const CLruCache* entry) { return entry->permanent() ? permanent_ : temporary_; }
  uint32_t total_count() const { return total_count_; }
  uint32_t total_bytes() const { return total_bytes_; }
  // Pool-wide ceilings: only reported, never enforced.
  uint32_t max_total_count() const { return max_total_count_; }
  uint32_t max_total_bytes() const { return max_total_bytes_; }

 private:
  // Evicts the segment's oldest entries until its limits hold; never the
  // entry just inserted.
  void Trim(LruSegment& segment, CLruCache* inserted);
  void Link(LruSegment& segment, CLruCache* entry);

  LruSegment permanent_;
  LruSegment temporary_;
  uint32_t total_count_ = 0;
  uint32_t total_bytes_ = 0;
  uint32_t max_total_count_ = 4294967295u;
  uint32_t max_total_bytes_ = 4294967295u;
};

}  // namespace feedhub
