// Stores by time where the positional merge would misplace bars: new data
// with times the table lacks inside a field, or lacking times the table has.
#include <algorithm>
#include <utility>

#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/module_log.h"

namespace qor_formula {

namespace Cache {

namespace {

using Times = std::deque<int32_t>;

size_t LowerIndex(const Times& times, int32_t t) {
  return static_cast<size_t>(std::lower_bound(times.begin(), times.end(), t) - times.begin());
}

// Where one element of a rebuilt field comes from: the new buffer, the
// cached one, or neither (an invalid element).
struct Pick {
  enum From : int8_t { kNone, kNew, kCached } from = kNone;
  int32_t index = 0;
};

// A buffer's elements, each with its time: element k of a field whose span
// starts at start belongs to times[LowerIndex(times, start) + k].
struct Timed {
  const _FieldBuffer* buffer = nullptr;
  const Times* times = nullptr;
  int32_t start = -1, end = -1, n = 0;
  size_t first = 0;  // index in *times of element 0

  bool Take(const _FieldBuffer* b, const Times& t) {
    if (!b || !FieldSpan(*b, start, end, n) || start == -1 || end == -1 || start > end) return false;
    buffer = b;
    times = &t;
    first = LowerIndex(t, start);
    return true;
  }
};

// Walks the elements of a timed buffer in time order, answering for each
// asked time (asked in increasing order) the element that has it.
class Cursor {
 public:
  explicit Cursor(const Timed& timed) : timed_(timed), at_(timed.first) {}
  // The element index of time t, -1 when the buffer has none.
  int32_t Find(int32_t t) {
    if (!timed_.buffer || t < timed_.start || t > timed_.end) return -1;
    const Times& times = *timed_.times;
    while (at_ < times.size() && times[at_] < t) ++at_;
    if (at_ == times.size() || times[at_] != t) return -1;
    const size_t k = at_ - timed_.first;
    return k < static_cast<size_t>(timed_.n) ? static_cast<int32_t>(k) : -1;
  }

