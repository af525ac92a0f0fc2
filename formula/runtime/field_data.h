// The records of cached market data: the field buffers the cache keeps per
// data group, object and period, the field data a read shares, and the range
// a read answers with.
//
// Ownership: buffers and field data are held by shared pointer; the cache,
// the conversion and readers share them, so a reader keeps what it got after
// the cache has replaced it. A _FieldData owns its values block; a
// _FieldTables owns one reference to each of its tables.
//
// Threads: the cache changes buffers only under the write side of the data
// center's cache lock. The sub-field maps are filled by readers under the
// read side, so each payload guards its map with sub_lock. A reader's bar
// times go into its own _FieldRange, never into the shared field data.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "exprfront/runtime_records.h"
#include "qor_formula_export.h"

namespace qor_formula {

// One number per time: values has one slot per time from startTime to
// endTime.
struct QOR_FORMULA_API _FieldData {
  // The data-type argument of field reads, a set of these bits; 0 is the
  // run's window.
  enum DataType : int32_t { kNoStart = 1, kNoEnd = 2, kWithTimes = 4 };

  _FieldData() = default;
  ~_FieldData();
  _FieldData(const _FieldData&) = delete;
  _FieldData& operator=(const _FieldData&) = delete;

  int32_t startTime = -1;
  int32_t endTime = -1;
  MemBlock* values = nullptr;  // owned, a type 0 block
};

using FieldDataPtr = std::shared_ptr<_FieldData>;

// One nested table per time.
struct QOR_FORMULA_API _FieldTables {
  _FieldTables() = default;
  ~_FieldTables();
  _FieldTables(const _FieldTables&) = delete;
  _FieldTables& operator=(const _FieldTables&) = delete;

  int32_t startTime = -1;
  int32_t endTime = -1;
  std::vector<table_t*> tables;  // one reference each
  std::mutex sub_lock;           // guards subFields
  std::map<std::string, FieldDataPtr> subFields;
};

// A fixed number of numbers per time, all rows in one block.
struct QOR_FORMULA_API _FieldArray {
  int32_t startTime = -1;
  int32_t endTime = -1;
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<double> cells;  // rows * width numbers
  std::mutex sub_lock;        // guards subFields
  std::map<uint32_t, FieldDataPtr> subFields;

  double* Row(int32_t k) { return cells.data() + static_cast<size_t>(k) * static_cast<size_t>(width); }
};

struct QOR_FORMULA_API _FieldBuffer {
  enum Type : int32_t { FIELD_SINGLE = 0, FIELD_TABLES = 1, FIELD_ARRAY = 2 };

  int32_t type = FIELD_SINGLE;
  // The payload of the type; the others stay empty.
  FieldDataPtr single;
  std::unique_ptr<_FieldTables> tables;
  std::unique_ptr<_FieldArray> array;
};

using FieldBufferPtr = std::shared_ptr<_FieldBuffer>;

// What a field read answers: positions start .. start + count - 1 of the
// field's values, and the field itself (empty when nothing was found; start
// and count then mean nothing). times holds the selected bar times when the
// read asked for them.
struct QOR_FORMULA_API _FieldRange {
  int32_t start = 0;
  int32_t count = 0;
  FieldDataPtr data;
  std::vector<int32_t> times;
};

// One object's converted data: one buffer per field name (an empty pointer
// for a column that is not converted) and the object's times.
struct QOR_FORMULA_API ObjectFields {
  std::vector<FieldBufferPtr> buffers;
  std::deque<int32_t> times;
};

}  // namespace qor_formula
