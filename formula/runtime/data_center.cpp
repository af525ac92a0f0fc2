/*
 * Keeps market data in one process-wide field cache and answers the environments' reads from it.
 * Data come in as feed responses, matched to their request by id, or as tables and blocks set by
 * callers; both become field names with buffers per object and are stored under the write side of
 * cache_lock_. A read turns the environment into a time window and a cached name, looks it up
 * under the read side and hands out shared data. request_lock_ covers requests_ and parked_, and
 * where both locks are held it is taken first. SetProxy has to precede Init; without a cache,
 * reads come back empty and stores are dropped.
 */
#include "formula/runtime/data_center.h"

#include <atomic>
#include <utility>

#include "base/runtime/module_teardown.h"
#include "feedhub/api/feedhub_api.h"
#include "formula/runtime/cache_lock_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/module_log.h"
#include "formula/runtime/response_table_internal.h"

namespace qor_formula {

namespace {

// A function-local static is built on first use, so the lock is ready even when another unit's
// static initialiser asks for the instance.
qor_base::CriticalSection& CreationLock() {
  static qor_base::CriticalSection lock;
  return lock;
}

// Stored with release and loaded with acquire, so a thread that sees the pointer without taking
// the creation lock also sees the finished object.
std::atomic<DataCenter*> g_instance{nullptr};

// The read window of the environment: calculation start to cycle end, a
// dropped bound -1.
DataRange ReadRange(const Environment& env, int32_t type) {
  DataRange range;
  range.startTime = (type & _FieldData::kNoStart) ? -1 : env.GetCalcStartTime();
  range.endTime = (type & _FieldData::kNoEnd) ? -1 : env.GetCycleEndTime();
  range.type = type;
  return range;
}

}  // namespace

int DataCenter::root_proxy_id_ = -1;

DataCenter::DataCenter() : cache_lock_(new CacheLock()) {}

DataCenter::~DataCenter() { UnInit(); }

DataCenter* DataCenter::GetInstance() {
  DataCenter* instance = g_instance.load(std::memory_order_acquire);
  if (instance) return instance;
  qor_base::AutoLock hold(CreationLock());
  // Looked up again under the lock, because another thread may have created the instance between
  // the first load and here. The lock already orders this load, so relaxed is enough.
  instance = g_instance.load(std::memory_order_relaxed);
  if (!instance) {
    instance = new DataCenter();
    g_instance.store(instance, std::memory_order_release);
    qor_base::RegisterModuleTeardown(&DataCenter::Destroy, nullptr);
  }
  return instance;
}

// The exchange empties the pointer before the delete, so a repeated call deletes null and does
// nothing. The destructor cancels the open requests through UnInit.
void DataCenter::Destroy(void*) { delete g_instance.exchange(nullptr); }

void DataCenter::SetProxy(int proxy_id) { root_proxy_id_ = proxy_id; }

int DataCenter::GetProxy() { return root_proxy_id_; }

bool DataCenter::Init() {
  // A negative id means no proxy was set. Calling Init again replaces the cache with an empty one,
  // dropping what was stored.
  if (root_proxy_id_ < 0) return false;
  WriteHold hold(*cache_lock_);
  cache_ = std::make_unique<FieldCache>();
  return true;
}

void DataCenter::UnInit() {
  // The ids are copied out first so that cancelReq runs without request_lock_ held and the loop
  // does not walk requests_ while cancelling may change it.
  std::vector<int> ids;
  {
    qor_base::AutoLock hold(request_lock_);
    for (const auto& entry : requests_) ids.push_back(entry.first);
  }
  for (int id : ids) cancelReq(id);
  qor_base::AutoLock hold(request_lock_);
  requests_.clear();
  // Taken inside request_lock_, the same order as in HandleResponse; reversing it in either place
  // could deadlock the two. Once cache_ is null, Lookup finds nothing and the stores skip their
  // work until Init runs again.
  WriteHold write(*cache_lock_);
  cache_.reset();
}

// With split "2", field "close" is cached as "close_2". The stores append the same suffix, and a
// change to one side alone would make reads miss.
std::string DataCenter::CachedName(const Environment& env, const std::string& field) {
  return env.GetSplit().empty() ? field : field + "_" + env.GetSplit();
}

void DataCenter::HandleDataCallBack(DSResponse* response, void*) {
  if (!response) return;
  GetInstance()->HandleResponse(*response);
}

// Stores one feed response and tells its group where the data landed. request_lock_ is held to the
// end, so UnInit cannot clear the requests meanwhile, and the group's Update runs under it too. A
// response whose id is no longer known is ignored.
void DataCenter::HandleResponse(const DSResponse& response) {
  qor_base::AutoLock hold(request_lock_);
  auto found = requests_.find(response.id);
  if (found == requests_.end()) return;
  const RequestPtr request = found->second;
  DataGroup* group = request->group;
  // A negative type is an error code; the group receives it in place of a position and nothing is
  // stored.
  if (response.type < 0) {
    QOR_FORMULA_LOG(kError, "HandleDataCallBack: dataerror %d", static_cast<int>(response.type));
    if (group) group->Update(response.id, response.type);
    return;
  }
  Environment* env = group ? group->GetEnvironment() : nullptr;
  if (env && response.data) {
    for (auto& entry : env->GetOrdinaryObjects()) {
      // An ordinary object's position holds the id of its request until the two match here. The
      // object gets its own clone and its former table is destroyed; only the first match is
      // served.
      if (entry.second.position != response.id) continue;
      table_t* copy = table_clone(response.data);
      table_destory(entry.second.table);
      entry.second.table = copy;
      break;
    }
  }
  std::vector<std::string> names;
  std::vector<ObjectFields> objects;
  std::vector<std::string> codes;
  if (!ParseResponseTable(names, objects, response.data, codes)) return;
  // Tick data of this group carry a price but are also read by bar field names, so the price is
  // copied into close, open, high and low.
  if (request->group_id == 4001 && request->period == kPeriodTick) {
    // names.size() stands for "no price column", as it is one past the last valid index.
    size_t price = names.size();
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == "price") price = k;
    if (price < names.size()) {
      for (const char* name : {"close", "open", "high", "low"}) names.push_back(name);
      for (ObjectFields& object : objects) {
        const FieldBufferPtr source = price < object.buffers.size() ? object.buffers[price] : nullptr;
        // One buffer is pushed per added name, a null one when the object has no usable price, so
        // names and buffers stay lined up. With three names and price at 1, close lands at 3 and
        // low at 6. Each copy owns its values.
        for (int i = 0; i < 4; ++i) {
          FieldBufferPtr copy;
          if (source && source->type == _FieldBuffer::FIELD_SINGLE && source->single) {
            copy = std::make_shared<_FieldBuffer>();
            copy->single = std::make_shared<_FieldData>();
            copy->single->startTime = source->single->startTime;
            copy->single->endTime = source->single->endTime;
            const MemBlock* values = source->single->values;
            copy->single->values = values ? CopyMemBlock(values, MemBlockSize(values), 0) : nullptr;
          }
          object.buffers.push_back(copy);
        }
      }
    }
  }
  // Done after the price step: a suffixed name would no longer equal "price", and this way the
  // four added names get the suffix as well.
  if (env && !env->GetSplit().empty())
    for (std::string& name : names) name += "_" + env->GetSplit();
  // Stays 0 unless a store reports a position; with several objects the last one reported wins.
  int32_t position = 0;
  const int32_t begin = group ? group->GetRegistStartTime() : -1;
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string& code = codes[i].empty() ? request->object : codes[i];
    // Locked per object rather than around the loop, so waiting readers can get in between two
    // objects.
    WriteHold write(*cache_lock_);
    if (cache_) {
      int32_t pos = -1;
      Cache::SetData(pos, *cache_, request->group_id, request->period, code, names, objects[i], begin);
      if (pos != -1) position = pos;
    }
  }
  // Sent once, after all objects are in the cache, so a group that reads on this signal finds
  // them.
  if (group) group->Update(response.id, position);
}

