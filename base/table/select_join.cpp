// table_select, table_join and table_update: new or changed rows copied by column name.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/table/alloc_internal.h"
#include "base/table/guard_internal.h"
#include "base/table/query_util_internal.h"
#include "base/table/schema_pool_internal.h"
#include "base/table/schema_writer_internal.h"

using namespace qor_base;

namespace {

// Makes a table from a schema text built through the allocator hook; null
// unless the text has exactly the columns wanted, of a size a query may make.
TablePtr CreateFromBuilt(const SchemaWriter& writer, const std::vector<WantedColumn>& want,
                         int32_t key_col, int32_t key_order, int rows) {
  // A name without a form that parses back is refused here, before any text is copied or any
  // schema reaches the pool.
  if (!writer.ok()) return nullptr;
  const std::string& schema = writer.text();
  TableBlock<char> text(TableStrCopy(schema.data(), schema.size()));
  SchemaRef parsed = TableSchemaPool::Get(std::string_view(text.get(), schema.size()));
  // The parsed schema is compared with the wanted names, types and sizes before a table exists.
  // Without this, a text that parsed differently than intended would give a table whose cells
  // don't line up with the rows copied into it.
  if (!HasColumns(*parsed, want, key_col, key_order) || !QueryMayMake(*parsed, rows)) return nullptr;
  return TablePtr(TableData::Create(std::move(parsed), rows, ""));
}

// Key value to the last row holding it.
std::unordered_map<std::string_view, int> IndexKeys(const TableData& t, int key) {
  // The map holds views rather than copies, so the bytes KeyOf points at must outlive it.
  std::unordered_map<std::string_view, int> index;
  index.reserve(static_cast<size_t>(t.rows()));
  // Assignment replaces an earlier entry: keys A, B, A in rows 0, 1, 2 leave A at 2 and B at 1.
  for (int r = 0; r < t.rows(); ++r) index[KeyOf(t, r, key)] = r;
  return index;
}

table_t* Select(table_t* table, const char* cols, int first, int count) {
  TableData* src = TableData::Of(table);
  SchemaWriter writer;
  std::vector<WantedColumn> want;
  if (!cols || *cols) {
    std::vector<std::string_view> names = SplitList(cols ? cols : "", ',');
    for (size_t i = 0; i < names.size(); ++i) {
      int c = src->schema().IndexOf(names[i]);
      // Unknown names are dropped without failing the query, and the result's columns follow the
      // order of the list, not of the source.
      if (c < 0) continue;
      const TableColumn& col = src->column(c);
      writer.AddPiece(col);
      want.push_back({col.name, col.type, col.size});
      if (i + 1 < names.size()) writer.Separate();
    }
  }
  first = std::max(first, 0);
  // With 10 source rows, first 8 and count 5 give 2 rows, and first 12 gives 0. Testing first
  // before the clamp matters: std::clamp is undefined when its upper bound is below its lower one.
  // A negative first has already become 0 and doesn't shorten count.
  int rows = first < src->rows() ? std::clamp(count, 0, src->rows() - first) : 0;
  TablePtr result = CreateFromBuilt(writer, want, -1, 0, rows);
  if (!result) return nullptr;
  TableData* dst = result->body;
  std::vector<int> match = MatchColumns(*dst, *src);
  for (int i = 0; i < rows; ++i) CopyRowMatched(dst, i, *src, first + i, match);
  TableData::MergeProps(dst, src);
  return result.release();
}

// Keeps every left row once and in order. A right row only fills cells of the left row its key
// finds; right rows without a match are dropped.
table_t* Join(table_t* left, table_t* right, const char* key) {
  TableData* l = TableData::Of(left);
  TableData* r = TableData::Of(right);
  int lk = l->schema().IndexOf(key);
  int rk = r->schema().IndexOf(key);
  if (lk < 0 || rk < 0 || l->column(lk).type != r->column(rk).type) return nullptr;

  // Starting from the whole left text keeps the left columns at their indexes, which is why the
  // left's key column index can be passed on unchanged for the result.
  SchemaWriter writer(l->schema().text());
  std::vector<WantedColumn> want;
  for (int c = 0; c < l->cols(); ++c) {
    const TableColumn& lc = l->column(c);
    want.push_back({lc.name, lc.type, lc.size});
  }
  bool first_extra = true;
  for (int c = 0; c < r->cols(); ++c) {
    const TableColumn& rc = r->column(c);
    int same = l->schema().IndexOf(rc.name);
    if (same >= 0) {
      // A shared name must have the same type on both sides or the whole join is refused. Sizes
      // aren't compared: the left's declaration stands.
      if (l->column(same).type != rc.type) return nullptr;
      continue;
    }
    // The first added column follows the left's own text, which may already end in a separator;
    // later ones follow a column written by this loop and need one each time.
    if (first_extra) {
      writer.EndWithSeparator();
    } else {
      writer.Separate();
    }
    first_extra = false;
    writer.AddColumn(rc.name, rc.type, rc.count);
    want.push_back({rc.name, rc.type, rc.size});
  }

  TablePtr result =
      CreateFromBuilt(writer, want, l->schema().key_col(), l->schema().key_order(), l->rows());
  if (!result) return nullptr;
  TableData* dst = result->body;
  std::vector<int> from_left = MatchColumns(*dst, *l);
  // Left cells go in first, so that for a matched row the right's values replace them in shared
  // columns too.
  for (int i = 0; i < l->rows(); ++i) CopyRowMatched(dst, i, *l, i, from_left);

  std::unordered_map<std::string_view, int> index = IndexKeys(*l, lk);
  std::vector<int> from_right = MatchColumns(*dst, *r);
  for (int i = 0; i < r->rows(); ++i) {
    auto it = index.find(KeyOf(*r, i, rk));
    // With left keys 7, 7, 9 and a right key 7, only left row 1 is filled, because the index keeps
    // the last row. If several right rows share a key, the last one wins.
    if (it != index.end()) CopyRowMatched(dst, it->second, *r, i, from_right);
  }
  TableData::MergeProps(dst, r);
  TableData::MergeProps(dst, l);
  return result.release();
}

int Update(table_t* target, table_t* source, const char* key) {
  TableData* t = TableData::Of(target);
  TableData* s = TableData::Of(source);
  int tk = t->schema().IndexOf(key);
  int sk = s->schema().IndexOf(key);
  // A target without the key column also returns the source's index, so the result doesn't tell
  // whether any row was changed.
  if (tk < 0 || sk < 0) return sk;
  std::unordered_map<std::string_view, int> index = IndexKeys(*t, tk);
  std::vector<int> match = MatchColumns(*t, *s);
  for (int i = 0; i < s->rows(); ++i) {
    auto it = index.find(KeyOf(*s, i, sk));
    if (it != index.end()) CopyRowMatched(t, it->second, *s, i, match);
  }
  return sk;
}

}  // namespace

extern "C" {

table_t* table_select(table_t* table, const char* cols, int first, int count) {
  if (!table) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return Select(table, cols, first, count); });
}

table_t* table_join(table_t* left, table_t* right, const char* key) {
  if (!left || !right || !key) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return Join(left, right, key); });
}

int table_update(table_t* target, table_t* source, const char* key) {
  if (!target || !source || !key) return -1;
  return Guarded(-1, [&] { return Update(target, source, key); });
}

}  // extern "C"
