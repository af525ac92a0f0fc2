/*
 * Converts a response table into one buffer per column for each object, plus the object's times.
 * ParseResponseTable decides which table each row reads, refuses oversize arrays before it builds
 * an object, and groups flat rows into runs. It reads times before the other columns, because the
 * number of valid times limits how many rows ConvertColumn takes. Numbers are copied into the
 * buffers, whereas nested tables are stored by pointer. GetArraySubField works later on a finished
 * array buffer, under that buffer's own lock.
 */
#include <algorithm>
#include <cstring>

#include "formula/runtime/mem_block.h"
#include "formula/runtime/module_log.h"
#include "formula/runtime/response_table_internal.h"

namespace qor_formula {

namespace {

constexpr int kTypeShort = 2, kTypeInt = 3, kTypeFloat = 5, kTypeTable = 8, kTypeUint = 11;

// An int or float cell that is not 4 bytes wide holds size / 4 numbers: 20 bytes make an array of
// width 5.
bool IsArray(int type, int size) { return (type == kTypeInt || type == kTypeFloat) && size != 4; }

// ConvertColumn passes only the four numeric types, so the default branch stands for kTypeUint.
double CellValue(table_t* source, int row, int column, int type) {
  switch (type) {
    case kTypeShort: return table_get_short(source, row, column);
    case kTypeInt: return table_get_int(source, row, column);
    case kTypeFloat: return table_get_float(source, row, column);
    default: return table_get_uint(source, row, column);
  }
}

// The text of an "obj" cell, bounded by the cell for fixed-width texts.
std::string CodeOf(table_t* table, int row, int column) {
  if (table_col_type(table, column) == 7) {
    const char* text = table_get_str(table, row, column);
    return text ? text : "";
  }
  const char* cell = static_cast<const char*>(table_get_buff(table, row, column));
  if (!cell) return std::string();
  const int size = table_col_size(table, column);
  // A text that fills its cell has no terminator, so the length stops at the cell size; a size of
  // zero or less gives an empty code.
  return std::string(cell, strnlen(cell, size > 0 ? static_cast<size_t>(size) : 0));
}

// A float time truncated towards zero; false beyond 32 bits (or NaN).
bool FloatTime(float v, int32_t& t) {
  // The range is tested before the cast, which is undefined for values an int32_t cannot hold. NaN
  // fails both comparisons, and the negation turns that into a refusal.
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return false;
  t = static_cast<int32_t>(v);
  return true;
}

// An array column larger than the cap makes the whole answer unusable.
bool ArraysFit(table_t* source) {
  const int rows = table_rows(source);
  const int cols = table_cols(source);
  for (int c = 0; c < cols; ++c) {
    const int size = table_col_size(source, c);
    if (!IsArray(table_col_type(source, c), size)) continue;
    // The product is taken in 64 bits so that it cannot wrap. With the cap at 67,108,864, a
    // million rows of width 67 pass and a million of width 68 do not.
    const int64_t cells = int64_t{rows} * (size / 4);
    if (cells > kMaxArrayCells) {
      const char* name = table_col_name(source, c);
      QOR_FORMULA_LOG(kError, "ParseResponseTable: 数组字段[%s]有%lld个数,超出上限,应答被丢弃",
                      name ? name : "", static_cast<long long>(cells));
      return false;
    }
  }
  return true;
}

}  // namespace

void MakeSingleField(int32_t start, int32_t end, int32_t n, FieldBufferPtr& buffer) {
  buffer = std::make_shared<_FieldBuffer>();
  buffer->type = _FieldBuffer::FIELD_SINGLE;
  buffer->single = std::make_shared<_FieldData>();
  buffer->single->startTime = start;
  buffer->single->endTime = end;
  // values is null when no block could be had; ConvertColumn tests for that before writing.
  buffer->single->values = NewMemBlock(n, kInvalidValue);
}

void MakeTableField(int32_t start, int32_t end, int32_t n, FieldBufferPtr& buffer) {
  buffer = std::make_shared<_FieldBuffer>();
  buffer->type = _FieldBuffer::FIELD_TABLES;
  buffer->tables = std::make_unique<_FieldTables>();
  buffer->tables->startTime = start;
  buffer->tables->endTime = end;
  buffer->tables->tables.assign(static_cast<size_t>(n), nullptr);
}

void MakeArrayField(int32_t start, int32_t end, int32_t width, int32_t n, FieldBufferPtr& buffer) {
  buffer = std::make_shared<_FieldBuffer>();
  buffer->type = _FieldBuffer::FIELD_ARRAY;
  buffer->array = std::make_unique<_FieldArray>();
  buffer->array->startTime = start;
  buffer->array->endTime = end;
  buffer->array->width = width;
  buffer->array->rows = n;
  // Cells start as 0.0, not as the invalid value, so the caller has to write every one, including
  // those of rows without data.
  buffer->array->cells.assign(static_cast<size_t>(n) * static_cast<size_t>(width), 0.0);
}

// Works in two modes. With row >= 0 it reads that one cell and makes no order check; with a
// negative row it reads the whole column and stops at the first bad time. When it returns 0 for a
// wrong type or an empty table, times keeps its old contents.
int ReadTimeColumn(table_t* source, int column, std::deque<int32_t>& times, int row,
                   const std::string& code) {
  const int type = table_col_type(source, column);
  const int rows = table_rows(source);
  if (rows <= 0) return 0;
  if (row >= 0) {
    if (type == kTypeInt) {
      times.assign(1, table_get_int(source, row, column));
      return 1;
    }
    int32_t t;
    if (type == kTypeFloat && FloatTime(table_get_float(source, row, column), t)) {
      times.assign(1, t);
      return 1;
    }
    return 0;
  }
  if (type != kTypeInt && type != kTypeFloat) return 0;
  times.assign(static_cast<size_t>(rows), 0);
  // These seeds judge the first row: an int series may begin at zero or below, while a float
  // series must begin above zero or it ends with no valid time.
  int32_t previous_int = INT32_MIN;
  float previous_float = 1.17549435e-38f;
  for (int j = 0; j < rows; ++j) {
    bool increasing;
    int32_t t = 0;
    if (type == kTypeInt) {
      t = table_get_int(source, j, column);
      increasing = t > previous_int;
      previous_int = t;
    } else {
      const float v = table_get_float(source, j, column);
      // A time beyond 32 bits is as bad as one that does not increase, and so
      // is one that truncates to the time before it.
      increasing =
          v > previous_float && FloatTime(v, t) && (j == 0 || t > times[static_cast<size_t>(j - 1)]);
      previous_float = v;
    }
    // Int times 100, 200, 200, 300 stop at j = 2, since 200 is not greater than 200: times shrinks
    // to two entries, 2 is returned, and the 300 is never looked at.
    if (!increasing) {
      QOR_FORMULA_LOG(kError, "%s,时间序列数据有误:%d个时间中的第%d个", code.c_str(), rows, j + 1);
      times.resize(static_cast<size_t>(j));
      return j;
    }
    times[static_cast<size_t>(j)] = t;
  }
  return rows;
}

// On false the caller's buffer holds nothing new, so it should be passed in empty.
bool ConvertColumn(FieldBufferPtr& buffer, table_t* source, int column, int row, int valid_times,
                   const std::deque<int32_t>& times) {
  const int rows = table_rows(source);
  int n;
  if (row == -1) {
    // Rows after the last valid time are left out, so values and times stay aligned: 240 rows with
    // 2 valid times give a buffer of 2.
    n = valid_times < rows ? valid_times : rows;
    if (n <= 0) return false;
  } else {
    if (row >= rows || valid_times <= 0) return false;
    // The count is cut at the table's end: row 7 of 10 rows with 5 valid times gives 3.
    n = valid_times < rows - row ? valid_times : rows - row;
  }
  int32_t start = -1, end = -1;
  if (!times.empty()) {
    start = times.front();
    // The end is the time of the last row taken, or the last time there is when times is shorter
    // than n. Without times both ends stay -1.
    end =
        times[static_cast<size_t>(n - 1) < times.size() ? static_cast<size_t>(n - 1) : times.size() - 1];
  }
  const int first = row == -1 ? 0 : row;
  const int type = table_col_type(source, column);
  const int size = table_col_size(source, column);
  // Arrays must be sorted out first, because their type codes are also those of the plain int and
  // float columns in the switch below.
  if (IsArray(type, size)) {
    const int32_t width = size / 4;
    MakeArrayField(start, end, width, n, buffer);
    for (int k = 0; k < n; ++k) {
      const unsigned char* cell =
          static_cast<const unsigned char*>(table_get_buff(source, first + k, column));
      double* out = buffer->array->Row(k);
      for (int32_t e = 0; e < width; ++e) {
        if (!cell) {
          out[e] = kInvalidValue;
          continue;
        }
        if (type == kTypeInt) {
          int32_t v;
          // Copied bytewise, as the cell pointer carries no promise of alignment for 4-byte reads.
          std::memcpy(&v, cell + 4 * e, 4);
          out[e] = v;
        } else {
          float v;
          std::memcpy(&v, cell + 4 * e, 4);
          out[e] = v;
        }
      }
    }
    return true;
  }
  switch (type) {
    case kTypeShort:
    case kTypeInt:
    case kTypeFloat:
    case kTypeUint: {
      MakeSingleField(start, end, n, buffer);
      if (!buffer->single->values) {
        buffer.reset();
        return false;
      }
      for (int k = 0; k < n; ++k)
        buffer->single->values->data[k] = CellValue(source, first + k, column, type);
      return true;
    }
    case kTypeTable:
      MakeTableField(start, end, n, buffer);
      for (int k = 0; k < n; ++k) {
        table_t* nested = table_get_table(source, first + k, column);
        // The source table still holds this nested table, so table_assign is called before the
        // buffer stores the pointer as well. Rows without a nested table stay null.
        if (nested) table_assign(nested);
        buffer->tables->tables[static_cast<size_t>(k)] = nested;
      }
      return true;
    default: return false;
  }
}

namespace {

// Rows [first, first + count) of a flat table: one object's bars when they
// are several.
struct Run {
  int first = 0;
  int count = 0;
};

// Each row its own run, or (join) each stretch of rows of one code whose
// times increase one run; a row without a time is a run of its own.
std::vector<Run> RowRuns(table_t* table, int c_time, const std::vector<std::string>& codes, bool join) {
  // Joined rows of codes A, A, A, B at times 1, 2, 2, 5 give the runs {0,2}, {2,1} and {3,1}: the
  // repeated 2 breaks the first run and the new code breaks the second.
  const int n = table_rows(table);
  std::vector<Run> runs;
  std::deque<int32_t> time;
  int32_t last = 0;
  for (int i = 0; i < n; ++i) {
    // time[0] may be read only when timed is true; otherwise the deque is empty or still holds an
    // earlier row's time. A run with count 0 is never extended.
    const bool timed = ReadTimeColumn(table, c_time, time, i, codes[static_cast<size_t>(i)]) == 1;
    if (join && timed && !runs.empty() && runs.back().count > 0 &&
        codes[static_cast<size_t>(runs.back().first)] == codes[static_cast<size_t>(i)] &&
        time[0] > last) {
      ++runs.back().count;
    } else {
      runs.push_back(Run{i, timed ? 1 : 0});
    }
    if (timed) last = time[0];
  }
  return runs;
}

}  // namespace

bool ParseResponseTable(std::vector<std::string>& names, std::vector<ObjectFields>& objects,
                        table_t* table, std::vector<std::string>& codes, bool join_rows) {
  if (!table || table_rows(table) <= 0 || table_cols(table) <= 0) return false;
  const int n = table_rows(table);
  const int d = table_col_index(table, "data");
  // A "data" column of another type does not make the table nested: sources then all point to the
  // outer table, and each row's object reads all of it.
  const bool nested = d != -1 && table_col_type(table, d) == kTypeTable;
  std::vector<table_t*> sources(static_cast<size_t>(n), table);
  if (nested) {
    for (int i = 0; i < n; ++i) {
      sources[static_cast<size_t>(i)] = table_get_table(table, i, d);
      if (!sources[static_cast<size_t>(i)]) return false;
    }
  }
  codes.assign(static_cast<size_t>(n), std::string());
  int o = table_col_index(table, "obj");
  if (o != -1) {
    for (int i = 0; i < n; ++i) {
      // A row without an "obj" cell keeps an empty code and still becomes an object.
      if (!table_get_buff(table, i, o) && table_col_type(table, o) != 7) continue;
      std::string code = CodeOf(table, i, o);
      // "000001.SZ" becomes "000001"; a code without a dot is kept whole.
      const size_t dot = code.rfind('.');
      codes[static_cast<size_t>(i)] = dot == std::string::npos ? code : code.substr(0, dot);
    }
  }
  if (nested) {
    for (table_t* source : sources)
      if (!ArraysFit(source)) return false;
  } else if (!ArraysFit(table)) {
    return false;
  }
  // The position found in the first source is used for all of them, so nested tables must agree on
  // their column order.
  const int c_time = table_col_index(sources[0], "time");
  if (c_time == -1) return false;
  // A flat table's objects are its runs of rows; a nested one's its rows.
  std::vector<Run> runs;
  if (d == -1) {
    runs = RowRuns(table, c_time, codes, join_rows);
  } else {
    for (int i = 0; i < n; ++i) runs.push_back(Run{i, 0});
  }
  const size_t count = runs.size();
  objects.assign(count, ObjectFields());
  std::vector<std::string> run_codes(count);
  std::vector<int> counts(count, 0);
  for (size_t k = 0; k < count; ++k) {
    const Run& run = runs[k];
    run_codes[k] = codes[static_cast<size_t>(run.first)];
    if (d != -1) {
      counts[k] = ReadTimeColumn(sources[static_cast<size_t>(run.first)], c_time, objects[k].times, -1,
                                 run_codes[k]);
      continue;
    }
    counts[k] = run.count;
    std::deque<int32_t> time;
    for (int r = 0; r < run.count; ++r) {
      // Only timed rows are counted in a run, so this read succeeds and time[0] is the row's own
      // time.
      ReadTimeColumn(table, c_time, time, run.first + r, run_codes[k]);
      objects[k].times.push_back(time[0]);
    }
  }
  // From here codes has one entry per object instead of one per row, matching objects index for
  // index.
  codes = std::move(run_codes);
  // o is a position in the outer table. Left set, it would drop whatever column a nested table has
  // at that position.
  if (d != -1) o = -1;
  const int m = table_cols(sources[0]);
  if (m <= 0) return false;
  names.clear();
  for (size_t k = 0; k < count; ++k) {
    table_t* source = sources[static_cast<size_t>(runs[k].first)];
    const int r = d == -1 ? runs[k].first : -1;
    ObjectFields& object = objects[k];
    for (int c = 0; c < m; ++c) {
      // Skipped for names and buffers alike, so that names[i] keeps describing buffers[i].
      if (c == o) continue;
      if (k == 0) {
        const char* name = table_col_name(sources[0], c);
        names.push_back(name ? name : "");
      }
      // The slot is added before the conversion, whose result is not checked: a column that cannot
      // be converted leaves an empty buffer, and later columns keep their positions.
      object.buffers.emplace_back();
      // A nested source with fewer columns than the first leaves the rest empty.
      if (c < table_cols(source))
        ConvertColumn(object.buffers.back(), source, c, r, counts[k], object.times);
    }
  }
  return true;
}

FieldDataPtr GetArraySubField(const FieldBufferPtr& buffer, uint32_t index) {
  if (!buffer || buffer->type != _FieldBuffer::FIELD_ARRAY || !buffer->array) return nullptr;
  _FieldArray& array = *buffer->array;
  if (index >= static_cast<uint32_t>(array.width)) {
    QOR_FORMULA_LOG(kWarning, "多数据类型数据索引越界,实际大小:%d,请求索引:%d.",
                    static_cast<int>(array.width), static_cast<int>(index));
    return nullptr;
  }
  // Held through lookup and extraction, so that two readers of one index share a single copy.
  std::lock_guard<std::mutex> hold(array.sub_lock);
  FieldDataPtr& slot = array.subFields[index];
  if (slot) return slot;
  if (array.rows <= 0) return nullptr;
  auto data = std::make_shared<_FieldData>();
  data->startTime = array.startTime;
  data->endTime = array.endTime;
  data->values = NewMemBlock(array.rows, kInvalidValue);
  // The slot stays empty here, so a later call tries again.
  if (!data->values) return nullptr;
  for (int32_t k = 0; k < array.rows; ++k) data->values->data[k] = array.Row(k)[index];
  slot = data;
  return slot;
}

}  // namespace qor_formula
