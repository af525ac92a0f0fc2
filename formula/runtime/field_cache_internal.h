// The field-data cache: per data group, object and bar period one time table
// and the fields aligned on it, merged by time as data arrives (older bars in
// front, newer behind, overlaps overwritten, a covering span replacing).
//
// The cache has no lock: the data center calls SetData under the write side
// of its cache lock and GetData under the read side. GetData and
// SetDataRange write only into the caller's DataRange. Failures are logged
// on the module log and leave the cache consistent.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "formula/runtime/data_period.h"
#include "formula/runtime/field_data.h"

namespace qor_formula {

// One (data group, object, period): the time table, strictly increasing, and
// the fields; a name may map to an empty pointer.
struct CacheEntry {
  std::map<std::string, FieldBufferPtr> fields;
  std::deque<int32_t> times;
};

struct FieldCache {
  std::map<int32_t, std::map<std::string, std::map<DataPeriod, CacheEntry>>> groups;
};

// A read request: the wanted times (-1 for the field's own bound), the
// strict flag, the data type, and the answer.
struct DataRange {
  int32_t startTime = -1;
  int32_t endTime = -1;
  bool checkStart = false;
  int32_t type = 0;
  std::vector<int32_t> times;  // out, when type asks for them
  int32_t start = 0;           // out
  int32_t count = 0;           // out
};

namespace Cache {

// Stores one object's data; true when a field changed or an entry was made,
// false (with a warning, nothing stored) for times not InOrder.
// pos receives the first bar position the new data touches, counted from the
// bar at begin (-1: none), except when a new entry is made.
bool SetData(int32_t& pos, FieldCache& cache, int32_t group, DataPeriod period, const std::string& object,
             const std::vector<std::string>& names, ObjectFields& data, int32_t begin);
// The field's buffer with R's start and count filled; empty when the entry or
// field is missing or the range is refused.
FieldBufferPtr GetData(const FieldCache& cache, int32_t group, DataPeriod period,
                       const std::string& object, const std::string& field, DataRange& range);
bool SetDataRange(DataRange& range, const std::deque<int32_t>& times, int32_t start, int32_t end,
                  int32_t n);
// 0 nothing to do, 1 merged, 2 replace the cached buffer with the new, -1 failure.
int UpdateFieldData(const FieldBufferPtr& incoming, const FieldBufferPtr& cached,
                    const std::deque<int32_t>& times);
int DataRangeCompare(int32_t os, int32_t oe, int32_t ns, int32_t ne);
bool UpDateTimetable(const std::deque<int32_t>& incoming, CacheEntry& entry);
void ReverseFieldBuffer(_FieldBuffer& buffer);
bool ProcessInputFieldBufferPtr(FieldBufferPtr& buffer, const std::deque<int32_t>& times);
// True when the times run one way, strictly, or (intraday, whose ticks of
// a minute are compacted to its last) with equal neighbours.
bool InOrder(const std::deque<int32_t>& times, DataPeriod period);
// Turns times that run one way ascending; intraday, cuts them to the minute
// and keeps the last element of each minute.
bool PrepareInput(ObjectFields& data, DataPeriod period);
// The number of entries t with a <= t <= b.
int32_t CountTimes(const std::deque<int32_t>& times, int32_t a, int32_t b);
// The span and element count of a buffer's payload; false when it has none.
bool FieldSpan(const _FieldBuffer& buffer, int32_t& start, int32_t& end, int32_t& n);

// Storing by time (field_cache_align.cpp). The positional merge of
// UpdateFieldData places element i of new data at the i-th table time of
// its span; that holds only when the new data repeats the table's times.
// True when a time of the sorted [first, past) is missing from the table;
// an inverted range (past before first) is empty.
bool LacksAnyOf(const std::deque<int32_t>& table, std::deque<int32_t>::const_iterator first,
                std::deque<int32_t>::const_iterator past);
// True when the positional merge (or storing the new buffer as it is, for
// an empty cached field) puts every new element at its own time: the
// table holds no time inside the new span that the new data lacks, and
// none between data and cached field joined end to end.
bool LinesUp(const FieldBufferPtr& incoming, const std::deque<int32_t>& incoming_times,
             const FieldBufferPtr& cached, const std::deque<int32_t>& table);
// Replaces the cached field (which may be empty) with one element per table
// time of the joined span: the new element of that time, else the cached
// one, else an invalid one. Results as UpdateFieldData's (0 nothing new, 1
// merged, -1 a width that differs, or memory).
int MergeByTime(const FieldBufferPtr& incoming, const std::deque<int32_t>& incoming_times,
                FieldBufferPtr& cached, const std::deque<int32_t>& table);
// After times went into the table, rebuilds a field whose span they fall
// in with an invalid element at each (before: the table the field was on).
void Realign(FieldBufferPtr& field, const std::deque<int32_t>& before, const std::deque<int32_t>& after);

}  // namespace Cache

}  // namespace qor_formula