// Stores a table handed in by a caller, then updates the parked requests it may satisfy. No
// request stands behind such data, so the start passed to the cache is -1.
void DataCenter::SetData(int group, const char* object, DataPeriod period, void* table, bool,
                         int suffix) {
  if (!table || !object) return;
  std::vector<std::string> names;
  std::vector<ObjectFields> objects;
  std::vector<std::string> codes;
  // A flat table's rows of one object are stored at once, not bar by bar
  // (each store rebuilds the fields). Intraday rows may share a minute,
  // which a store of several bars compacts otherwise: they go one by one.
  if (!ParseResponseTable(names, objects, static_cast<table_t*>(table), codes, period != kPeriodIntraday))
    return;
  // Woken are those whose reads find what is stored: suffixed names for an
  // index, unsuffixed names (an empty split) without one.
  std::string suffix_text;
  // Suffix 3 turns "close" into "close_3", the name an environment with split "3" looks up; a
  // negative suffix leaves the names plain.
  if (suffix >= 0) {
    suffix_text = std::to_string(suffix);
    for (std::string& name : names) name += "_" + suffix_text;
  }
  int32_t position = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string code = codes[i].empty() ? std::string(object) : codes[i];
    {
      // This scope ends before request_lock_ is taken below. Holding the cache lock across that
      // step would reverse the order used by HandleResponse and could deadlock with it.
      WriteHold write(*cache_lock_);
      if (cache_) {
        QOR_FORMULA_LOG(kMessage, "数据中心：外部设置[%s]k线数据开始！", object);
        int32_t pos = -1;
        Cache::SetData(pos, *cache_, group, period, code, names, objects[i], -1);
        QOR_FORMULA_LOG(kMessage, "数据中心：外部设置[%s]k线数据结束！", object);
        if (pos != -1) position = pos;
      }
    }
    qor_base::AutoLock hold(request_lock_);
    for (const RequestPtr& parked : parked_) {
      DataGroup* waiting = parked->group;
      Environment* env = waiting ? waiting->GetEnvironment() : nullptr;
      if (!env || env->GetSplit() != suffix_text || parked->object != object || parked->period != period)
        continue;
      // The id is 0 because no feed response belongs to this store.
      waiting->Update(0, position);
    }
  }
}

