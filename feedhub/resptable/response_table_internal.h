// Response tables: a cache entry keeps the data of its request in one. The
// first response's table is kept, indexed over one key column; each later
// response of the request is folded into it; and other requests that the
// cache found covered by it are answered with a cut of it (their rows,
// their row window and their fields, down into nested tables) or with a
// count of rows.
//
// CResponseTable serves tables without nested-table columns; CNestedRespTable
// (nested_resp_table_internal.h) those with at least one, keeping one child
// response table per row and nested column. A table of a number-keyed index
// keeps its rows in key order, so that index positions are row numbers.
//
// Table properties that steer it: column integer property 1, bit 0, marks
// the key column; the key column's text property "cache_expand" ("X=A,B;Y=C")
// lists the kept keys that stand for an asked one; the root table's text
// property "limited" lists the tables ("." the root, "A" every nested column
// A, ".A" only the root's) to which the row window applies. Table integer
// property 1 and column integer properties 1 and 2 are carried into every
// query result.
//
// One thread (the kernel command thread); no locks. Debug lines and timings
// go to the feedhub log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/table/table.h"
#include "feedhub/request/conditions_internal.h"
#include "feedhub/response/ds_response.h"
#include "feedhub/resptable/column_lookup_internal.h"
#include "feedhub/resptable/table_index_internal.h"

namespace feedhub {

using ResponsePtr = std::shared_ptr<DSResponse>;

// The "cache_expand" texts of the key columns that a cache entry's tables
// met, by the column's full name; owned by the entry that inserts.
struct ExpansionRegistry {
  std::map<std::string, std::string> text_keyed;
  std::map<std::string, std::string> number_keyed;
};

// The window a query answers: rows from start (1-based; -N: the last N) for
// count rows, or only their number when rows_wanted is 0.
struct SelectWindow {
  int32_t start = 1;
  int32_t count = 2147483647;
  int32_t rows_wanted = 1;
};

// What a query step found: a table (kind 2, possibly null: nothing found) or
// a number of rows (kind 1).
struct QueryResult {
  enum Kind : int32_t { kNothing = 0, kNumber = 1, kTable = 2 };
  int32_t kind = kNothing;
  table_t* table = nullptr;  // kind 2, owned by whoever takes the result
  int32_t number = 0;        // kind 1
};

// The text key of a key cell: an "s" cell's text, a "c" cell's bytes up to
// its first zero; 0 without text.
int64_t TextKeyOfCell(table_t* table, int row, int column);
// The number key of a key cell: an "i" cell sign-extended, a "q" cell as it
// is, a "T" cell as its 64-bit word read signed (UTC seconds in the high 32
// bits, milliseconds in the low ones); 0 for other types.
int64_t NumberKeyOfCell(table_t* table, int row, int column);
// The number key of a YYYYMMDDhhmmss time bound (local time) for a "T" key
// column: the UTC seconds in the high 32 bits and, in the low ones, 0 for a
// lower bound and 0x7FFFFFFF for an upper one, so that a bound of one second
// takes in all of its milliseconds. Numbers up to 19700101080000 give 0 seconds.
int64_t TimeBound(int64_t number, bool lower);

class CResponseTable {
 public:
  // The selection of one query.
  struct SELECT_PARAM_INTERNAL {
    virtual ~SELECT_PARAM_INTERNAL() = default;
    const ConditionSet* request = nullptr;  // not owned
    const SelectWindow* window = nullptr;   // not owned
    int32_t start = 1;
    int32_t count = 2147483647;
    bool rows_wanted = true;
    std::vector<int32_t> selected;  // kept columns in result order; empty: all
    std::string schema;             // empty: the kept schema
    int32_t plain_width = 0;        // a plain-data kept table's row width: rows copy as bytes
    // The selected columns that hold anything to copy (cells of no bytes
    // are left out): result column, kept column.
    std::vector<std::pair<int32_t, int32_t>> copied;
  };

  CResponseTable() = default;
  virtual ~CResponseTable();
  CResponseTable(const CResponseTable&) = delete;
  CResponseTable& operator=(const CResponseTable&) = delete;

  // Set-up from the first response: false without a table.
  virtual bool Init(const ResponsePtr& response);
  // Takes the first response's table (its data becomes null); false without
  // a table or before Init.
  virtual bool Insert(ExpansionRegistry* registry, const ResponsePtr& response);
  // Folds a later response in; false without a table, before Init, or when
  // its schema text differs from the kept one (the kept data stays). The
  // response's table may be taken over (its data becomes null).
  virtual bool Update(const ResponsePtr& response);
  // Answers another request into answer->data: a table of the selected rows
  // and columns, a one-row "_num:i" table holding a number of rows, or null
  // when nothing was found. False before Init, or when none of the asked
  // fields is a column here (nor this table's own column in its parent).
  virtual bool Query(DSResponse* answer, const ConditionSet* request, const SelectWindow* window);
  // Bytes held: the kept table's buffer size (and the children's).
  virtual int Size();
  // Full column names, limits and the index, from a table of the schema.
  virtual bool Setup(table_t* table);

