/*
 * Keeps each segment as a doubly linked list in order of use, beside an index by id and running
 * totals. Insert and Touch put an entry at the newest end and then trim from the oldest end.
 * Remove undoes exactly what Link added, so an entry's flag and size must not change while it is
 * linked.
 */
#include "feedhub/cache/lru_cache_internal.h"

#include <atomic>
#include <new>

namespace feedhub {

namespace {
std::atomic<int32_t> g_entry_ids{0};
}  // namespace

int32_t NextCacheEntryId() { return g_entry_ids.fetch_add(1, std::memory_order_relaxed) + 1; }

CLruCache::CLruCache() : id_(NextCacheEntryId()) {}

CLruCachePool::~CLruCachePool() { Clear(); }

CLruCache* CLruCachePool::CreateEntry() { return new (std::nothrow) CLruCache; }

void CLruCachePool::OnEvict(CLruCache*) {}

CLruCache* CLruCachePool::Find(const LruSegment& segment, int32_t id) const {
  auto it = segment.index.find(id);
  return it == segment.index.end() ? nullptr : it->second;
}

void CLruCachePool::Link(LruSegment& segment, CLruCache* e) {
  if (segment.newest) {
    segment.newest->newer_ = e;
    e->older_ = segment.newest;
    e->newer_ = nullptr;
  } else {
    e->older_ = e->newer_ = nullptr;
    segment.oldest = e;
  }
  segment.newest = e;
  segment.index[e->id_] = e;
  segment.bytes += static_cast<uint32_t>(e->size_);
  total_bytes_ += static_cast<uint32_t>(e->size_);
  ++total_count_;
}

void CLruCachePool::Insert(CLruCache* e) {
  if (!e) return;
  LruSegment& segment = SegmentOf(e);
  // Linking an entry twice would tie its list in a loop.
  if (Find(segment, e->id_) == e) Remove(e);
  Link(segment, e);
  Trim(segment, e);
}

// An entry outside the segment has null links, so removing it would set both ends to null and lose
// the whole list.
void CLruCachePool::Remove(CLruCache* e) {
  if (!e) return;
  LruSegment& segment = SegmentOf(e);
  if (e->older_) {
    e->older_->newer_ = e->newer_;
  } else {
    segment.oldest = e->newer_;
  }
  if (e->newer_) {
    e->newer_->older_ = e->older_;
  } else {
    segment.newest = e->older_;
  }
  e->older_ = e->newer_ = nullptr;
  segment.index.erase(e->id_);
  segment.bytes -= static_cast<uint32_t>(e->size_);
  total_bytes_ -= static_cast<uint32_t>(e->size_);
  --total_count_;
}

bool CLruCachePool::Touch(CLruCache* e) {
  if (!e) return false;
  LruSegment& segment = SegmentOf(e);
  if (Find(segment, e->id_) != e) return false;
  // Every cache hit lands here: the entry moves to the newest end of its
  // list while its index, count and bytes stay as they are; the segment is
  // trimmed as on an insert.
  if (segment.newest != e) {
    if (e->older_) {
      e->older_->newer_ = e->newer_;
    } else {
      segment.oldest = e->newer_;
    }
    // The entry is not the newest here, so newer_ cannot be null.
    e->newer_->older_ = e->older_;
    segment.newest->newer_ = e;
    e->older_ = segment.newest;
    e->newer_ = nullptr;
    segment.newest = e;
  }
  Trim(segment, e);
  return true;
}

// With a count limit of 2 and entries A, B and the new C, A is evicted and the loop stops at 2. If
// C alone exceeds the byte limit, it is skipped and stays, leaving the segment over its limit.
void CLruCachePool::Trim(LruSegment& segment, CLruCache* inserted) {
  CLruCache* candidate = segment.oldest;
  while (candidate) {
    if (segment.bytes <= segment.max_bytes && segment.index.size() <= segment.max_count) return;
    if (candidate == inserted) {
      candidate = candidate->newer_;
      continue;
    }
    Remove(candidate);
    OnEvict(candidate);
    delete candidate;
    // The evicted entry is gone, so the walk restarts from the segment's current oldest.
    candidate = segment.oldest;
  }
}

bool CLruCachePool::Clear() {
  for (LruSegment* segment : {&permanent_, &temporary_}) {
    // The entries are deleted without Remove, while the index is being walked. An entry's
    // destructor must therefore not take entries out of the pool.
    for (auto& entry : segment->index) delete entry.second;
    segment->index.clear();
    segment->newest = segment->oldest = nullptr;
    segment->bytes = 0;
  }
  total_count_ = total_bytes_ = 0;
  return true;
}

}  // namespace feedhub
