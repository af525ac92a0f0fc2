#include "base/table/schema_pool.h"

#include <memory>
#include <unordered_map>

#include "base/runtime/critical_section.h"
#include "base/runtime/module.h"
#include "base/table/table.h"

namespace qor_base {

namespace {

struct Pool {
  CriticalSection lock;
  // Keys view the text that each schema owns.
  std::unordered_map<std::string_view, std::unique_ptr<TableSchema>> schemas;
};

// Made on first use and destroyed when the library unloads.
LazySingleton<Pool> g_pool;

Pool& ThePool() { return *g_pool.Get(); }

}  // namespace

const TableSchema* TableSchemaPool::Get(std::string_view text) {
  Pool& pool = ThePool();
  AutoLock hold(pool.lock);
  auto it = pool.schemas.find(text);
  if (it != pool.schemas.end()) return it->second.get();
  auto schema = std::make_unique<TableSchema>();
  schema->Parse(text);
  const TableSchema* result = schema.get();
  pool.schemas.emplace(std::string_view(result->text()), std::move(schema));
  return result;
}

void TableSchemaPool::Clean() {
  Pool& pool = ThePool();
  AutoLock hold(pool.lock);
  pool.schemas.clear();
}

}  // namespace qor_base

extern "C" void table_clean_schema_pool(void) { qor_base::TableSchemaPool::Clean(); }