 private:
  const Timed& timed_;
  size_t at_;
};

const _FieldBuffer* SourceOf(const Pick& pick, const _FieldBuffer* fresh, const _FieldBuffer* kept) {
  return pick.from == Pick::kNew ? fresh : pick.from == Pick::kCached ? kept : nullptr;
}

// A buffer of the given kind over [start, end] with one element per pick.
// Tables taken from the new buffer are deep copies, as the merges make
// them; cached tables are shared.
FieldBufferPtr Build(int32_t kind, int32_t width, int32_t start, int32_t end,
                     const std::vector<Pick>& picks, const _FieldBuffer* fresh,
                     const _FieldBuffer* kept) {
  const int32_t n = static_cast<int32_t>(picks.size());
  auto out = std::make_shared<_FieldBuffer>();
  out->type = kind;
  switch (kind) {
    case _FieldBuffer::FIELD_SINGLE: {
      out->single = std::make_shared<_FieldData>();
      out->single->startTime = start;
      out->single->endTime = end;
      out->single->values = NewMemBlock(n, kInvalidValue);
      if (!out->single->values) return nullptr;
      for (int32_t j = 0; j < n; ++j)
        if (const _FieldBuffer* from = SourceOf(picks[j], fresh, kept))
          out->single->values->data[j] = GetMemValue(from->single->values, picks[j].index);
      return out;
    }
    case _FieldBuffer::FIELD_TABLES: {
      out->tables = std::make_unique<_FieldTables>();
      out->tables->startTime = start;
      out->tables->endTime = end;
      out->tables->tables.assign(static_cast<size_t>(n), nullptr);
      for (int32_t j = 0; j < n; ++j) {
        const _FieldBuffer* from = SourceOf(picks[j], fresh, kept);
        if (!from) continue;
        table_t* table = from->tables->tables[static_cast<size_t>(picks[j].index)];
        if (from == fresh) {
          table = table_clone(table);
        } else {
          table_assign(table);
        }
        out->tables->tables[static_cast<size_t>(j)] = table;
      }
      return out;
    }
    case _FieldBuffer::FIELD_ARRAY: {
      out->array = std::make_unique<_FieldArray>();
      _FieldArray& a = *out->array;
      a.startTime = start;
      a.endTime = end;
      a.width = width;
      a.rows = n;
      a.cells.assign(static_cast<size_t>(n) * static_cast<size_t>(width), kInvalidValue);
      for (int32_t j = 0; j < n; ++j)
        if (const _FieldBuffer* from = SourceOf(picks[j], fresh, kept)) {
          const double* row = from->array->cells.data() +
                              static_cast<size_t>(picks[j].index) * static_cast<size_t>(width);
          std::copy(row, row + width, a.Row(j));
        }
      return out;
    }
    default: return nullptr;
  }
}

int32_t WidthOf(const _FieldBuffer& buffer) {
  return buffer.type == _FieldBuffer::FIELD_ARRAY && buffer.array ? buffer.array->width : 0;
}

}  // namespace

bool LacksAnyOf(const Times& table, Times::const_iterator first, Times::const_iterator past) {
  // The bounds of a table of one time cross: nothing lies inside it.
  if (past <= first) return false;
  auto at = std::lower_bound(table.begin(), table.end(), *first);
  for (; first != past; ++first) {
    while (at != table.end() && *at < *first) ++at;
    if (at == table.end() || *at != *first) return true;
  }
  return false;
}

bool LinesUp(const FieldBufferPtr& incoming, const Times& incoming_times, const FieldBufferPtr& cached,
             const Times& table) {
  Timed fresh;
  // Nothing of the new buffer is placed.
  if (!fresh.Take(incoming.get(), incoming_times)) return true;
  // The table holds a time inside the new span that the new data lacks.
  if (CountTimes(table, fresh.start, fresh.end) != CountTimes(incoming_times, fresh.start, fresh.end))
    return false;
  Timed kept;
  if (!kept.Take(cached.get(), table) || cached->type != incoming->type) return true;
  // Wholly before or after: the two are joined end to end, so the table must
  // hold nothing between them.
  if (fresh.end < kept.start) return CountTimes(table, fresh.end + 1, kept.start - 1) == 0;
  if (fresh.start > kept.end) return CountTimes(table, kept.end + 1, fresh.start - 1) == 0;
  return true;
}

int MergeByTime(const FieldBufferPtr& incoming, const Times& incoming_times, FieldBufferPtr& cached,
                const Times& table) {
  Timed fresh;
  if (!fresh.Take(incoming.get(), incoming_times)) return 0;
  Timed kept;
  if (kept.Take(cached.get(), table) && cached->type != incoming->type) {
    // As the positional merge does, the newer data wins.
    QOR_FORMULA_LOG(kError, "Cache UpdateFieldData: FieldBufferPtr存储数据类型不一致!");
    kept = Timed();
  }
  if (!kept.buffer) kept = Timed();
  if (kept.buffer && WidthOf(*kept.buffer) != WidthOf(*incoming)) return -1;
  const int32_t start = kept.buffer ? std::min(kept.start, fresh.start) : fresh.start;
  const int32_t end = kept.buffer ? std::max(kept.end, fresh.end) : fresh.end;
  std::vector<Pick> picks;
  Cursor from_new(fresh), from_cached(kept);
  for (size_t i = LowerIndex(table, start); i < table.size() && table[i] <= end; ++i) {
    Pick pick;
    if ((pick.index = from_new.Find(table[i])) != -1) {
      pick.from = Pick::kNew;
    } else if ((pick.index = from_cached.Find(table[i])) != -1) {
      pick.from = Pick::kCached;
    }
    picks.push_back(pick);
  }
  FieldBufferPtr merged =
      Build(incoming->type, WidthOf(*incoming), start, end, picks, incoming.get(), kept.buffer);
  if (!merged) return -1;
  cached = std::move(merged);
  return 1;
}

void Realign(FieldBufferPtr& field, const Times& before, const Times& after) {
  Timed kept;
  if (!kept.Take(field.get(), before)) return;
  if (CountTimes(after, kept.start, kept.end) == CountTimes(before, kept.start, kept.end)) return;
  std::vector<Pick> picks;
  Cursor from_cached(kept);
  for (size_t i = LowerIndex(after, kept.start); i < after.size() && after[i] <= kept.end; ++i) {
    Pick pick;
    if ((pick.index = from_cached.Find(after[i])) != -1) pick.from = Pick::kCached;
    picks.push_back(pick);
  }
  FieldBufferPtr rebuilt =
      Build(field->type, WidthOf(*field), kept.start, kept.end, picks, nullptr, field.get());
  if (rebuilt) field = std::move(rebuilt);
}

}  // namespace Cache

}  // namespace qor_formula
