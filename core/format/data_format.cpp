/*
 * Guards the rule engine with one shared lock and answers its data requests. Most wrappers just
 * take the lock and forward to the engine function of the same name. GetDataFormatRule does so for
 * a category created on first use, whose callback leads to FetchDataFormatTable, which keeps the
 * answer to each request text and hands out clones. The lock is not recursive, so code run by an
 * engine callback must not call these wrappers.
 */
#include <map>
#include <mutex>
#include <string>

#include "core/format/cfg_rule_api.h"
#include "core/format/data_format_internal.h"
#include "feedhub/api/feedhub_api.h"

namespace qor_core {
namespace {

struct RequestCache {
  ~RequestCache() {
    for (auto& entry : tables) table_destory(entry.second);
  }
  std::mutex lock;
  std::map<std::string, table_t*> tables;  // a failed request as null
};

// Made on first use; destroyed, with its tables, when the module unloads.
RequestCache& TheRequestCache() {
  static RequestCache cache;
  return cache;
}

void* CachedRuleData(const char* request) { return FetchDataFormatTable(request); }

// Made on first use; destroyed when the module unloads.
struct DataFormatCategory {
  int handle = -1;
  // Calling CfgEngineLock() here constructs the mutex before this object is complete, so the mutex
  // still exists when the destructor locks it at unload.
  DataFormatCategory() {
    std::lock_guard<std::mutex> hold(CfgEngineLock());
    handle = qor_base::CreateCfgCategory("DataFormat", &CachedRuleData);
  }
  ~DataFormatCategory() {
    std::lock_guard<std::mutex> hold(CfgEngineLock());
    if (handle >= 0) qor_base::DestroyCfgCategory(handle);
  }
};

int DataFormatHandle() {
  static DataFormatCategory category;
  return category.handle;
}

}  // namespace

std::mutex& CfgEngineLock() {
  static std::mutex lock;
  return lock;
}

void* RequestRuleData(const char* request) {
  if (!request) return nullptr;
  DSResponse response;
  if (syncReqData(0, request, &response) < 0 || response.type < 0) return nullptr;
  table_t* table = response.data;
  response.data = nullptr;
  return table;
}

int GetDataFormatRule(const char* target, const char* condition, qor_base::Rule* out) {
  // Must come before the lock is taken: the first call runs the DataFormatCategory constructor,
  // which locks the same mutex and would deadlock.
  const int handle = DataFormatHandle();
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::GetCfgRule(handle, target, condition, out);
}

table_t* FetchDataFormatTable(const char* request) {
  if (!request) return nullptr;
  RequestCache& cache = TheRequestCache();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    const auto it = cache.tables.find(request);
    // A stored null means the request failed before; null is returned again without a retry.
    if (it != cache.tables.end()) return it->second ? table_clone(it->second) : nullptr;
  }
  auto* fetched = static_cast<table_t*>(RequestRuleData(request));
  std::lock_guard<std::mutex> hold(cache.lock);
  // Another thread may have fetched it meanwhile; the first answer stays.
  const auto kept = cache.tables.emplace(request, fetched);
  // If threads A and B both miss and A inserts first, B's emplace inserts nothing, so B frees its
  // own table and clones A's.
  if (!kept.second) table_destory(fetched);
  table_t* table = kept.first->second;
  return table ? table_clone(table) : nullptr;
}

int InitCfgRules(const char* folder) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::InitCfgRules(folder, &RequestRuleData);
}

// Categories made here fetch through RequestRuleData directly, so their answers bypass the request
// cache.
int CreateCfgCategory(const char* name) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::CreateCfgCategory(name, &RequestRuleData);
}

int DestroyCfgCategory(int handle) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::DestroyCfgCategory(handle);
}

int GetCfgRule(int handle, const char* target, const char* condition, qor_base::Rule* out) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::GetCfgRule(handle, target, condition, out);
}

int QueryCfgCategory(int handle, qor_base::CfgCategory* out) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::QueryCfgCategory(handle, out);
}

int QueryCfgCategory(const char* name, qor_base::CfgCategory* out) {
  std::lock_guard<std::mutex> hold(CfgEngineLock());
  return qor_base::QueryCfgCategory(name, out);
}

}  // namespace qor_core
