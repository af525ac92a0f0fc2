/*
 * Creates the process-wide pool on first use, builds its entries and logs each eviction. A new
 * entry gets its pool pointer, goes into the permanent segment, and then receives the request
 * manager and its request. Shutdown raises closing_ before the entries are destroyed, which their
 * destructors check.
 */
#include <cstdio>

#include "feedhub/cache/dm_cache_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/util/conversions_internal.h"

namespace feedhub {

namespace {

constexpr uint32_t kTemporaryLimit = 2147483647u;
CDMCachePool* g_pool = nullptr;

const char* TextOf(const CDMCache* entry) {
  return entry->request() && entry->request()->request() ? entry->request()->request()->text.c_str() : "";
}

}  // namespace

CDMCachePool* CDMCachePool::GetInstance() {
  if (!g_pool) g_pool = new CDMCachePool;
  return g_pool;
}

void CDMCachePool::DestroyInstance() {
  CDMCachePool* pool = g_pool;
  if (!pool) return;
  g_pool = nullptr;
  // Must precede Clear: each entry's destructor reads it and then leaves the request table alone.
  pool->closing_ = true;
  pool->Clear();
  delete pool;
}

CDMCachePool::CDMCachePool() {
  temporary().max_count = kTemporaryLimit;
  temporary().max_bytes = kTemporaryLimit;
}

// The entries are cleared here because their destructors still use this object's members. The base
// destructor's own Clear then finds both segments empty.
CDMCachePool::~CDMCachePool() {
  closing_ = true;
  Clear();
}

CLruCache* CDMCachePool::CreateEntry() {
  auto* entry = new CDMCache;
  entry->pool_ = this;
  return entry;
}

CDMCache* CDMCachePool::NewEntry(const ParsedPtr& request) {
  auto* entry = static_cast<CDMCache*>(CreateEntry());
  Insert(entry);
  entry->manager_ = &manager_;
  entry->SetRequest(request);
  return entry;
}

CDMCache* CDMCachePool::NewEntryAndAdd(const ParsedPtr& request) {
  manager_.table().Add(request);
  return NewEntry(request);
}

// Lower limits evict nothing by themselves; the next Insert or Touch in the temporary segment
// trims it.
void CDMCachePool::SetLimits(int32_t max_count, int32_t max_bytes) {
  if (max_count > 0) temporary().max_count = static_cast<uint32_t>(max_count);
  if (max_bytes > 0) temporary().max_bytes = static_cast<uint32_t>(max_bytes);
}

void CDMCachePool::OnEvict(CLruCache* evicted) {
  auto* entry = static_cast<CDMCache*>(evicted);
  // Remove leaves the flag unchanged, so the segment can still be found. With a limit of 3, a
  // fourth entry leaves 3 after the removal, and 3 >= 3 names the count as the reason; 2 left
  // would name the space.
  LruSegment& segment = SegmentOf(entry);
  // The entry has left its segment: a count at its limit caused the eviction.
  const char* what = segment.index.size() >= segment.max_count ? "数量" : "空间";
  char reason[64];
  std::snprintf(reason, sizeof reason, "缓存淘汰(%s达到上限)", what);
  QOR_FEEDHUB_LOG(kLogDebug, "%s. 创建时间:%lld 更新时间:%lld 缓存期限:%d秒 缓存大小:%d 缓存条件:%s",
                  reason, static_cast<long long>(datamodule_util::TimeToNumber(entry->created())),
                  static_cast<long long>(datamodule_util::TimeToNumber(entry->updated())),
                  entry->period(), entry->size(), TextOf(entry));
  QOR_FEEDHUB_LOG(kLogDebug, "缓存池状态(永久/临时/总和/最大). 数量:%u/%u/%u/%u 空间:%u/%u/%u/%u",
                  static_cast<unsigned>(permanent().index.size()),
                  static_cast<unsigned>(temporary().index.size()), total_count(), max_total_count(),
                  permanent().bytes, temporary().bytes, total_bytes(), max_total_bytes());
}

}  // namespace feedhub
