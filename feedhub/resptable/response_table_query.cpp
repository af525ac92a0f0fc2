// Queries of response tables: the rows another request asks for, cut out of
// the kept table through the index, with its fields and row window.
#include <climits>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/runtime/high_timer.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/resptable/response_table_internal.h"
#include "feedhub/util/grow_buffer_internal.h"
#include "feedhub/util/text_split_internal.h"
#include "feedhub/util/timing_internal.h"

namespace feedhub {

namespace {

// Answers a request from the kept table without changing it. Query checks the state and hands the
// work to DoQuery, which prepares the reused selection_ (window, columns, result schema), finds
// the kept rows through the text index, the number index or the plain row order, cuts them with
// ResolveWindow, and copies them with CreateResult and CopyRow or with CloneAll. PrepareSelection
// must run before the other steps, since they read selection_ instead of taking arguments. A
// result is a new table that passes to the answer, or a number that Query wraps in a one-row
// table.
constexpr int kTypeInt = 3, kTypeString = 7, kTypeTable = 8, kTypeBinary = 13, kTypeTime = 14;

// The step times of a query, only while the debug level is on.
struct StepTimer {
  // With the debug level off the timer stays empty and Step gives an empty text, so the log calls
  // can pass it without a check of their own.
  StepTimer() {
    if (FeedHubLog::GetInstance()->Enabled(kLogDebug)) timer.emplace();
  }
  const char* Step() { return timer ? datamodule_util::ElapsedText(*timer, true) : ""; }
  std::optional<qor_base::CHighTimer> timer;
};

// The pieces of a schema text that make columns, as the table type cuts it:
// after the prefix (the text before the first "="), at every ";" outside
// single quotes, keeping the pieces that hold a ":". The prefix is returned
// apart, empty without one.
std::vector<std::string> ColumnPieces(const std::string& schema, std::string& prefix) {
  size_t equals = schema.find('=');
  prefix = equals == std::string::npos ? std::string() : schema.substr(0, equals);
  size_t from = equals == std::string::npos ? 0 : equals + 1;
  std::vector<std::string> pieces;
  std::string piece;
  bool quoted = false;
  for (size_t i = from; i <= schema.size(); ++i) {
    // The loop runs one step past the end and reads a ";" there, which flushes the last piece even
    // when a quote is still open.
    char c = i < schema.size() ? schema[i] : ';';
    if (c == '\'') quoted = !quoted;
    if (c == ';' && (!quoted || i == schema.size())) {
      if (piece.find(':') != std::string::npos) pieces.push_back(piece);
      piece.clear();
      continue;
    }
    piece += c;
  }
  return pieces;
}

}  // namespace

// On failure the answer's data stays as it was; the old table is destroyed only once DoQuery has
// succeeded. Without a kept table the query succeeds and leaves the answer's data alone.
bool CResponseTable::Query(DSResponse* answer, const ConditionSet* request, const SelectWindow* window) {
  if (!ready_ || !answer) return false;
  std::optional<qor_base::CHighTimer> timer;
  if (FeedHubLog::GetInstance()->Enabled(kLogDebug)) timer.emplace();
  QOR_FEEDHUB_LOG(kLogDebug, "响应原始表查询数据.");
  if (kept_) {
    QueryResult result;
    if (!DoQuery(&result, request, window)) {
      QOR_FEEDHUB_LOG(kLogDebug, "查询数据失败.");
      return false;
    }
    if (answer->data) table_destory(answer->data);
    answer->data = nullptr;
    if (result.kind == QueryResult::kNumber) {
      answer->data = table_create("_num:i", 1, table_name(kept_));
      table_set_int(answer->data, 0, 0, result.number);
    } else if (result.kind == QueryResult::kTable) {
      answer->data = result.table;
    }
  }
  QOR_FEEDHUB_LOG(kLogDebug, "查询成功. 行数:%d %s", answer->data ? table_rows(answer->data) : 0,
                  timer ? datamodule_util::ElapsedText(*timer, false) : "");
  return true;
}

// The text index is used only when the request has a text condition on the key column; otherwise
// the number index serves if there is one, and last the kept rows in their order. Finding nothing
// is a success.
bool CResponseTable::DoQuery(QueryResult* result, const ConditionSet* request,
                             const SelectWindow* window) {
  if (!kept_) return true;
  // The selection is made once and prepared afresh by every query: a cache
  // hit queries the kept table and each of its child tables.
  if (!selection_) selection_.reset(NewSelection());
  // selection_ outlives the query but does not own the request and the window, so both pointers
  // are cleared on every way out, failures included.
  struct Drop {
    SELECT_PARAM_INTERNAL& selection;
    ~Drop() {
      selection.request = nullptr;
      selection.window = nullptr;
    }
  } drop{*selection_};
  if (!PrepareSelection(request, window)) return false;
  // Set before the search, so that the early returns below already mean something: a null table,
  // or the number 0 when only a count was asked.
  result->kind = selection_->rows_wanted ? QueryResult::kTable : QueryResult::kNumber;
  StepTimer step;
  const std::string& key_name =
      key_column_ >= 0 ? full_names_[static_cast<size_t>(key_column_)] : std::string();
  const CondBase* text_condition =
      has_text_index_ && request ? request->FindCondition(key_name, kCondString) : nullptr;
  table_t* out = nullptr;
  int first = 0, count = 0;
  if (text_condition) {
    auto* s = static_cast<const StringCondition*>(text_condition);
    std::vector<int> rows;
    // A key asked again gives its row again, but the keys it stands for only
    // once: each of them may stand for as many rows as the table holds.
    std::unordered_set<int64_t> expanded;
    // Rows come out in the order of the asked keys, not of the kept table, and the window is
    // applied to that list. A key with a row of its own gives that row and is not expanded; keys
    // without any row are skipped.
    for (uint64_t asked : s->value_keys) {
      int64_t key = static_cast<int64_t>(asked);
      if (const int* row = text_index_->Find(key)) {
        rows.push_back(*row);
      } else if (expansion_ && expanded.insert(key).second) {
        if (const std::list<int64_t>* stands = expansion_->Find(key))
          for (int64_t k : *stands)
            if (const int* row = text_index_->Find(k)) rows.push_back(*row);
      }
    }
    QOR_FEEDHUB_LOG(kLogDebug, "根据STRING索引获取数据位置. %s", step.Step());
    ResolveWindow(static_cast<int>(rows.size()), first, count);
    if (count <= 0) return true;
    if (!selection_->rows_wanted) {
      result->number = count;
      return true;
    }
    out = CreateResult(count);
    if (!out) return false;
    QOR_FEEDHUB_LOG(kLogDebug, "建立表结构(%d)：%s", count, step.Step());
    for (int i = 0; i < count; ++i) CopyRow(out, i, rows[static_cast<size_t>(first + i)]);
    QOR_FEEDHUB_LOG(kLogDebug, "复制表数据：%s", step.Step());
  } else if (has_number_index_) {
    // Both ends are included and start as the whole index. An empty index gives hi = -1, which
    // ends the query below with nothing found.
    int lo = 0, hi = number_index_->count() - 1;
    const CondBase* c = request ? request->FindCondition(key_name, kCondNumber) : nullptr;
    if (c) {
      auto* n = static_cast<const NumberCondition*>(c);
      // The keys of a "T" column are 64-bit words with the seconds in the high half, while the
      // condition brings a YYYYMMDDhhmmss number; the two compare only after TimeBound.
      if (n->has_lower)
        lo = number_index_->LowerPos(key_type_ == kTypeTime ? TimeBound(n->lower, true) : n->lower);
      if (n->has_upper)
        hi = number_index_->UpperPos(key_type_ == kTypeTime ? TimeBound(n->upper, false) : n->upper);
      if (lo < 0) return true;
    }
    if (hi < 0 || hi < lo) return true;
    // With lo = 4 and hi = 9 six rows are available; a start of -2 gives first = 4 and count = 2,
    // so reading begins at position 8 and ends at 9.
    ResolveWindow(hi - lo + 1, first, count);
    if (count <= 0) return true;
    if (!selection_->rows_wanted) {
      result->number = count;
      return true;
    }
    // The records of the range are read where they stand.
    const int from = lo + first;
    QOR_FEEDHUB_LOG(kLogDebug, "根据NUMBER索引获取数据位置. %s", step.Step());
    out = CreateResult(count);
    if (!out) return false;
    QOR_FEEDHUB_LOG(kLogDebug, "建立表结构(%d)：%s", count, step.Step());
    for (int i = 0; i < count; ++i) CopyRow(out, i, number_index_->at(from + i).value);
    QOR_FEEDHUB_LOG(kLogDebug, "复制表数据：%s", step.Step());
  } else {
    const int rows = table_rows(kept_);
    ResolveWindow(rows, first, count);
    if (count <= 0) return true;
    if (!selection_->rows_wanted) {
      result->number = count;
      return true;
    }
    // ResolveWindow gives a count equal to all rows only when first is 0, so the whole table can
    // be cloned without looking at first.
    if (count == rows) {
      out = CloneAll();
      if (!out) return false;
      QOR_FEEDHUB_LOG(kLogDebug, "克隆数据表(%d). %s", count, step.Step());
      // A whole clone carries the kept table's key-values already.
      if (selection_->selected.empty()) {
        result->table = out;
        return true;
      }
    } else {
      out = CreateResult(count);
      if (!out) return false;
      QOR_FEEDHUB_LOG(kLogDebug, "建立表结构(%d)：%s", count, step.Step());
      for (int i = 0; i < count; ++i) CopyRow(out, i, first + i);
      QOR_FEEDHUB_LOG(kLogDebug, "复制表数据：%s", step.Step());
    }
  }
  CopyProperties(out);
  result->table = out;
  return true;
}

// For 10 available rows: start 3, count 4 gives first 2, count 4; start -3 with no limit gives
// first 7, count 3; start -20 begins at row 0. Start 15 gives a count of -4, so callers must test
// for count <= 0. The 64-bit sums keep extreme starts from overflowing.
void CResponseTable::ResolveWindow(int available, int& first, int& count) const {
  const SELECT_PARAM_INTERNAL& s = *selection_;
  int64_t f = s.start > 0 ? int64_t{s.start} - 1 : int64_t{s.start} + available;
  if (f < 0) f = 0;
  int64_t c = std::min<int64_t>({s.count, available - f, available});
  first = static_cast<int>(std::min<int64_t>(f, INT_MAX));
  count = static_cast<int>(c);
}

// Called once per table by DoQuery, and selection_ takes ownership. Being virtual, it lets a
// subclass supply a selection with more fields.
CResponseTable::SELECT_PARAM_INTERNAL* CResponseTable::NewSelection() {
  return new SELECT_PARAM_INTERNAL;
}

// Sets every field again, because the selection still holds the values of the previous query. A
// table that is not windowed ignores the window: it gives all its rows, even when only a number
// was asked.
bool CResponseTable::PrepareSelection(const ConditionSet* request, const SelectWindow* window) {
  SELECT_PARAM_INTERNAL& s = *selection_;
  s.request = request;
  s.window = window;
  if (windowed_ && window) {
    // A start of 0 would otherwise count from the end in ResolveWindow and land behind the last
    // row.
    s.start = window->start == 0 ? 1 : window->start;
    s.count = window->count;
    s.rows_wanted = window->rows_wanted != 0;
  } else {
    s.start = 1;
    s.count = INT_MAX;
    s.rows_wanted = true;
  }
  s.plain_width = table_is_pod(kept_) ? table_width(kept_) : 0;
  return SelectColumns(&s, window, request);
}

// Works out which kept columns the result has, its schema text and the cells to copy. False, which
// fails the whole query, when no asked field belongs here or the schema cannot be rebuilt.
bool CResponseTable::SelectColumns(SELECT_PARAM_INTERNAL* s, const SelectWindow* window,
                                   const ConditionSet* request) {
  // Read from the window itself and not from s->rows_wanted, which is true for a table that is not
  // windowed; its limited nested columns must still turn into counts.
  const bool window_rows = !window || window->rows_wanted != 0;
  s->selected.clear();
  s->schema.clear();
  s->copied.clear();
  if (request && request->field().has_fields) {
    // The set drops repeated names and puts the columns in kept order: names found at columns 2, 0
    // and 2 select 0 and 2. A name found only inside a nested table selects the column holding
    // that table, and unknown names are passed over if another one matches.
    std::set<int32_t> found;
    for (std::string_view name : request->field().names) {
      int c = FindColumn(-1, name.data(), static_cast<unsigned>(name.size()));
      if (c < 0) c = FindNestedColumn(name.data(), static_cast<int>(name.size()));
      if (c >= 0) found.insert(c);
    }
    if (found.empty()) {
      // Asking for this table's own column in its parent asks for all of it.
      bool own = false;
      if (parent_)
        for (std::string_view name : request->field().names)
          if (parent_->FindColumn(column_in_parent_, name.data(), static_cast<unsigned>(name.size())) >=
              0)
            own = true;
      if (!own) return false;
    } else {
      s->selected.assign(found.begin(), found.end());
    }
  }
  const int cols = table_cols(kept_);
  // An empty selection would reuse the kept schema, but here some columns change type, so all of
  // them are listed to get a schema of their own.
  if (s->selected.empty() && !window_rows && !limited_nested_.empty())
    for (int c = 0; c < cols; ++c) s->selected.push_back(c);
  if (s->selected.empty()) return true;

  std::string prefix;
  std::vector<std::string> pieces = ColumnPieces(table_schema(kept_), prefix);
  // Pieces are picked by column number below, so a differing number of pieces would pair columns
  // with the wrong text.
  if (static_cast<int>(pieces.size()) != cols) return false;
  datamodule_util::GrowBuffer& b = datamodule_util::ScratchBuffer();
  datamodule_util::ScratchMark mark;
  if (!prefix.empty()) b.Printf(false, "%s=", prefix.c_str());
  for (size_t i = 0; i < s->selected.size(); ++i) {
    int c = s->selected[i];
    if (i) b.Append(1, ";");
    // A limited nested column "a" becomes the integer column "a_num:i" when only numbers of rows
    // are asked.
    if (!window_rows && limited_nested_.count(c)) {
      b.Printf(false, "%s_num:i", table_col_name(kept_, c));
    } else {
      const std::string& piece = pieces[static_cast<size_t>(c)];
      b.Append(static_cast<uint32_t>(piece.size()), piece.data());
    }
  }
  s->schema.assign(b.data() + mark.start(), b.length() - mark.start());
  // The result must have the selected columns' layout.
  table_t* probe = table_create(s->schema.c_str(), 0, "");
  // CopyRow moves fixed-size cells as raw bytes, so type and size must agree column by column; a
  // count column only has to be an integer.
  bool fits = probe && table_cols(probe) == static_cast<int>(s->selected.size());
  for (size_t i = 0; fits && i < s->selected.size(); ++i) {
    int c = s->selected[i], r = static_cast<int>(i);
    bool number = !window_rows && limited_nested_.count(c);
    fits = number ? table_col_type(probe, r) == kTypeInt
                  : table_col_type(probe, r) == table_col_type(kept_, c) &&
                        table_col_size(probe, r) == table_col_size(kept_, c);
  }
  if (probe) table_destory(probe);
  // A peer's table may have rows of nothing but cells of no bytes.
  s->copied.clear();
  for (size_t i = 0; i < s->selected.size(); ++i) {
    const int c = s->selected[i];
    const int type = table_col_type(kept_, c);
    if (type == kTypeString || type == kTypeTable || type == kTypeBinary || table_col_size(kept_, c) > 0)
      s->copied.emplace_back(static_cast<int32_t>(i), c);
  }
  return fits;
}

// The name "price" is looked for as ".price", so it matches ".quote.price" but not ".lastprice".
// The name ".price" matches only a full name equal to it.
int CResponseTable::FindColumn(int only, const char* name, unsigned length) const {
  if (!name || length == 0) return -1;
  const std::string wanted = name[0] == '.' ? std::string(name, length) : "." + std::string(name, length);
  const bool whole = name[0] == '.';
  auto matches = [&](const std::string& full) {
    return whole ? full == wanted
                 : datamodule_util::EndsWith(static_cast<unsigned>(wanted.size()), full, wanted.c_str());
  };
  if (only == -1) return names_.First(wanted, whole);
  if (only < 0 || only >= static_cast<int>(full_names_.size())) return -1;
  return matches(full_names_[static_cast<size_t>(only)]) ? only : -1;
}

int CResponseTable::FindNestedColumn(const char*, int) { return -1; }

table_t* CResponseTable::CreateResult(int rows) {
  const char* schema = selection_->schema.empty() ? table_schema(kept_) : selection_->schema.c_str();
  return table_create(schema, rows, table_name(kept_));
}

// Without selected columns the row is copied whole, as one block of bytes for plain data and
// through CopyCells otherwise. With them only the pairs in copied are visited.
void CResponseTable::CopyRow(table_t* result, int result_row, int kept_row) {
  if (selection_->selected.empty()) {
    void* to = selection_->plain_width > 0 ? table_get_buff(result, result_row, 0) : nullptr;
    if (to) {
      std::memcpy(to, table_get_buff(kept_, kept_row, 0), static_cast<size_t>(selection_->plain_width));
    } else {
      CopyCells(result, result_row, kept_, kept_row);
    }
    return;
  }
  for (const auto& [r, c] : selection_->copied) {
    switch (table_col_type(kept_, c)) {
      case kTypeString:
        if (const char* text = table_get_str(kept_, kept_row, c))
          table_set_str(result, result_row, r, text, 1);
        break;
      // Nested tables are not copied here; the cell is left empty, so that no table gets two
      // owners.
      case kTypeTable: table_set_table_raw(result, result_row, r, nullptr); break;
      case kTypeBinary:
        if (const void* bytes = table_get_binary(kept_, kept_row, c))
          table_set_binary(result, result_row, r, table_get_binary_len(kept_, kept_row, c), bytes, 1);
        break;
      default: {
        void* to = table_get_buff(result, result_row, r);
        const void* from = table_get_buff(kept_, kept_row, c);
        // SelectColumns has checked that this size equals the kept column's, so the read stays
        // inside the kept cell.
        int size = table_col_size(result, r);
        if (to && from && size > 0) std::memcpy(to, from, static_cast<size_t>(size));
      }
    }
  }
}

table_t* CResponseTable::CloneAll() {
  if (selection_->selected.empty()) return table_clone(kept_);
  const int rows = table_rows(kept_);
  table_t* out = CreateResult(rows);
  if (!out) return nullptr;
  for (int r = 0; r < rows; ++r) CopyRow(out, r, r);
  return out;
}

// Result columns are mapped back to kept ones: with 0 and 2 selected, result column 1 takes the
// properties of kept column 2. A property that is not set is not created.
void CResponseTable::CopyProperties(table_t* result) {
  if (!result || !kept_) return;
  int value = 0;
  if (table_getkv_value(kept_, 1, &value)) table_setkv_value(result, 1, value);
  const std::vector<int32_t>& selected = selection_->selected;
  const int cols = table_cols(result);
  for (int i = 0; i < cols; ++i) {
    int source = selected.empty() ? i : selected[static_cast<size_t>(i)];
    for (int key : {1, 2})
      if (table_col_getkv_value(kept_, source, key, &value)) table_col_setkv_value(result, i, key, value);
  }
}

}  // namespace feedhub
