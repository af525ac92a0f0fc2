#include "base/table/schema_pool_internal.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "base/runtime/critical_section.h"
#include "base/table/guard_internal.h"
#include "base/table/table.h"

namespace qor_base {

namespace {

// Bumped whenever pooled schemas are destroyed wholesale (Clean), so
// per-thread caches forget them without releasing them.
std::atomic<uint64_t> g_generation{1};

struct PoolState {
  CriticalSection lock;
  // Keys view the text that each schema owns.
  std::unordered_map<std::string_view, std::unique_ptr<TableSchema>> schemas;
};

// Made by g_pool and never freed: a thread that ends after the pool's
// teardown at exit still finds the lock when it lets its cache go.
PoolState* g_state = nullptr;

// Tables anywhere may be held in static objects until exit, and a table
// reads its schema when it is freed, so the schemas must outlive every such
// object. Made first of this library's statics while it loads, before any
// module above it runs a constructor, the pool registers its teardown before
// theirs: at exit teardowns run newest first, and a module unloads only
// after every module that needs it, so the pool goes last either way. Its
// teardown frees the schemas nothing holds; one that a thread still running
// holds in its cache goes with that thread's last reference.
struct Pool {
  Pool() { g_state = new PoolState; }
  ~Pool() {
    AutoLock hold(g_state->lock);
    for (auto& entry : g_state->schemas)
      if (SchemaRefs::Held(entry.second.get())) entry.second.release();
    g_state->schemas.clear();
  }
};
__attribute__((init_priority(101))) Pool g_pool;

// The schemas this thread used last, each with a reference of the cache's
// own and a stock of references beside it: most tables are made, copied and
// freed with a few schemas, and a reference taken or given back there needs
// neither the lock nor the shared count. The references go with the thread.
struct RecentSchemas {
  static constexpr int kSize = 4;
  // References bought at once for the tables a cached schema serves, and
  // given back at once when the tables freed here leave more than kMostStock.
  static constexpr int32_t kStock = 64;
  static constexpr int32_t kMostStock = 2 * kStock;
  ~RecentSchemas() {
    // Tables that other thread-local objects free later count directly.
    closed = true;
    if (generation != g_generation.load()) return;
    for (int i = 0; i < kSize; ++i)
      if (schemas[i]) SchemaRefs::Release(schemas[i], 1 + stock[i]);
  }
  // False once the thread let its cache go; a cache of schemas that Clean
  // destroyed is forgotten without releasing them.
  bool Usable() {
    if (closed) return false;
    const uint64_t now = g_generation.load(std::memory_order_acquire);
    if (generation != now) {
      for (int i = 0; i < kSize; ++i) {
        schemas[i] = nullptr;
        stock[i] = 0;
      }
      next = 0;
      generation = now;
    }
    return true;
  }
  int Find(const TableSchema* schema) const {
    for (int i = 0; i < kSize; ++i)
      if (schemas[i] == schema) return i;
    return -1;
  }
  // Caches a schema whose reference of the cache's own is counted already,
  // in place of the one cached longest.
  void Insert(const TableSchema* schema) {
    const TableSchema* evicted = schemas[next];
    const int32_t evicted_stock = stock[next];
    schemas[next] = schema;
    stock[next] = 0;
    next = (next + 1) % kSize;
    if (evicted) SchemaRefs::Release(evicted, 1 + evicted_stock);
  }
  uint64_t generation = 0;
  bool closed = false;
  const TableSchema* schemas[kSize] = {};
  int32_t stock[kSize] = {};  // references held beside the cache's own
  int next = 0;
};
// In the static TLS block (a fs-relative load, not a call of __tls_get_addr
// on every table made or freed); a library loaded later finds room for it.
thread_local RecentSchemas t_recent __attribute__((tls_model("initial-exec")));

}  // namespace

void SchemaRefs::Release(const TableSchema* schema, int32_t n) {
  int32_t refs = schema->refs_.load(std::memory_order_relaxed);
  while (refs > n) {
    if (schema->refs_.compare_exchange_weak(refs, refs - n, std::memory_order_acq_rel)) return;
  }
  // Perhaps the last: a count reaches zero only under the lock, under which
  // Get finds schemas, so none is found and freed at once.
  PoolState& pool = *g_state;
  AutoLock hold(pool.lock);
  if (schema->refs_.fetch_sub(n, std::memory_order_acq_rel) != n) return;
  auto it = pool.schemas.find(std::string_view(schema->text()));
  if (it != pool.schemas.end() && it->second.get() == schema)
    pool.schemas.erase(it);
  else
    delete schema;  // let go by the pool's teardown while still held
}

void SchemaRefs::Share(const TableSchema* schema) {
  RecentSchemas& recent = t_recent;
  if (!recent.Usable()) {
    Add(schema);
    return;
  }
  const int i = recent.Find(schema);
  if (i < 0) {
    // The caller's and the cache's.
    Add(schema, 2);
    recent.Insert(schema);
    return;
  }
  if (recent.stock[i] == 0) {
    Add(schema, RecentSchemas::kStock);
    recent.stock[i] = RecentSchemas::kStock;
  }
  --recent.stock[i];
}

void SchemaRefs::Drop(const TableSchema* schema) {
  RecentSchemas& recent = t_recent;
  if (!recent.Usable()) {
    Release(schema);
    return;
  }
  const int i = recent.Find(schema);
  if (i < 0) {
    // The reference given back becomes the cache's own.
    recent.Insert(schema);
    return;
  }
  if (++recent.stock[i] > RecentSchemas::kMostStock) {
    recent.stock[i] -= RecentSchemas::kStock;
    Release(schema, RecentSchemas::kStock);
  }
}

SchemaRef TableSchemaPool::Get(std::string_view text) {
  RecentSchemas& recent = t_recent;
  const bool cached = recent.Usable();
  if (cached) {
    for (int i = 0; i < RecentSchemas::kSize; ++i) {
      const TableSchema* s = recent.schemas[i];
      if (s && s->text() == text) {
        if (recent.stock[i] == 0) {
          SchemaRefs::Add(s, RecentSchemas::kStock);
          recent.stock[i] = RecentSchemas::kStock;
        }
        --recent.stock[i];
        return SchemaRef::Adopt(s);
      }
    }
  }
  PoolState& pool = *g_state;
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
    // The caller's, and the cache's.
    SchemaRefs::Add(result, cached ? 2 : 1);
  }
  if (cached) recent.Insert(result);
  return SchemaRef::Adopt(result);
}

void TableSchemaPool::Clean() {
  AutoLock hold(g_state->lock);
  g_generation.fetch_add(1, std::memory_order_release);
  g_state->schemas.clear();
}

size_t TableSchemaPool::SizeForTest() {
  AutoLock hold(g_state->lock);
  return g_state->schemas.size();
}

}  // namespace qor_base

extern "C" void table_clean_schema_pool(void) {
  qor_base::Guarded([] { qor_base::TableSchemaPool::Clean(); });
}
