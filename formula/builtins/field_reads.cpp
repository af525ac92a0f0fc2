#include "formula/builtins/field_reads_internal.h"

#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

namespace {

MemBlock* CopyRange(const _FieldRange& range) {
  if (!range.data || !range.data->values || range.count < 1) return nullptr;
  return CopyMemBlock(range.data->values, range.count, range.start);
}

}  // namespace

MemBlock* ReadFieldByKey(const FieldKey& key) {
  if (!key.env || !key.env->GetDataGroup()) return nullptr;
  if (key.data_type != 0 && key.data_type != _FieldData::kWithTimes) return nullptr;
  DataGroup* group = key.env->GetDataGroup();
  _FieldRange range;
  switch (key.kind) {
    case ReadKind::kPlain: range = group->GetData(*key.env, key.group, key.field, key.data_type); break;
    case ReadKind::kElement:
      if (key.index < 0) return nullptr;
      range = group->GetSubData(*key.env, key.group, key.field, static_cast<uint32_t>(key.index),
                                key.data_type);
      break;
    case ReadKind::kSubField:
      range = group->GetSubData(*key.env, key.group, key.field, key.subfield, key.data_type);
      break;
    default: return nullptr;
  }
  if (key.data_type == 0) return CopyRange(range);
  if (range.times.empty()) return nullptr;
  const int n = static_cast<int>(range.times.size());
  MemBlock* times = NewMemBlock(n, 0);
  if (!times) return nullptr;
  times->type = kBlockInt64;
  for (int i = 0; i < n; ++i) SetMemValue(times, i, range.times[static_cast<size_t>(i)]);
  return times;
}

MemBlock* ReadFieldCopy(Environment* env, int32_t group, const char* field, int32_t data_type) {
  if (!env || !env->GetDataGroup()) return nullptr;
  return CopyRange(env->GetDataGroup()->GetData(*env, group, field, data_type & ~_FieldData::kWithTimes));
}

MemBlock* ReadSubFieldCopy(Environment* env, int32_t group, const char* field, const char* sub,
                           int32_t data_type) {
  if (!env || !env->GetDataGroup()) return nullptr;
  return CopyRange(
      env->GetDataGroup()->GetSubData(*env, group, field, sub, data_type & ~_FieldData::kWithTimes));
}

MemBlock* ReadBarFieldCopy(Environment* env, const char* field, int32_t data_type) {
  return ReadFieldCopy(env, 4001, field, data_type);
}

}  // namespace qor_formula
