/*
 * Caches time series by group, object, period and field name, joins incoming bars to those already
 * held and turns a wanted span of times into element positions. The fields of one entry share a
 * single ascending timetable and store only their elements with a first and a last time, so
 * positions are found by looking those times up in it. SetData puts the input in order, extends
 * the timetable and only then merges the fields, because the merges count elements by it. GetData
 * goes the other way, from names to a buffer and from times to a start and a count.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/module_log.h"

namespace qor_formula {

_FieldData::~_FieldData() { DeleteMemBlock(values); }

// The vector holds plain pointers, so every pointer still in it is given up here. Code that hands
// a table on to another vector must not leave it in this one as well.
_FieldTables::~_FieldTables() {
  for (table_t* table : tables) table_destory(table);
}

namespace Cache {

namespace {

using Times = std::deque<int32_t>;

// Binary search, so times must ascend. For 10, 20, 30 and t = 20 LowerIndex gives 1 and UpperIndex
// gives 2; the pair bounds a half-open run that includes both wanted ends.
size_t LowerIndex(const Times& times, int32_t t) {
  return static_cast<size_t>(std::lower_bound(times.begin(), times.end(), t) - times.begin());
}
size_t UpperIndex(const Times& times, int32_t t) {
  return static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
}

// Where the merged elements come from: `front` new elements, or kept cached
// ones, in order.
struct Plan {
  int r = 0;
  // Number of cached elements that survive: the last ones when the new data goes in front, the
  // first ones when it goes behind.
  int32_t keep = 0;
  // Read only for r = 3, where new elements overwrite cached ones from this index on.
  int32_t off = 0;
  int32_t start = -1, end = -1;
};

// Fills the plan for r != 2; false when nothing is to be merged (r = 2).
bool MakePlan(const Times& times, int32_t os, int32_t oe, int32_t ns, int32_t ne, int32_t n_old,
              Plan& plan) {
  // The timetable must already contain the new times, and the callers have turned away bounds of
  // -1, which would compare as real times.
  plan.r = DataRangeCompare(os, oe, ns, ne);
  switch (plan.r) {
    case 2: return false;
    case 0:
      plan.keep = n_old;
      plan.start = ns;
      plan.end = oe;
      break;
    case 1:
      // The new data overlaps the front of the field, so only cached bars later than ne stay.
      plan.keep = CountTimes(times, ne + 1, oe);
      plan.start = ns;
      plan.end = oe;
      break;
    case 3:
      plan.keep = n_old;
      // With table 10, 20, 30, 40, 50, a field over 10 to 50 and new data over 30 to 40, the times
      // 10 and 20 lie before the new span and off is 2.
      plan.off = CountTimes(times, os, ns - 1);
      plan.start = os;
      plan.end = oe;
      break;
    case 4:
      // With table 10, 20, 30, 40, 50, a field over 10 to 40 and new data over 30 to 50, two
      // cached bars stay (10, 20) and the three new ones follow, five in all.
      plan.keep = CountTimes(times, os, ns - 1);
      plan.start = os;
      plan.end = ne;
      break;
    default:  // 5
      plan.keep = n_old;
      plan.start = os;
      plan.end = ne;
      break;
  }
  // A field can hold fewer elements than the table has times in its span. Without the cap, n_old -
  // keep would turn negative and the merges would copy from before the first element.
  plan.keep = std::min(plan.keep, n_old);
  return true;
}

// Element index pairs of a merge that builds a new sequence: new elements
// first (cases 0, 1) or kept cached ones first (4, 5).
bool NewFirst(int r) { return r == 0 || r == 1; }

// Returns 0 when there is nothing to merge, 1 when cached was updated, 2 when the caller is to put
// the incoming buffer in its place, and -1 on failure. The table and array merges use the same
// codes.
int MergeSingleField(const _FieldBuffer& incoming, _FieldBuffer& cached, const Times& times) {
  const FieldDataPtr& nd = incoming.single;
  if (!nd || !nd->values) return 0;
  int32_t os, oe, n_old, ns, ne, n_new;
  if (!FieldSpan(cached, os, oe, n_old)) return 2;
  // The result can be ignored: UpdateFieldData has checked that both types are equal, and the
  // values were tested above.
  FieldSpan(incoming, ns, ne, n_new);
  if (os == -1 || oe == -1 || ns == -1 || ne == -1) return 2;
  Plan plan;
  if (!MakePlan(times, os, oe, ns, ne, n_old, plan)) return 2;
  const MemBlock* from_new = nd->values;
  if (plan.r == 3) {
    // Readers copy from the field data after the read lock is released, so
    // it never changes under them: the overwrite goes into a copy.
    {
      auto copy = std::make_shared<_FieldData>();
      copy->startTime = cached.single->startTime;
      copy->endTime = cached.single->endTime;
      copy->values = CopyMemBlock(cached.single->values, MemBlockSize(cached.single->values), 0);
      if (!copy->values) return -1;
      cached.single = std::move(copy);
    }
    MemBlock* to = cached.single->values;
    // Both limits are needed, as the field may end before the table's times do; new elements past
    // its end are dropped rather than written outside the block.
    for (int32_t j = 0; j < n_new && plan.off + j < n_old; ++j)
      SetMemValue(to, plan.off + j, GetMemValue(from_new, j));
    return 1;
  }
  const MemBlock* from_old = cached.single->values;
  // Cached elements inside the new span are not in keep, so the new values win wherever both sides
  // have a time.
  const int32_t total = n_new + plan.keep;
  MemBlock* merged = NewMemBlock(total, kInvalidValue);
  if (!merged) return -1;
  int32_t at = 0;
  // Double series are copied as they lie; other blocks value by value.
  auto put = [&](const MemBlock* from, int32_t first, int32_t n) {
    if (from->type == kBlockDouble && from->count != -1) {
      std::memcpy(merged->data + at, from->data + first, sizeof(double) * static_cast<size_t>(n));
      at += n;
      return;
    }
    for (int32_t j = first; j < first + n; ++j) merged->data[at++] = GetMemValue(from, j);
  };
  if (NewFirst(plan.r)) {
    put(from_new, 0, n_new);
    // The surviving bars are the last keep ones: of 5 cached with keep 2, copying starts at index
    // 3.
    put(from_old, n_old - plan.keep, plan.keep);
  } else {
    put(from_old, 0, plan.keep);
    put(from_new, 0, n_new);
  }
  auto data = std::make_shared<_FieldData>();
  data->startTime = plan.start;
  data->endTime = plan.end;
  data->values = merged;
  // Swaps in a new object instead of changing the old one, so a reader that still holds the former
  // pointer keeps its values and bounds unchanged.
  cached.single = std::move(data);
  return 1;
}

int MergeTableField(const _FieldBuffer& incoming, _FieldBuffer& cached, const Times& times) {
  if (!incoming.tables || incoming.tables->tables.empty()) return 0;
  int32_t os, oe, n_old, ns, ne, n_new;
  if (!FieldSpan(cached, os, oe, n_old)) return 2;
  FieldSpan(incoming, ns, ne, n_new);
  if (os == -1 || oe == -1 || ns == -1 || ne == -1) return 2;
  Plan plan;
  if (!MakePlan(times, os, oe, ns, ne, n_old, plan)) return 2;
  std::vector<table_t*>& old_tables = cached.tables->tables;
  const std::vector<table_t*>& new_tables = incoming.tables->tables;
  if (plan.r == 3) {
    for (int32_t j = 0; j < n_new && plan.off + j < n_old; ++j) {
      table_t*& slot = old_tables[static_cast<size_t>(plan.off + j)];
      table_destory(slot);
      // The clone leaves incoming the owner of its own tables; sharing the bare pointer would have
      // both destructors give up the same table.
      slot = table_clone(new_tables[static_cast<size_t>(j)]);
    }
    return 1;
  }
  std::vector<table_t*> merged;
  merged.reserve(static_cast<size_t>(n_new + plan.keep));
  auto put_new = [&] {
    for (table_t* table : new_tables) merged.push_back(table_clone(table));
  };
  if (NewFirst(plan.r)) {
    put_new();
    // Cached tables that stay are moved over by pointer, not cloned, so the ones left out must be
    // given up here; the assignment to old_tables below frees none of them.
    for (int32_t j = 0; j < n_old - plan.keep; ++j) table_destory(old_tables[static_cast<size_t>(j)]);
    merged.insert(merged.end(), old_tables.end() - plan.keep, old_tables.end());
    // Only this bound moves: with new data in front, the cached end is also the merged end. The
    // other branch changes just endTime for the same reason.
    cached.tables->startTime = ns;
  } else {
    merged.insert(merged.end(), old_tables.begin(), old_tables.begin() + plan.keep);
    for (int32_t j = plan.keep; j < n_old; ++j) table_destory(old_tables[static_cast<size_t>(j)]);
    put_new();
    cached.tables->endTime = ne;
  }
  old_tables = std::move(merged);
  return 1;
}

int MergeArrayField(const _FieldBuffer& incoming, _FieldBuffer& cached, const Times& times) {
  if (!incoming.array || incoming.array->rows <= 0) return 0;
  int32_t os, oe, n_old, ns, ne, n_new;
  if (!FieldSpan(cached, os, oe, n_old)) return 2;
  FieldSpan(incoming, ns, ne, n_new);
  if (os == -1 || oe == -1 || ns == -1 || ne == -1) return 2;
  Plan plan;
  if (!MakePlan(times, os, oe, ns, ne, n_old, plan)) return 2;
  _FieldArray& old_array = *cached.array;
  const _FieldArray& new_array = *incoming.array;
  // Rows of different widths cannot share one cell vector; the cached array is left as it was.
  if (old_array.width != new_array.width) return -1;
  const size_t width = static_cast<size_t>(old_array.width);
  if (plan.r == 3) {
    // Cells lie row after row, so row off begins at cell off * width: off 2 with width 3 is cell
    // 6.
    if (plan.off + n_new <= n_old)
      std::copy(new_array.cells.begin(), new_array.cells.end(),
                old_array.cells.begin() + static_cast<ptrdiff_t>(plan.off * width));
    return 1;
  }
  std::vector<double> merged;
  merged.reserve(static_cast<size_t>(n_new + plan.keep) * width);
  const auto old_begin = old_array.cells.begin();
  if (NewFirst(plan.r)) {
    merged.insert(merged.end(), new_array.cells.begin(), new_array.cells.end());
    merged.insert(merged.end(), old_begin + static_cast<ptrdiff_t>((n_old - plan.keep) * width),
                  old_begin + static_cast<ptrdiff_t>(n_old * width));
  } else {
    merged.insert(merged.end(), old_begin, old_begin + static_cast<ptrdiff_t>(plan.keep * width));
    merged.insert(merged.end(), new_array.cells.begin(), new_array.cells.end());
  }
  // Cells, rows and both times have to change together, since FieldSpan reports rows and times
  // without looking at the cells.
  old_array.cells = std::move(merged);
  old_array.rows = n_new + plan.keep;
  old_array.startTime = plan.start;
  old_array.endTime = plan.end;
  return 1;
}

// Rounds down to the full minute: 125 becomes 120. The marker -1 would become 0, so callers must
// test for it first.
int32_t MinuteOf(int32_t t) { return t - t % 60; }

// The wanted times s and e of a read (-1 standing for the field's bounds ds
// and de); false, with the warning, when they leave the field or cross.
bool WantedSpan(const DataRange& range, int32_t ds, int32_t de, const char* crossed, int32_t& s,
                int32_t& e) {
  // Filling in the bounds before the checks lets a half-open request, with only one time given, go
  // through the same tests as a full one.
  s = range.startTime == -1 ? ds : range.startTime;
  e = range.endTime == -1 ? de : range.endTime;
  if (s < ds || s > de || e > de || e < ds) {
    QOR_FORMULA_LOG(kWarning, "Cache SetDataRange startTime or endTime not in timetable!");
    return false;
  }
  if (s > e) {
    QOR_FORMULA_LOG(kWarning, "%s", crossed);
    return false;
  }
  return true;
}

}  // namespace

// On false the outputs are not written, so they must not be read. On true the times may still be
// -1, meaning that the field has elements but no known span.
bool FieldSpan(const _FieldBuffer& buffer, int32_t& start, int32_t& end, int32_t& n) {
  switch (buffer.type) {
    case _FieldBuffer::FIELD_SINGLE:
      if (!buffer.single || !buffer.single->values) return false;
      start = buffer.single->startTime;
      end = buffer.single->endTime;
      n = MemBlockSize(buffer.single->values);
      return true;
    case _FieldBuffer::FIELD_TABLES:
      if (!buffer.tables || buffer.tables->tables.empty()) return false;
      start = buffer.tables->startTime;
      end = buffer.tables->endTime;
      n = static_cast<int32_t>(buffer.tables->tables.size());
      return true;
    case _FieldBuffer::FIELD_ARRAY:
      if (!buffer.array || buffer.array->rows <= 0) return false;
      start = buffer.array->startTime;
      end = buffer.array->endTime;
      n = buffer.array->rows;
      return true;
    default: return false;
  }
}

// Counts both ends and any repeated times. The test for a > b matters for adjoining spans: for
// times 10, 20, 30 with a = 25 and b = 15 the subtraction would be 1 - 2 rather than zero.
int32_t CountTimes(const Times& times, int32_t a, int32_t b) {
  if (a > b) return 0;
  return static_cast<int32_t>(UpperIndex(times, b) - LowerIndex(times, a));
}

// For a cached span of 100 to 200: new 50 to 80 gives 0, 50 to 150 gives 1, 100 to 200 or wider
// gives 2, 120 to 150 gives 3, 150 to 250 gives 4 and 210 to 250 gives 5. Crossed bounds are
// logged but still classified.
int DataRangeCompare(int32_t os, int32_t oe, int32_t ns, int32_t ne) {
  if (os > oe || ns > ne) QOR_FORMULA_LOG(kError, "Cache DataRangeCompare 数据起止位置不合法!");
  // The order of the tests counts: once the disjoint and covering cases are gone, the later ones
  // can use looser comparisons, and 4 is what remains.
  if (ne < os) return 0;
  if (ns > oe) return 5;
  if (ns <= os && ne >= oe) return 2;
  if (ns < os && ne < oe) return 1;
  if (ns >= os && ne <= oe) return 3;
  return 4;
}

bool UpDateTimetable(const Times& incoming, CacheEntry& entry) {
  Times& t = entry.times;
  if (incoming.empty()) return false;
  // With no fields, no element depends on the old times, so the table can be replaced outright.
  if (entry.fields.empty() || t.empty()) {
    t = incoming;
    return true;
  }
  if (t.front() > incoming.back()) {
    t.insert(t.begin(), incoming.begin(), incoming.end());
    return true;
  }
  if (t.back() < incoming.front()) {
    t.insert(t.end(), incoming.begin(), incoming.end());
    return true;
  }
  // Overlap: every new time goes in at its place, inside the table too, so
  // that no bar is taken for the cached bar beside it.
  const auto first_inside = incoming.begin() + static_cast<ptrdiff_t>(LowerIndex(incoming, t.front()));
  // Splits incoming into times before the table, within its bounds and after it. Both iterators
  // point into incoming, so they outlast the changes to t below.
  const auto past_inside = incoming.begin() + static_cast<ptrdiff_t>(UpperIndex(incoming, t.back()));
  bool changed = false;
  if (LacksAnyOf(t, first_inside, past_inside)) {
    Times merged;
    // Table 10, 30, 50 with incoming 5, 20, 30, 60 becomes 10, 20, 30, 50 here; 5 and 60 are then
    // added at the ends. A time both sides have is not doubled.
    std::set_union(t.begin(), t.end(), first_inside, past_inside, std::back_inserter(merged));
    t = std::move(merged);
    changed = true;
  }
  if (first_inside != incoming.begin()) {
    t.insert(t.begin(), incoming.begin(), first_inside);
    changed = true;
  }
  if (past_inside != incoming.end()) {
    t.insert(t.end(), past_inside, incoming.end());
    changed = true;
  }
  return changed;
}

void ReverseFieldBuffer(_FieldBuffer& buffer) {
  switch (buffer.type) {
    case _FieldBuffer::FIELD_SINGLE:
      if (!buffer.single) return;
      // In a descending series the start is the later time, so the bounds must be swapped along
      // with the elements.
      std::swap(buffer.single->startTime, buffer.single->endTime);
      if (buffer.single->values && buffer.single->values->count > 1)
        std::reverse(buffer.single->values->data,
                     buffer.single->values->data + buffer.single->values->count);
      return;
    case _FieldBuffer::FIELD_TABLES:
      if (!buffer.tables) return;
      std::swap(buffer.tables->startTime, buffer.tables->endTime);
      std::reverse(buffer.tables->tables.begin(), buffer.tables->tables.end());
      return;
    case _FieldBuffer::FIELD_ARRAY: {
      if (!buffer.array) return;
      _FieldArray& a = *buffer.array;
      std::swap(a.startTime, a.endTime);
      // Whole rows trade places, so the order of the cells within a row is kept.
      for (int32_t i = 0, j = a.rows - 1; i < j; ++i, --j)
        std::swap_ranges(a.Row(i), a.Row(i) + a.width, a.Row(j));
      return;
    }
    default: QOR_FORMULA_LOG(kError, "Cache ReverseFieldBuffer fieldbuffer.type error!");
  }
}

bool ProcessInputFieldBufferPtr(FieldBufferPtr& buffer, const Times& times) {
  if (!buffer) return false;
  const size_t n = times.size();
  // The index of the element each run keeps: its last time.
  std::vector<size_t> kept;
  // Times 60, 60, 60, 120 give the indexes 2 and 3. This needs times already cut to the minute but
  // with their repeats still in place.
  for (size_t i = 0; i < n; ++i)
    if (i + 1 == n || times[i + 1] != times[i]) kept.push_back(i);
  switch (buffer->type) {
    case _FieldBuffer::FIELD_SINGLE: {
      const FieldDataPtr& old = buffer->single;
      if (!old || !old->values) return false;
      auto data = std::make_shared<_FieldData>();
      data->startTime = old->startTime == -1 ? -1 : MinuteOf(old->startTime);
      data->endTime = old->endTime == -1 ? -1 : MinuteOf(old->endTime);
      // Starts out invalid, so a kept index beyond the old block's size leaves an invalid value
      // instead of reading past the end.
      data->values = NewMemBlock(static_cast<int>(std::max<size_t>(kept.size(), 1)), kInvalidValue);
      if (!data->values) return false;
      const int size = MemBlockSize(old->values);
      for (size_t r = 0; r < kept.size(); ++r)
        if (static_cast<int>(kept[r]) < size)
          data->values->data[r] = GetMemValue(old->values, static_cast<int>(kept[r]));
      // The shared buffer is replaced, not edited, so other holders of the old pointer still see
      // the uncompacted values.
      auto replaced = std::make_shared<_FieldBuffer>();
      replaced->type = _FieldBuffer::FIELD_SINGLE;
      replaced->single = std::move(data);
      buffer = std::move(replaced);
      return true;
    }
    case _FieldBuffer::FIELD_TABLES: {
      _FieldTables* t = buffer->tables.get();
      if (!t || t->tables.empty()) return false;
      t->startTime = t->startTime == -1 ? -1 : MinuteOf(t->startTime);
      t->endTime = t->endTime == -1 ? -1 : MinuteOf(t->endTime);
      std::vector<table_t*> compact;
      // Tables beyond the last time are never marked, so they are given up together with the
      // repeats.
      std::vector<bool> keep(t->tables.size(), false);
      for (size_t k : kept)
        if (k < keep.size()) keep[k] = true;
      for (size_t i = 0; i < t->tables.size(); ++i) {
        if (keep[i])
          compact.push_back(t->tables[i]);
        else
          table_destory(t->tables[i]);
      }
      t->tables = std::move(compact);
      return true;
    }
    case _FieldBuffer::FIELD_ARRAY: {
      _FieldArray* a = buffer->array.get();
      if (!a || a->rows <= 0) return false;
      a->startTime = a->startTime == -1 ? -1 : MinuteOf(a->startTime);
      a->endTime = a->endTime == -1 ? -1 : MinuteOf(a->endTime);
      int32_t to = 0;
      for (size_t k : kept) {
        // The indexes in kept ascend, so the first one past the rows ends the work. They also
        // never fall below to, so copying downwards cannot overwrite a row still to be read.
        if (static_cast<int32_t>(k) >= a->rows) break;
        if (static_cast<int32_t>(k) != to)
          std::copy(a->Row(static_cast<int32_t>(k)), a->Row(static_cast<int32_t>(k)) + a->width,
                    a->Row(to));
        ++to;
      }
      a->rows = to;
      a->cells.resize(static_cast<size_t>(to) * static_cast<size_t>(a->width));
      return true;
    }
    default:
      QOR_FORMULA_LOG(kError, "Cache ProcessInputFieldBufferPtr fieldbufferptr->type error!");
      return false;
  }
}

// The first and last time decide the direction, and every neighbouring pair must agree with it.
// Repeated times pass only for kPeriodIntraday, where PrepareInput compacts them afterwards.
bool InOrder(const Times& times, DataPeriod period) {
  if (times.size() < 2) return true;
  const bool ascending = times.front() <= times.back();
  const bool equal_allowed = period == kPeriodIntraday;
  for (size_t i = 1; i < times.size(); ++i) {
    const int32_t a = ascending ? times[i - 1] : times[i];
    const int32_t b = ascending ? times[i] : times[i - 1];
    if (a > b || (a == b && !equal_allowed)) return false;
  }
  return true;
}

// Returns true only when bars were compacted. Intraday times 61, 119, 120 are cut to 60, 60, 120
// and end as 60, 120, with the element of 119 kept for the first minute.
bool PrepareInput(ObjectFields& data, DataPeriod period) {
  Times& times = data.times;
  if (times.empty()) return false;
  if (times.front() > times.back()) {
    std::reverse(times.begin(), times.end());
    for (FieldBufferPtr& buffer : data.buffers)
      if (buffer) ReverseFieldBuffer(*buffer);
  }
  if (period != kPeriodIntraday) return false;
  bool cut = false;
  for (size_t i = 0; i < times.size(); ++i) {
    const int32_t minute = MinuteOf(times[i]);
    // Ticks of one minute, cut or sent so, are compacted alike.
    if (minute != times[i] || (i > 0 && minute == times[i - 1])) cut = true;
    times[i] = minute;
  }
  if (!cut) return false;
  for (FieldBufferPtr& buffer : data.buffers)
    if (buffer) ProcessInputFieldBufferPtr(buffer, times);
  // Must come after the buffers are compacted, because they find their runs through the repeated
  // times.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return true;
}

// Needs a non-null cached buffer and a timetable that already includes the new times. Positions
// are trusted here, so SetData calls it only when LinesUp holds.
int UpdateFieldData(const FieldBufferPtr& incoming, const FieldBufferPtr& cached, const Times& times) {
  if (!incoming) return -1;
  if (incoming->type != cached->type) {
    // Kinds cannot be merged element by element; the newer data wins.
    QOR_FORMULA_LOG(kError, "Cache UpdateFieldData: FieldBufferPtr存储数据类型不一致!");
    return 2;
  }
  int r;
  switch (cached->type) {
    case _FieldBuffer::FIELD_SINGLE: return MergeSingleField(*incoming, *cached, times);
    case _FieldBuffer::FIELD_TABLES:
      r = MergeTableField(*incoming, *cached, times);
      if (r == 1) {
        // Only a merge that changed the tables empties subFields; with the other results
        // cached->tables is as it was, and the lock is not needed.
        std::lock_guard<std::mutex> hold(cached->tables->sub_lock);
        cached->tables->subFields.clear();
      }
      return r;
    case _FieldBuffer::FIELD_ARRAY:
      r = MergeArrayField(*incoming, *cached, times);
      if (r == 1) {
        std::lock_guard<std::mutex> hold(cached->array->sub_lock);
        cached->array->subFields.clear();
      }
      return r;
    default:
      QOR_FORMULA_LOG(kError, "Cache UpdateFieldData: 未处理数据类型FieldBuffer::type %d!",
                      static_cast<int>(cached->type));
      return -1;
  }
}

bool SetData(int32_t& pos, FieldCache& cache, int32_t group, DataPeriod period, const std::string& object,
             const std::vector<std::string>& names, ObjectFields& data, int32_t begin) {
  // The merges below need one direction; the quote server sends one.
  if (!InOrder(data.times, period)) {
    QOR_FORMULA_LOG(kWarning, "Cache SetData 时间序列未按时间排列,数据被丢弃!");
    pos = -1;
    return false;
  }
  PrepareInput(data, period);
  const size_t n = std::min(names.size(), data.buffers.size());
  auto& objects = cache.groups[group];
  auto& periods = objects[object];
  auto found = periods.find(period);
  // First data for this period: the buffers are stored as they are with their own times, and pos
  // keeps the value the caller passed.
  if (found == periods.end()) {
    CacheEntry& entry = periods[period];
    for (size_t k = 0; k < n; ++k) entry.fields[names[k]] = data.buffers[k];
    entry.times = data.times;
    return true;
  }
  CacheEntry& entry = found->second;
  // New times inside the table move the cached bars after them: the fields
  // they fall in are rebuilt on the new table first.
  Times before;
  const bool inside =
      !entry.times.empty() && !data.times.empty() &&
      LacksAnyOf(entry.times,
                 std::upper_bound(data.times.cbegin(), data.times.cend(), entry.times.front()),
                 std::lower_bound(data.times.cbegin(), data.times.cend(), entry.times.back()));
  // The copy has to be taken before the timetable changes, since Realign needs the old times to
  // tell which bar each cached element belongs to.
  if (inside) before = entry.times;
  UpDateTimetable(data.times, entry);
  if (inside)
    for (auto& named : entry.fields)
      if (named.second) Realign(named.second, before, entry.times);
  if (data.times.empty()) {
    // pos is the distance in bars from the bar at begin to the first new one. With table 10, 20,
    // 30, 40, 50, begin 20 and first new time 40 it is 3 - 1 = 2.
    pos = 0;
  } else if (begin > data.times.front()) {
    QOR_FORMULA_LOG(kWarning, "Cache SetData 传递的begin可能不合法！");
    pos = 0;
  } else {
    size_t i0 = 0;
    // Takes the last bar at or before begin. The test against the front keeps UpperIndex at 1 or
    // more, so subtracting 1 cannot wrap around; an earlier begin counts from bar 0.
    if (!entry.times.empty() && begin >= entry.times.front()) i0 = UpperIndex(entry.times, begin) - 1;
    pos = static_cast<int32_t>(LowerIndex(entry.times, data.times.front())) - static_cast<int32_t>(i0);
  }
  int changed = 0;
  for (size_t k = 0; k < n; ++k) {
    FieldBufferPtr& slot = entry.fields[names[k]];
    ++changed;
    // Data whose times do not repeat the table's is merged time by time.
    const bool lines_up = LinesUp(data.buffers[k], data.times, slot, entry.times);
    if (!slot && lines_up) {
      slot = data.buffers[k];
      continue;
    }
    const int r = lines_up ? UpdateFieldData(data.buffers[k], slot, entry.times)
                           : MergeByTime(data.buffers[k], data.times, slot, entry.times);
    // The field was counted in advance, and only a result of 0 takes it out again.
    if (r == 0) {
      --changed;
    } else if (r == 2) {
      slot = data.buffers[k];
    } else if (r != 1) {
      QOR_FORMULA_LOG(kError, "Cache UpdateFieldData return value invalide!");
    }
  }
  return changed != 0;
}

// ds, de and n are the field's span and element count as FieldSpan gives them. On success start
// and count are positions within the field, not within the timetable.
bool SetDataRange(DataRange& range, const Times& times, int32_t ds, int32_t de, int32_t n) {
  // Without a known span, times cannot be turned into positions, so the whole field is handed out
  // whatever was asked for.
  if (ds == -1 || de == -1) {
    range.start = 0;
    range.count = n;
    if (range.type != _FieldData::kWithTimes || times.empty()) return true;
    int32_t s, e;
    if (!WantedSpan(range, times.front(), times.back(),
                    "Cache SetDataRange startTime>endTime get timetable error!", s, e))
      return false;
    range.times.assign(times.begin() + static_cast<ptrdiff_t>(LowerIndex(times, s)),
                       times.begin() + static_cast<ptrdiff_t>(UpperIndex(times, e)));
    return true;
  }
  // With checkStart both times must be given and the start may not precede the field; otherwise a
  // time of -1 falls back to the field's own bound below.
  if (range.checkStart && (range.startTime == -1 || range.endTime == -1 || range.startTime < ds)) {
    QOR_FORMULA_LOG(kWarning, "Cache SetDataRange startTime<dataStartTime DataRange传递了无效的start!");
    return false;
  }
  int32_t s, e;
  if (!WantedSpan(range, ds, de, "Cache SetDataRange startTime>endTime DataRange传递的start end 不合法!",
                  s, e))
    return false;
  const size_t i0 = LowerIndex(times, s);
  const size_t i1 = UpperIndex(times, e);
  const size_t d0 = LowerIndex(times, ds);
  // Element 0 of the field sits at d0. With table 10, 20, 30, 40, 50, a field from 20 and a wish
  // for 30 to 40, start is 2 - 1 = 1 and count is 4 - 2 = 2.
  range.start = static_cast<int32_t>(i0) - static_cast<int32_t>(d0);
  range.count = std::min(static_cast<int32_t>(i1 - i0), n);
  if (range.type & _FieldData::kWithTimes)
    range.times.assign(times.begin() + static_cast<ptrdiff_t>(i0),
                       times.begin() + static_cast<ptrdiff_t>(i0 + static_cast<size_t>(range.count)));
  return true;
}

FieldBufferPtr GetData(const FieldCache& cache, int32_t group, DataPeriod period,
                       const std::string& object, const std::string& field, DataRange& range) {
  auto g = cache.groups.find(group);
  if (g == cache.groups.end()) return nullptr;
  auto o = g->second.find(object);
  if (o == g->second.end()) return nullptr;
  auto p = o->second.find(period);
  if (p == o->second.end()) return nullptr;
  auto f = p->second.fields.find(field);
  if (f == p->second.fields.end()) return nullptr;
  // Cleared before the early returns below, so a buffer without elements or of an unhandled type
  // comes back with count 0. Null means that nothing is stored under these names or that the range
  // was refused.
  range.start = range.count = 0;
  const FieldBufferPtr& buffer = f->second;
  if (!buffer) return buffer;
  if (buffer->type < _FieldBuffer::FIELD_SINGLE || buffer->type > _FieldBuffer::FIELD_ARRAY) {
    QOR_FORMULA_LOG(kError, "Cache GetData: 未处理数据类型FieldBuffer::type %d!",
                    static_cast<int>(buffer->type));
    return buffer;
  }
  int32_t start, end, n;
  if (!FieldSpan(*buffer, start, end, n)) return buffer;
  if (!SetDataRange(range, p->second.times, start, end, n)) return nullptr;
  return buffer;
}

}  // namespace Cache

}  // namespace qor_formula
