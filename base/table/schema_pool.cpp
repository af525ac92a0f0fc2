#include "base/table/schema_pool_internal.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "base/runtime/critical_section.h"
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

// Tables anywhere may be held in static objects until exit, and a table
// reads its schema when it is freed, so the schemas must outlive every such
// object. Made first of this library's statics while it loads, before any
// module above it runs a constructor, the pool registers its teardown before
// theirs: at exit teardowns run newest first, and a module unloads only
// after every module that needs it, so the pool goes last either way.
__attribute__((init_priority(101))) Pool g_pool;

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
  Pool& pool = g_pool;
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
  AutoLock hold(g_pool.lock);
  g_generation.fetch_add(1, std::memory_order_release);
  g_pool.schemas.clear();
}

}  // namespace qor_base

extern "C" void table_clean_schema_pool(void) {
  qor_base::Guarded([] { qor_base::TableSchemaPool::Clean(); });
}