// Group 5001 is kept per market, so the market replaces the security as key when the environment
// names one.
const std::string& DataCenter::ObjectOf(const Environment& env, int group) {
  return group == 5001 && !env.GetMarket().empty() ? env.GetMarket() : env.GetObj();
}

// The caller must hold cache_lock_, since cache_ and its contents are read here unguarded. range
// is handed back as well: Answer takes the start, count and times from it.
FieldBufferPtr DataCenter::Lookup(const Environment& env, int group, const std::string& field,
                                  int32_t type, DataRange& range) const {
  if (!cache_) return nullptr;
  range = ReadRange(env, type);
  return Cache::GetData(*cache_, group, env.GetPeriod(), ObjectOf(env, group), CachedName(env, field),
                        range);
}

// Without data the result stays default-constructed, which is how a miss reaches the caller. The
// times are moved out of range, so it is spent afterwards.
_FieldRange DataCenter::Answer(DataRange& range, FieldDataPtr data, bool with_times) {
  _FieldRange result;
  if (!data) return result;
  result.start = range.start;
  result.count = range.count;
  result.data = std::move(data);
  if (with_times) result.times = std::move(range.times);
  return result;
}

_FieldRange DataCenter::GetData(const Environment& env, int group, const std::string& field,
                                int32_t type) {
  ReadHold hold(*cache_lock_);
  DataRange range;
  FieldBufferPtr buffer = Lookup(env, group, field, type, range);
  if (!buffer || buffer->type != _FieldBuffer::FIELD_SINGLE) return _FieldRange();
  // The result shares ownership of the field data with the cache, so the values outlive the read
  // lock released on return.
  return Answer(range, buffer->single, (type & _FieldData::kWithTimes) != 0);
}

// Reads one column of a field whose rows are nested tables. The column is extracted on the first
// request into a block with one slot per row and kept in subFields, so later reads only look it
// up.
_FieldRange DataCenter::GetSubData(const Environment& env, int group, const std::string& field,
                                   const std::string& sub, int32_t type) {
  _FieldRange result;
  ReadHold hold(*cache_lock_);
  DataRange range;
  FieldBufferPtr buffer = Lookup(env, group, field, type, range);
  if (!buffer || buffer->type != _FieldBuffer::FIELD_TABLES || !buffer->tables ||
      buffer->tables->tables.empty())
    return result;
  _FieldTables& tables = *buffer->tables;
  FieldDataPtr data;
  {
    // Readers share cache_lock_, so several can be here at once and subFields needs a lock of its
    // own. It is not held during the extraction, which leaves other columns readable meanwhile.
    std::lock_guard<std::mutex> sub_hold(tables.sub_lock);
    auto known = tables.subFields.find(sub);
    if (known != tables.subFields.end()) data = known->second;
  }
  if (!data) {
    table_t* first = tables.tables.front();
    // Column index and type come from the first nested table and are applied to every row, so the
    // tables must share one layout.
    const int column = first ? table_col_index(first, sub.c_str()) : -1;
    if (column == -1) return result;
    const int col_type = table_col_type(first, column);
    data = std::make_shared<_FieldData>();
    data->startTime = tables.startTime;
    data->endTime = tables.endTime;
    data->values = NewMemBlock(static_cast<int>(tables.tables.size()), kInvalidValue);
    if (!data->values) return result;
    for (size_t i = 0; i < tables.tables.size(); ++i) {
      table_t* nested = tables.tables[i];
      // A row without its nested table keeps the invalid value.
      if (!nested) continue;
      const int slot = static_cast<int>(i);
      // Only row 0 of each nested table is read. A column type without a case is logged for each
      // row and its slots keep the invalid value.
      switch (col_type) {
        case 2: data->values->data[slot] = table_get_short(nested, 0, column); break;
        case 3: data->values->data[slot] = table_get_int(nested, 0, column); break;
        case 5: data->values->data[slot] = table_get_float(nested, 0, column); break;
        case 11: data->values->data[slot] = static_cast<double>(table_get_uint(nested, 0, column)); break;
        default: QOR_FORMULA_LOG(kError, "GetSubData ParseTablet: unknown tft_type:%d", col_type);
      }
    }
    std::lock_guard<std::mutex> sub_hold(tables.sub_lock);
    // Another reader may have extracted it meanwhile; keep the first.
    data = tables.subFields.emplace(sub, data).first->second;
  }
  return Answer(range, data, type == _FieldData::kWithTimes);
}

