#include "base/table/schema_pool_internal.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "base/runtime/critical_section.h"
#include "base/runtime/lazy_singleton.h"
#include "base/table/guard_internal.h"
#include "base/table/table.h"

namespace qor_base {

namespace {

// Bumped whenever pooled schemas are destroyed, so per-thread caches forget them.
std::atomic<uint64_t> g_generation{1};

struct Pool {
  ~Pool() { g_generation.fetch_add(1); }
  CriticalSection lock;
  // Keys view the text that each schema owns.
  std::unordered_map<std::string_view, std::unique_ptr<TableSchema>> schemas;
};

// Made on first use and destroyed when the library unloads.
LazySingleton<Pool> g_pool;

// The schemas this thread asked for last: most tables are made from a few
// texts, and a hit needs no lock.
struct RecentSchemas {
  static constexpr int kSize = 4;
  uint64_t generation = 0;
  const TableSchema* schemas[kSize] = {};
  int next = 0;
};
thread_local RecentSchemas t_recent;

}  // namespace

const TableSchema* TableSchemaPool::Get(std::string_view text) {
  RecentSchemas& recent = t_recent;
  uint64_t generation = g_generation.load(std::memory_order_acquire);
  if (recent.generation == generation) {
    for (const TableSchema* s : recent.schemas) {
      if (s && s->text() == text) return s;
    }
  } else {
    recent = RecentSchemas();
    recent.generation = generation;
  }
  Pool& pool = *g_pool.Get();
  const TableSchema* result;
  {
    AutoLock hold(pool.lock);
    auto it = pool.schemas.find(text);
    if (it != pool.schemas.end()) {
      result = it->second.get();
    } else {
      auto schema = std::make_unique<TableSchema>();
      schema->Parse(text);
      result = schema.get();
      pool.schemas.emplace(std::string_view(result->text()), std::move(schema));
    }
  }
  recent.schemas[recent.next] = result;
  recent.next = (recent.next + 1) % RecentSchemas::kSize;
  return result;
}

void TableSchemaPool::Clean() {
  Pool& pool = *g_pool.Get();
  AutoLock hold(pool.lock);
  g_generation.fetch_add(1, std::memory_order_release);
  pool.schemas.clear();
}

}  // namespace qor_base

extern "C" void table_clean_schema_pool(void) {
  // Only the pool's first use can fail, and then there is nothing to clean.
  qor_base::Guarded([] { qor_base::TableSchemaPool::Clean(); });
}
