/*
 * Turns ranges held by the environment's data group into blocks or time lists that belong to the
 * caller. ReadRange picks the cache call that fits the key's kind, and CopyRange makes the copy
 * for plain value reads. ReadWindowRecords reads the whole field instead, pairs its records with
 * the group's clock and copies only the part inside the run's window. Failures come back as null
 * or false.
 */
#include "formula/builtins/field_reads_internal.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

namespace {

// Lifts both bounds of the read, so the cut to the window can be made here.
constexpr int32_t kWhole = _FieldData::kNoStart | _FieldData::kNoEnd;

MemBlock* CopyRange(const _FieldRange& range) {
  if (!range.data || !range.data->values || range.count < 1) return nullptr;
  return CopyMemBlock(range.data->values, range.count, range.start);
}

// The key's read with the given data type; empty for an unknown read kind or
// a negative element index.
_FieldRange ReadRange(const FieldKey& key, int32_t data_type) {
  DataGroup* group = key.env->GetDataGroup();
  switch (key.kind) {
    case ReadKind::kPlain: return group->GetData(*key.env, key.group, key.field, data_type);
    case ReadKind::kElement:
      // Must come before the cast below, which would turn -1 into 4294967295.
      if (key.index < 0) return _FieldRange();
      return group->GetSubData(*key.env, key.group, key.field, static_cast<uint32_t>(key.index),
                               data_type);
    case ReadKind::kSubField:
      return group->GetSubData(*key.env, key.group, key.field, key.subfield, data_type);
    default: return _FieldRange();
  }
}

}  // namespace

MemBlock* ReadFieldByKey(const FieldKey& key) {
  if (!key.env || !key.env->GetDataGroup()) return nullptr;
  if (key.data_type != 0 && key.data_type != _FieldData::kWithTimes) return nullptr;
  _FieldRange range = ReadRange(key, key.data_type);
  if (key.data_type == 0) return CopyRange(range);
  if (range.times.empty()) return nullptr;
  const int n = static_cast<int>(range.times.size());
  MemBlock* times = NewMemBlock(n, 0);
  if (!times) return nullptr;
  // The type is set before the loop so that SetMemValue meets a block already marked as int64.
  times->type = kBlockInt64;
  for (int i = 0; i < n; ++i) SetMemValue(times, i, range.times[static_cast<size_t>(i)]);
  return times;
}

bool ReadWindowRecords(const FieldKey& key, WindowRecords& out) {
  if (!key.env || !key.env->GetDataGroup() || key.data_type != 0) return false;
  const _FieldRange field = ReadRange(key, kWhole);
  if (!field.data || !field.data->values || field.count < 1) return false;
  // Sub-field reads answer no times, so the times come from the group's clock.
  const _FieldRange clock =
      key.env->GetDataGroup()->GetData(*key.env, key.group, "time", kWhole | _FieldData::kWithTimes);
  const std::vector<int32_t>& stamps = clock.times;
  const int32_t first_time = field.data->startTime;
  // Index of the stamp that belongs to the field's first record. With stamps 10, 20, 30, 40 and a
  // start time of 30 it is 2; a start time of -1 pairs the records from the first stamp on.
  size_t first = 0;
  if (first_time != -1) {
    first =
        static_cast<size_t>(std::lower_bound(stamps.begin(), stamps.end(), first_time) - stamps.begin());
    if (first == stamps.size() || stamps[first] != first_time) return false;
  }
  // Records beyond the last stamp have no time and are dropped: with first at 2, four stamps and
  // five records, two are held.
  const int held = std::min(field.count, static_cast<int>(stamps.size() - first));
  const int32_t start = key.env->GetCalcStartTime(), end = key.env->GetCycleEndTime();
  // Record j of the field has time stamps[first + j]; times increase, so the
  // records inside the window are one run of them.
  int from = 0, to = held;
  while (from < to && start != -1 && stamps[first + static_cast<size_t>(from)] < start) ++from;
  while (to > from && end != -1 && stamps[first + static_cast<size_t>(to - 1)] > end) --to;
  // Continuing with stamps 30 and 40, a window from 35 with an open end leaves from 1 and to 2, so
  // one record is copied, stamped 40. An empty run stops here.
  if (from == to) return false;
  OwnedBlock values(CopyMemBlock(field.data->values, to - from, field.start + from));
  if (!values) return false;
  // out is touched only once the copy exists, which keeps the earlier failures free of side
  // effects.
  out.values = std::move(values);
  out.times.assign(stamps.begin() + static_cast<ptrdiff_t>(first) + from,
                   stamps.begin() + static_cast<ptrdiff_t>(first) + to);
  return true;
}

MemBlock* ReadWindowCopy(const FieldKey& key) {
  WindowRecords records;
  if (!ReadWindowRecords(key, records)) return nullptr;
  // Gives up ownership of the block; the times are discarded with records.
  return records.values.release();
}

MemBlock* ReadFieldCopy(Environment* env, int32_t group, const char* field, int32_t data_type) {
  if (!env || !env->GetDataGroup()) return nullptr;
  // The times bit is masked out and the other bits reach the cache unchanged.
  return CopyRange(env->GetDataGroup()->GetData(*env, group, field, data_type & ~_FieldData::kWithTimes));
}

MemBlock* ReadBarFieldCopy(Environment* env, const char* field, int32_t data_type) {
  return ReadFieldCopy(env, 4001, field, data_type);
}

}  // namespace qor_formula
