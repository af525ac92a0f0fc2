// Set-up, insertion, merging and indexing of response tables.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime/high_timer.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/resptable/response_table_internal.h"
#include "feedhub/util/conversions_internal.h"
#include "feedhub/util/text_key_internal.h"
#include "feedhub/util/text_split_internal.h"
#include "feedhub/util/timing_internal.h"

namespace feedhub {

namespace {

// Column type codes (the letters " chiqfdstCHIQbTpv").
constexpr int kTypeChar = 1, kTypeInt = 3, kTypeInt64 = 4, kTypeString = 7, kTypeTable = 8,
              kTypeTime = 14;

// A text property read whole, then cut to at most `limit` characters; empty
// when it is absent.
std::string TableText(table_t* table, const char* key, size_t limit) {
  int length = table_kv_string_len(table, key);
  if (length <= 0) return std::string();
  // The buffer is sized by the reported length, then cut at the first zero byte. The string's own
  // terminator stops strlen even if the value fills the whole buffer. The limit counts bytes.
  std::string text(static_cast<size_t>(length), '\0');
  if (!table_getkv_string(table, key, &text[0], length)) return std::string();
  text.resize(std::min(std::strlen(text.c_str()), limit));
  return text;
}

// Works as TableText does, but on a property of one column.
std::string ColumnText(table_t* table, int column, const char* key, size_t limit) {
  int length = table_col_kv_string_len(table, column, key);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  if (!table_col_getkv_string(table, column, key, &text[0], length)) return std::string();
  text.resize(std::min(std::strlen(text.c_str()), limit));
  return text;
}

bool HasColumnText(table_t* table, int column, const char* key) {
  return table_col_kv_string_len(table, column, key) > 0;
}

int64_t KeyOf(std::string_view text) {
  return static_cast<int64_t>(datamodule_util::TextKey(text.data(), static_cast<unsigned>(text.size())));
}

// A stopwatch only while the debug level is on.
struct DebugTimer {
  // With the debug level off no timer is started and Text gives an empty string, so the log calls
  // need no check of their own.
  DebugTimer() {
    if (FeedHubLog::GetInstance()->Enabled(kLogDebug)) timer.emplace();
  }
  const char* Text() { return timer ? datamodule_util::ElapsedText(*timer, false) : ""; }
  std::optional<qor_base::CHighTimer> timer;
};

}  // namespace

// Rows without a usable text all get key 0, as do cells of other column types, so such rows count
// as having the same key.
int64_t TextKeyOfCell(table_t* table, int row, int column) {
  int type = table_col_type(table, column);
  if (type == kTypeString) {
    const char* text = table_get_str(table, row, column);
    return text ? KeyOf(text) : 0;
  }
  if (type == kTypeChar) {
    const char* cell = static_cast<const char*>(table_get_buff(table, row, column));
    if (!cell) return 0;
    size_t size = static_cast<size_t>(table_col_size(table, column));
    // A fixed-width cell that is full has no terminator: in a 4-byte column "ABCD" has length 4,
    // while "AB" followed by zeros has length 2.
    const void* zero = std::memchr(cell, 0, size);
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - cell) : size;
    return length ? KeyOf(std::string_view(cell, length)) : 0;
  }
  return 0;
}

// Types that cannot be a number key give 0. Setup picks only the three types handled here for a
// number index.
int64_t NumberKeyOfCell(table_t* table, int row, int column) {
  switch (table_col_type(table, column)) {
    case kTypeInt: return table_get_int(table, row, column);
    case kTypeInt64:
    case kTypeTime: return table_get_int64(table, row, column);
    default: return 0;
  }
}

int64_t TimeBound(int64_t number, bool lower) {
  // NumberToTime reads the number as local time and gives UTC seconds, the
  // seconds a "T" cell holds.
  uint32_t seconds = static_cast<uint32_t>(datamodule_util::NumberToTime(number));
  // The seconds fill the high half, and the low half is the least or greatest value used within
  // that second. For second 100 the bounds are 429496729600 and 431644213247, so a range with both
  // ends in the same second still spans it.
  return static_cast<int64_t>((uint64_t{seconds} << 32) | (lower ? 0u : 0x7FFFFFFFu));
}

CResponseTable::~CResponseTable() {
  if (kept_) table_destory(kept_);
}

