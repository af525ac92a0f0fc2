// qor_formula::DataGroup: an environment's data needs as registrations with
// the data center, one per data-group id and field set, sent to the data
// proxy or parked for bars from charts, and the one observer told when a
// batch has been answered and whenever its data changes afterwards.
//
// A batch: Begin (observer, environment), Regist calls, End. The observer
// hears Notify(position) once the closed batch is complete and on every later
// update of its requests, and a negative position when a request failed; it
// must stay valid until the next Begin, UnRegist or the group's destruction.
//
// Threads: pool threads (Begin, Regist, End, GetTimeTable, the reads); the
// callback and UI threads call Update through the data center, with the data
// center's request lock held. Lock order: the data center's request lock,
// then the group's lock, then the cache lock's read side. Notify runs with
// both locks held (only the group's from End) and must not wait for another
// thread. Cancelling takes no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/runtime/critical_section.h"
#include "base/table/table.h"
#include "formula/runtime/field_data.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/observer.h"
#include "qor_formula_export.h"

namespace qor_formula {

class Environment;

class QOR_FORMULA_API DataGroup {
 public:
  using FieldSet = std::set<std::string>;

  DataGroup() = default;
  // UnRegist.
  ~DataGroup();
  DataGroup(const DataGroup&) = delete;
  DataGroup& operator=(const DataGroup&) = delete;

  // UnRegist, then an open batch for the observer.
  void Begin(Observer* observer, Environment* env);
  // True when the need is registered or already was; false when refused (no
  // builder for the id, an object, market or split code that does not fit
  // [0-9A-Za-z._-]{1,32}, or the data proxy refused the request).
  bool Regist(Environment& env, int32_t group, const FieldSet& fields);
  // Closes the batch; notifies 0 at once when it is complete.
  void End();
  // Cancels and forgets every registration; forgets the observer.
  void UnRegist();
  // Appends the cached bar times of group 4001 to times; the vector's size,
  // or 0 (times unchanged) without cached times.
  int GetTimeTable(const Environment& env, std::vector<int32_t>& times);

  // The data center's operations of the same names.
  _FieldRange GetData(const Environment& env, int group, const std::string& field, int32_t type);
  _FieldRange GetSubData(const Environment& env, int group, const std::string& field,
                         const std::string& sub, int32_t type);
  _FieldRange GetSubData(const Environment& env, int group, const std::string& field, uint32_t index,
                         int32_t type);
  bool SetData(const Environment& env, table_t* table, int group);
  bool SetData(const Environment& env, const std::vector<VariantMemBlock*>& blocks,
               const std::vector<std::string>& names, const char* key);

  // For the data center, with its request lock held.
  void Update(int request_id, int position);
  // Under both locks: a recorded registration of the id covers the fields.
  bool Registed(int32_t group, const FieldSet& fields);

  Environment* GetEnvironment() const { return env_; }
  int32_t GetRegistStartTime() const { return regist_start_time_.load(); }

 private:
  std::map<int, bool> arrivals_;  // under lock_
  qor_base::CriticalSection lock_;
  bool all_arrived_ = false;      // under lock_
  bool closed_ = false;           // under lock_
  Observer* observer_ = nullptr;  // under lock_, not owned
  Environment* env_ = nullptr;    // set by Begin, not owned
  std::atomic<int32_t> regist_start_time_{-1};
};

}  // namespace qor_formula