  // The steps behind the operations above.
  virtual bool DoInsert(table_t** table);
  virtual bool DoUpdate(table_t** table);
  virtual bool DoQuery(QueryResult* result, const ConditionSet* request, const SelectWindow* window);
  virtual bool SelectColumns(SELECT_PARAM_INTERNAL* selection, const SelectWindow* window,
                             const ConditionSet* request);
  // Replaces the kept table with *table (the caller's pointer becomes null).
  virtual void Adopt(table_t** table);
  virtual void OverwriteRow(int row, table_t* source, int source_row);
  // Appends source rows at the end; the index of the last row appended, 0
  // when none was.
  virtual int AppendAll(table_t* source);
  virtual int AppendRows(table_t* source, int first, int count);
  // Inserts the source rows, in the order given, before kept row at.
  virtual void InsertRows(int at, table_t* source, const std::vector<int>& source_rows);
  virtual void DeleteRows(int first, int count);
  virtual SELECT_PARAM_INTERNAL* NewSelection();
  virtual bool PrepareSelection(const ConditionSet* request, const SelectWindow* window);
  virtual table_t* CreateResult(int rows);
  virtual void CopyRow(table_t* result, int result_row, int kept_row);
  virtual table_t* CloneAll();
  // The column of this table whose nested tables hold a column of that name;
  // -1 here.
  virtual int FindNestedColumn(const char* name, int length);

  // Update's and Insert's steps with their log lines, for a table that a
  // parent hands over (children of nested tables).
  bool InsertTable(table_t** table, ExpansionRegistry* registry);
  bool UpdateTable(table_t** table);

  // Whether one of the root's limited names is a tail of the full name.
  bool LimitedMatch(const std::string& full_name) const;
  // Brings the index up to date for kept rows start to the last.
  void IndexRows(int start);
  // Reads the key column's "cache_expand" of a new table.
  void ReadExpansion(table_t* table);
  // The column matching the name (with a leading ".": a full name; else a
  // full name ending in "." and the name), the first in order with only -1,
  // else only that column; -1 when none.
  int FindColumn(int only, const char* name, unsigned length) const;
  // The window over `available` rows: first index and count.
  void ResolveWindow(int available, int& first, int& count) const;
  void CopyProperties(table_t* result);

  // Makes this table a child: the parent's column that holds it.
  void SetParent(CResponseTable* parent, int column_in_parent);

  bool ready() const { return ready_; }
  table_t* kept() const { return kept_; }
  int key_column() const { return key_column_; }
  bool has_text_index() const { return has_text_index_; }
  bool has_number_index() const { return has_number_index_; }
  const NumberKeyIndex* number_index() const { return number_index_.get(); }
  bool windowed() const { return windowed_; }
  const std::vector<std::string>& full_names() const { return full_names_; }
  const std::set<int32_t>& limited_nested() const { return limited_nested_; }
  CResponseTable* parent() const { return parent_; }
  int column_in_parent() const { return column_in_parent_; }

 protected:
  const CResponseTable* Root() const;
  // Copies a row's cells from source into the target table's row: texts and
  // blocks are copied, nested tables are not (their cells stay empty).
  static void CopyCells(table_t* target, int row, table_t* source, int source_row);
  // Number-keyed tables keep their rows in key order.
  void SortKeptRows();
  void ResetIndex();
  bool MergeNumberKeyed(table_t** table);

  bool ready_ = false;
  table_t* kept_ = nullptr;
  int32_t key_column_ = -1;
  int32_t key_type_ = 0;
  bool has_text_index_ = false;
  std::unique_ptr<TextKeyIndex> text_index_;
  std::unique_ptr<ExpansionIndex> expansion_;
  bool has_number_index_ = false;
  std::unique_ptr<NumberKeyIndex> number_index_;
  std::unique_ptr<SELECT_PARAM_INTERNAL> selection_;  // prepared by each query
  std::vector<std::string> full_names_;
  ColumnLookup names_;  // over full_names_
  std::set<std::string> limited_names_;
  std::set<int32_t> limited_nested_;
  int32_t column_in_parent_ = -1;
  bool windowed_ = false;
  CResponseTable* parent_ = nullptr;
  ExpansionRegistry* registry_ = nullptr;  // only while Insert runs
};

}  // namespace feedhub