// The limited names are stored only at the top of the parent chain, so nested tables at any depth
// reach them through here.
const CResponseTable* CResponseTable::Root() const {
  const CResponseTable* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void CResponseTable::SetParent(CResponseTable* parent, int column_in_parent) {
  parent_ = parent;
  column_in_parent_ = column_in_parent;
}

// Compares by ending, so a listed name need not spell out the full path of the column.
bool CResponseTable::LimitedMatch(const std::string& full_name) const {
  for (const std::string& name : Root()->limited_names_)
    if (datamodule_util::EndsWith(static_cast<unsigned>(name.size()), full_name, name.c_str()))
      return true;
  return false;
}

// Only reads the table's structure and takes no rows. Insert and Update refuse to work until this
// has succeeded once.
bool CResponseTable::Init(const ResponsePtr& response) {
  if (!response || !response->data) return false;
  if (Setup(response->data)) ready_ = true;
  return ready_;
}

// Works out everything that depends on the columns alone: full names, limits and the key column. A
// child must have its parent set, and the parent must have been set up, since both the name prefix
// and the window flag come from there.
bool CResponseTable::Setup(table_t* table) {
  if (!table) return false;
  const int cols = table_cols(table);
  const std::string parent_name =
      parent_ && column_in_parent_ >= 0 &&
              column_in_parent_ < static_cast<int>(parent_->full_names_.size())
          ? parent_->full_names_[static_cast<size_t>(column_in_parent_)]
          : std::string();
  full_names_.clear();
  // A column "b" in a table nested under the parent's ".A" becomes ".A.b"; in a root table it is
  // ".b".
  for (int c = 0; c < cols; ++c) full_names_.push_back(parent_name + "." + table_col_name(table, c));
  names_.Build(full_names_);

  limited_nested_.clear();
  if (parent_) {
    // A child takes its flag from the parent's decision on the column it sits in, instead of
    // reading a "limited" property of its own.
    windowed_ = parent_->limited_nested_.count(column_in_parent_) != 0;
  } else {
    limited_names_.clear();
    std::string limited = TableText(table, "limited", 127);
    std::vector<std::string_view> pieces;
    datamodule_util::SplitByChar(static_cast<unsigned>(limited.size()), limited.c_str(), pieces, ',');
    // The pieces are views into the local text, so they are copied into limited_names_ before it
    // goes away.
    for (std::string_view piece : pieces)
      if (!piece.empty()) limited_names_.emplace(piece);
    windowed_ = LimitedMatch(".");
  }
  // Runs after the names are known in both cases: a root has just read them, and a child finds
  // those of its root.
  if (!Root()->limited_names_.empty()) {
    for (int c = 0; c < cols; ++c)
      if (table_col_type(table, c) == kTypeTable && LimitedMatch(full_names_[static_cast<size_t>(c)]))
        limited_nested_.insert(c);
  }

  // The first marked column of a type that can be a key.
  key_column_ = -1;
  // Setup may run again with other columns, so the earlier index is dropped. The loop stops at the
  // first usable key, hence at most one of the two flags is ever set.
  has_text_index_ = has_number_index_ = false;
  text_index_.reset();
  number_index_.reset();
  for (int c = 0; c < cols; ++c) {
    int marks = 0;
    // Bit 0 of the column's property 1 is the mark; the other bits are ignored here.
    if (!table_col_getkv_value(table, c, 1, &marks) || !(marks & 1)) continue;
    int type = table_col_type(table, c);
    if (type == kTypeChar || type == kTypeString) {
      has_text_index_ = true;
      text_index_.reset(new TextKeyIndex);
    } else if (type == kTypeInt || type == kTypeInt64 || type == kTypeTime) {
      has_number_index_ = true;
      number_index_.reset(new NumberKeyIndex);
    } else {
      // A marked column of an unsuitable type does not end the search; a later marked column can
      // still become the key.
      continue;
    }
    key_column_ = c;
    key_type_ = type;
    break;
  }
  return true;
}

// Reads the key column's "cache_expand" text. For a text key, "a=b,c;d=e" maps the key of "a" to
// the keys of "b" and "c", and that of "d" to the key of "e". For a number key the text is only
// handed to the registry. A table without the property leaves an earlier expansion as it is.
void CResponseTable::ReadExpansion(table_t* table) {
  if (key_column_ < 0 || !table) return;
  if (!HasColumnText(table, key_column_, "cache_expand")) return;
  std::string text = ColumnText(table, key_column_, "cache_expand", 64000);
  const std::string& full_name = full_names_[static_cast<size_t>(key_column_)];
  if (has_text_index_) {
    expansion_.reset(new ExpansionIndex);
    std::vector<std::string_view> entries;
    datamodule_util::SplitByChar(static_cast<unsigned>(text.size()), text.c_str(), entries, ';');
    for (std::string_view entry : entries) {
      size_t equals = entry.find('=');
      if (equals == std::string_view::npos) continue;
      std::string_view values = entry.substr(equals + 1);
      std::vector<std::string_view> pieces;
      // The view is not terminated at its own end, so the size passed here is what keeps the split
      // from running into the next entry.
      datamodule_util::SplitByChar(static_cast<unsigned>(values.size()), values.data(), pieces, ',');
      std::vector<int64_t> keys;
      for (std::string_view piece : pieces)
        if (!piece.empty()) keys.push_back(KeyOf(piece));
      // An entry that names no values, such as "a=", adds nothing to the index.
      if (keys.empty()) continue;
      std::list<int64_t>& list = expansion_->Enter(KeyOf(entry.substr(0, equals)));
      // Values are added at the end of the list, so entries that repeat a name add to each other.
      list.insert(list.end(), keys.begin(), keys.end());
    }
    if (registry_) registry_->text_keyed[full_name] = text;
  } else if (has_number_index_) {
    if (registry_) registry_->number_keyed[full_name] = text;
  }
}

bool CResponseTable::Insert(ExpansionRegistry* registry, const ResponsePtr& response) {
  if (!response || !response->data || !ready_) return false;
  // The address of the response's own pointer is passed, which allows its table to be taken
  // instead of copied. The caller must not count on response->data afterwards.
  return InsertTable(&response->data, registry);
}

bool CResponseTable::InsertTable(table_t** table, ExpansionRegistry* registry) {
  // The registry is borrowed for this call only. It is kept in a member because children made deep
  // inside Adopt need it, and it is cleared below so that no pointer to it outlives the call.
  registry_ = registry;
  DebugTimer timer;
  QOR_FEEDHUB_LOG(kLogDebug, "响应原始表插入数据.");
  bool ok = DoInsert(table);
  if (ok) {
    QOR_FEEDHUB_LOG(kLogDebug, "插入完成. %s", timer.Text());
  } else {
    QOR_FEEDHUB_LOG(kLogDebug, "插入数据失败.");
  }
  registry_ = nullptr;
  return ok;
}

bool CResponseTable::DoInsert(table_t** table) {
  if (!table || !*table) return false;
  QOR_FEEDHUB_LOG(kLogDebug, "数据数目:%d", table_rows(*table));
  // The expansion must be read before Adopt, which may take the table and leave *table null.
  ReadExpansion(*table);
  Adopt(table);
  ResetIndex();
  IndexRows(0);
  return true;
}

bool CResponseTable::Update(const ResponsePtr& response) {
  if (!response || !response->data || !ready_) return false;
  return UpdateTable(&response->data);
}

// Unlike an insert, an update neither sets a registry nor reads the expansion text again.
bool CResponseTable::UpdateTable(table_t** table) {
  DebugTimer timer;
  QOR_FEEDHUB_LOG(kLogDebug, "响应原始表更新数据.");
  if (DoUpdate(table)) {
    QOR_FEEDHUB_LOG(kLogDebug, "更新完成. %s", timer.Text());
    return true;
  }
  QOR_FEEDHUB_LOG(kLogDebug, "更新数据失败.");
  return false;
}

bool CResponseTable::DoUpdate(table_t** table) {
  if (!table || !*table) return false;
  table_t* fresh = *table;
  // The schemas must be equal as text, because rows are copied and keys are read by column number.
  // A refused table stays with the caller.
  if (kept_ && std::strcmp(table_schema(kept_), table_schema(fresh)) != 0) {
    QOR_FEEDHUB_LOG(kLogWarning, "新表的schema和原来的不一致，无法更新.");
    return false;
  }
  const int n = table_rows(fresh);
  QOR_FEEDHUB_LOG(kLogDebug, "数据数目:%d", n);
  // An empty update succeeds and leaves the kept rows alone; it also guarantees the merge below at
  // least one row.
  if (n == 0) return true;
  // With nothing kept there is nothing to merge, so the new table is taken whole and indexed from
  // the start.
  if (!kept_ || table_rows(kept_) == 0) {
    Adopt(table);
    ResetIndex();
    IndexRows(0);
    return true;
  }
  QOR_FEEDHUB_LOG(kLogDebug, "更新前数量：%d", table_rows(kept_));
  if (has_text_index_) {
    // A row whose key is kept replaces that row in place; the others are
    // appended in their order.
    for (int i = 0; i < n; ++i) {
      int64_t key = TextKeyOfCell(fresh, i, key_column_);
      if (int* row = text_index_->Find(key)) {
        OverwriteRow(*row, fresh, i);
      } else {
        int appended = AppendRows(fresh, i, 1);
        // The key is entered at once so that a repeat within the same update finds it. With A and
        // B kept, new rows B, C, C overwrite row 1, append row 2, then overwrite row 2.
        text_index_->Enter(key) = appended;
      }
    }
  } else if (has_number_index_) {
    MergeNumberKeyed(table);
  } else {
    // Without a key no row can be recognised again, so repeated rows pile up.
    AppendAll(fresh);
  }
  QOR_FEEDHUB_LOG(kLogDebug, "更新后数量：%d", table_rows(kept_));
  return true;
}

// The new rows take the place of the kept rows whose keys lie within their
// key range, in key order; the kept rows stay in key order.
bool CResponseTable::MergeNumberKeyed(table_t** table) {
  table_t* fresh = *table;
  const int n = table_rows(fresh);
  const int m = table_rows(kept_);
  std::vector<int64_t> keys(static_cast<size_t>(n));
  // Rows are read through order from here on, and neither keys nor the new table is rearranged.
  // The stable sort leaves rows with equal keys in the order they came.
  for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = NumberKeyOfCell(fresh, i, key_column_);
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  if (!std::is_sorted(keys.begin(), keys.end()))
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
  // Needs at least one new row, which DoUpdate has made sure of.
  const int64_t k0 = keys[static_cast<size_t>(order.front())];
  const int64_t k1 = keys[static_cast<size_t>(order.back())];
  // lo is the first kept position at or above k0 and hi the last at or below k1. With 10, 20, 30,
  // 40 kept and 20, 25, 30 new, lo is 1 and hi is 2.
  const int lo = number_index_->LowerPos(k0);
  const int hi = number_index_->UpperPos(k1);
  // With 10 and 40 kept, new keys 20 and 25 give lo 1 and hi 0, so they go in at row 1. If all
  // kept keys are smaller, lo is negative and the rows are appended.
  if (lo < 0 || hi < 0 || hi < lo) {
    // No kept key lies within the new range: the new rows go where it is.
    const int at = lo < 0 ? m : lo;
    if (at == m) {
      for (int i : order) AppendRows(fresh, i, 1);
    } else {
      InsertRows(at, fresh, order);
    }
    // Rows from the insertion point on have moved, so their index records are rebuilt; those
    // before it still hold.
    IndexRows(at);
  } else if (lo == 0 && hi == m - 1) {
    // The new rows span everything kept.
    Adopt(table);
    // The new table may have become kept_ by now, so fresh must not be used after this point.
    ResetIndex();
    IndexRows(0);
  } else {
    const int overlapped = hi - lo + 1;
    const int shared = std::min(n, overlapped);
    // Rows are reused in place as far as both sides reach. In the example above, rows 1 and 2
    // become 20 and 25, then 30 is inserted at row 3, giving 10, 20, 25, 30, 40.
    for (int j = 0; j < shared; ++j) OverwriteRow(lo + j, fresh, order[static_cast<size_t>(j)]);
    // Fewer new rows than overlapped ones means the rest is stale: 20 and 30 replacing 20, 25, 30
    // leaves one row to delete.
    if (n < overlapped) DeleteRows(lo + n, overlapped - n);
    if (n > overlapped)
      InsertRows(lo + overlapped, fresh, std::vector<int>(order.begin() + overlapped, order.end()));
    IndexRows(lo);
  }
  return true;
}

// Empties the index but keeps the object Setup created, which IndexRows uses without a null check.
void CResponseTable::ResetIndex() {
  if (text_index_) text_index_->Clear();
  if (number_index_) number_index_->Clear();
}

// Rebuilds the index for rows from start to the end; start must be no later than the first row
// that changed or moved, as earlier entries are left as they are.
void CResponseTable::IndexRows(int start) {
  if (!kept_ || start < 0) return;
  const int rows = table_rows(kept_);
  if (has_text_index_) {
    for (int r = start; r < rows; ++r) text_index_->Enter(TextKeyOfCell(kept_, r, key_column_)) = r;
  } else if (has_number_index_) {
    // The erase works by position in the index, which relies on record i belonging to row i, so
    // the kept rows must be in key order. Old records go first, or moved rows would be listed
    // twice.
    if (number_index_->count() > start) number_index_->EraseRange(start, number_index_->count() - start);
    std::vector<NumberKeyIndex::Record> batch;
    batch.reserve(static_cast<size_t>(std::max(rows - start, 0)));
    for (int r = start; r < rows; ++r) batch.push_back({NumberKeyOfCell(kept_, r, key_column_), r});
    number_index_->AddBatch(batch.data(), static_cast<int32_t>(batch.size()));
  }
}

int CResponseTable::Size() { return kept_ ? table_size(kept_) : 0; }

}  // namespace feedhub
