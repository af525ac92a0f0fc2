// Field reads for the built-ins that copy what the cache holds: a plain field,
// a column of nested tables by name, or an element column of value arrays, as
// a copy of the run's range, as the range's times, or as the records stamped
// inside the run's window. Each returns a new block the caller frees with
// FreeMem, or null when the cache holds no data for the environment's current
// object and period. Locks as DataGroup's reads; no lock is held on return.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exprfront/runtime_records.h"
#include "formula/runtime/field_data.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

class Environment;

// A block the built-in owns while it computes.
struct BlockDeleter {
  void operator()(MemBlock* block) const { DeleteMemBlock(block); }
};
using OwnedBlock = std::unique_ptr<MemBlock, BlockDeleter>;

enum class ReadKind : int32_t { kPlain = 0, kElement = 1, kSubField = 2 };

// One read: data type 0 answers the values, 4 the times (int64 slots); any
// other data type or read kind gives null.
struct FieldKey {
  Environment* env;
  std::string field;
  std::string subfield;
  int32_t group;
  int32_t index;
  int32_t data_type;
  ReadKind kind;
};

MemBlock* ReadFieldByKey(const FieldKey& key);

// The records of a field stamped inside the run's window (calculation start
// to cycle end, a bound of -1 left open), in time order.
struct WindowRecords {
  OwnedBlock values;           // one slot per record, the field's block type
  std::vector<int32_t> times;  // the record times, one per slot
};
// The key's field read whole and cut to the window here: the cache refuses a
// window that opens before the field's first record or closes after its last,
// and sparse or later-starting data (events, level-2 minutes of the last day,
// ticks of the last day under bars of several days) does that in normal use.
// The times come from the group's "time" field, which every answer carries,
// matched at the field's first time. The key's data type must be 0. False
// when nothing is cached, the times cannot be matched or no record lies
// inside the window; out is then left as it was.
bool ReadWindowRecords(const FieldKey& key, WindowRecords& out);
// The values of ReadWindowRecords as a new block the caller frees, or null.
MemBlock* ReadWindowCopy(const FieldKey& key);

// A copy of a plain field's values with the data-type bits of the read (the
// times are not asked for).
MemBlock* ReadFieldCopy(Environment* env, int32_t group, const char* field, int32_t data_type);
// ReadFieldCopy on the bars of group 4001.
MemBlock* ReadBarFieldCopy(Environment* env, const char* field, int32_t data_type);

}  // namespace qor_formula
