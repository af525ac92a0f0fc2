// qor_formula::DataCenter, the one store of market data that every formula of
// the process reads. It owns the field-data cache; records every request a
// data group sent to the data proxy and every bar registration parked until
// a chart hands bars in; converts and stores the data proxy's answers
// (HandleDataCallBack) and the charts' bars (SetData); and answers field
// reads of one environment's current object and period over its time window.
//
// Threads: the UI thread (SetProxy, chart SetData), the calculation centre's
// threads (Init, UnInit, reads and stores, data groups), and the thread on
// which the data proxy delivers callbacks.
//
// Lock order: the request lock, then a data group's lock, then one side of
// the cache lock; nothing takes the request lock while holding the cache
// lock. Requests are cancelled with the data proxy only while none of these
// is held, because its cancel waits for a running callback and callbacks
// take the request lock.
//
// Reads answer a _FieldRange sharing the cached field data (never a copy);
// a read without data has an empty data pointer. Bar times asked for go into
// the range itself.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/runtime/critical_section.h"
#include "base/table/table.h"
#include "feedhub/response/ds_response.h"
#include "formula/runtime/data_period.h"
#include "formula/runtime/field_data.h"
#include "formula/runtime/mem_block.h"
#include "qor_formula_export.h"

namespace qor_formula {

class CacheLock;
class DataGroup;
class Environment;
struct DataRange;
struct FieldCache;

class QOR_FORMULA_API DataCenter {
 public:
  // One registration of a data group; fields in ascending order.
  struct _DcRequest {
    int32_t group_id = 0;
    DataPeriod period = kPeriodInvalid;
    std::string object;
    std::vector<std::string> fields;
    DataGroup* group = nullptr;  // not owned
  };
  using RequestPtr = std::shared_ptr<_DcRequest>;

  // Made on first use; destroyed at module unload after a last UnInit.
  static DataCenter* GetInstance();

  // The data proxy's root proxy id for every later request (-1 until set).
  static void SetProxy(int proxy_id);
  static int GetProxy();

  // An empty cache; false while no proxy id is set.
  bool Init();
  // Cancels every recorded request, drops the records and the cache. The
  // parked registrations stay.
  void UnInit();

  // The callback of every request a data group sends.
  static void HandleDataCallBack(DSResponse* response, void* user);

  // Bars handed in from a chart: stored under (group, object, period), the
  // field names suffixed with "_" and the suffix index when it is 0 or more;
  // wakes the parked registrations of that object and period whose
  // environment's split text is the suffix (empty for a negative index). The
  // caller keeps the table; flag has no effect.
  void SetData(int group, const char* object, DataPeriod period, void* table, bool flag, int suffix);

  // One field of data group `group` for the environment's current object and
  // period; type is a set of _FieldData::DataType bits.
  _FieldRange GetData(const Environment& env, int group, const std::string& field, int32_t type);
  // One column of a field of nested tables, extracted once.
  _FieldRange GetSubData(const Environment& env, int group, const std::string& field,
                         const std::string& sub, int32_t type);
  // One element column of a value-array field, extracted once.
  _FieldRange GetSubData(const Environment& env, int group, const std::string& field, uint32_t index,
                         int32_t type);
  // Stores the first object of a table for the environment; no group is woken.
  bool SetData(const Environment& env, table_t* table, int group);
  // Stores copies of value blocks on the last cycle times of the environment
  // under the group StrtoKey(key); no group is woken.
  bool SetData(const Environment& env, const std::vector<VariantMemBlock*>& blocks,
               const std::vector<std::string>& names, const char* key);

  // The object whose data a group holds for the environment: the market
  // object for the index bars of group 5001, else the current object.
  static const std::string& ObjectOf(const Environment& env, int group);

  // The request lock, which data groups and the environment's ordinary-object
  // map take first.
  qor_base::CriticalSection& RequestLock() { return request_lock_; }

 private:
  friend class DataGroup;
  DataCenter();
  ~DataCenter();
  DataCenter(const DataCenter&) = delete;
  DataCenter& operator=(const DataCenter&) = delete;
  static void Destroy(void* instance);
  void HandleResponse(const DSResponse& response);
  // The cached name of a field for the environment's split.
  static std::string CachedName(const Environment& env, const std::string& field);
  // Under the read side: the cached buffer of the field over the
  // environment's window, range filled; null without cache or data.
  FieldBufferPtr Lookup(const Environment& env, int group, const std::string& field, int32_t type,
                        DataRange& range) const;
  // The range of a read that found data (empty for null data).
  static _FieldRange Answer(DataRange& range, FieldDataPtr data, bool with_times);

  static int root_proxy_id_;
  qor_base::CriticalSection request_lock_;
  std::map<int, RequestPtr> requests_;  // under request_lock_
  std::list<RequestPtr> parked_;        // under request_lock_
  std::unique_ptr<CacheLock> cache_lock_;
  std::unique_ptr<FieldCache> cache_;  // under cache_lock_
};

}  // namespace qor_formula