_FieldRange DataCenter::GetSubData(const Environment& env, int group, const std::string& field,
                                   uint32_t index, int32_t type) {
  ReadHold hold(*cache_lock_);
  DataRange range;
  FieldBufferPtr buffer = Lookup(env, group, field, type, range);
  return Answer(range, GetArraySubField(buffer, index), type == _FieldData::kWithTimes);
}

// Stores the table's first object only, under the environment's period and split. Its first time,
// or 0 without times, is passed as the start.
bool DataCenter::SetData(const Environment& env, table_t* table, int group) {
  std::vector<std::string> names;
  std::vector<ObjectFields> objects;
  std::vector<std::string> codes;
  if (!ParseResponseTable(names, objects, table, codes)) return false;
  if (!env.GetSplit().empty())
    for (std::string& name : names) name += "_" + env.GetSplit();
  const std::string code = codes[0].empty() ? env.GetObj() : codes[0];
  const int32_t begin = objects[0].times.empty() ? 0 : objects[0].times.front();
  WriteHold write(*cache_lock_);
  if (!cache_) return false;
  int32_t pos = -1;
  return Cache::SetData(pos, *cache_, group, env.GetPeriod(), code, names, objects[0], begin);
}

bool DataCenter::SetData(const Environment& env, const std::vector<VariantMemBlock*>& blocks,
                         const std::vector<std::string>& names, const char* key) {
  const char* key_text = key ? key : "";
  if (blocks.empty() || !blocks[0]) return false;
  const size_t n = static_cast<size_t>(MemBlockSize(blocks[0]));
  const std::vector<int32_t>& cycle = env.cycle_times;
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  ObjectFields object;
  if (cycle.empty() || cycle.size() < n) {
    QOR_FORMULA_LOG(kMessage, "SetData(%s, %s) 出错", key_text, joined.c_str());
    return false;
  }
  // The blocks are aligned to the end of the cycle: with 500 cycle times and a first block of 100
  // values, the times are those at indices 400 to 499.
  object.times.assign(cycle.end() - static_cast<ptrdiff_t>(n), cycle.end());
  // The cache is written only after this loop, so a null or overlong block fails the whole call
  // with nothing stored. The values are copied, leaving the caller's blocks independent of the
  // cache.
  for (VariantMemBlock* block : blocks) {
    if (!block || static_cast<size_t>(MemBlockSize(block)) > cycle.size()) {
      QOR_FORMULA_LOG(kMessage, "SetData(%s, %s) 出错", key_text, joined.c_str());
      return false;
    }
    auto buffer = std::make_shared<_FieldBuffer>();
    buffer->single = std::make_shared<_FieldData>();
    buffer->single->startTime = object.times.front();
    buffer->single->endTime = object.times.back();
    buffer->single->values = CopyMemBlock(block, MemBlockSize(block), 0);
    object.buffers.push_back(buffer);
  }
  std::vector<std::string> cached = names;
  if (!env.GetSplit().empty())
    for (std::string& name : cached) name += "_" + env.GetSplit();
  // Taken only now, after the blocks are copied, so readers are held up just for the store itself.
  WriteHold write(*cache_lock_);
  if (!cache_) return false;
  int32_t pos = -1;
  return Cache::SetData(pos, *cache_, StrtoKey(key_text), env.GetPeriod(), env.GetObj(), cached, object,
                        object.times.front());
}

}  // namespace qor_formula
