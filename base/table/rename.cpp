// table_move_colsname: new names for columns; cells, properties and null marks stay.
#include <algorithm>
#include <string>
#include <vector>

#include "base/table/guard_internal.h"
#include "base/table/query_util_internal.h"
#include "base/table/schema_pool_internal.h"

using namespace qor_base;

namespace {

// Only names may change: the cells must keep their places.
bool SameLayout(const TableSchema& a, const TableSchema& b) {
  // A new name can carry schema syntax: "x:i;y" would add a column and "<y" can add a key mark,
  // which shows up here as a difference.
  if (a.cols() != b.cols() || a.width() != b.width() || a.key_col() != b.key_col() ||
      a.key_order() != b.key_order()) {
    return false;
  }
  for (int c = 0; c < a.cols(); ++c) {
    const TableColumn& x = a.GetColumn(c);
    const TableColumn& y = b.GetColumn(c);
    if (x.type != y.type || x.size != y.size || x.offset != y.offset) return false;
  }
  return true;
}

// Splices the new names into the schema text, parses the result and swaps it in only after every
// check, so a null return leaves the table as it was.
table_t* MoveNames(table_t* table, const char* old_names, const char* new_names) {
  TableData* t = TableData::Of(table);
  std::vector<std::string_view> olds = SplitList(old_names, ',');
  std::vector<std::string_view> news = SplitList(new_names, ',');
  if (olds.size() != news.size()) return nullptr;

  struct Pair {
    int col;
    std::string_view name;
  };
  std::vector<Pair> pairs;
  for (size_t i = 0; i < olds.size(); ++i) {
    int c = t->schema().IndexOf(olds[i]);
    if (c < 0) return nullptr;
    pairs.push_back({c, news[i]});
  }
  // The splice below walks the text from left to right, so the pairs must follow column order. A
  // stable sort keeps the first pair listed for a column in front, and the loop skips the others:
  // "a,a" to "x,y" names the column x.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.col < b.col; });

  const std::string& text = t->schema().text();
  std::string renamed;
  size_t done = 0;
  int last = -1;
  for (const Pair& p : pairs) {
    if (p.col == last) continue;
    last = p.col;
    const TableColumn& col = t->column(p.col);
    // Copies what lies between the names unchanged. In "a:i;b:s" the name b spans 4 to 5, so
    // renaming it to c joins "a:i;", "c" and ":s".
    renamed.append(text, done, col.name_begin - done);
    renamed.append(p.name.data(), p.name.size());
    done = col.name_end;
  }
  renamed.append(text, done, std::string::npos);

  SchemaRef schema = TableSchemaPool::Get(renamed);
  if (!SameLayout(t->schema(), *schema)) return nullptr;
  t->set_schema(std::move(schema));
  return table;
}

}  // namespace

extern "C" table_t* table_move_colsname(table_t* table, const char* old_names, const char* new_names) {
  if (!table || !old_names || !new_names) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return MoveNames(table, old_names, new_names); });
}
