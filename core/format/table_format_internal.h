// One formatting run over one table (qor_core::FormatTable): the column
// format entries chosen by the "DataFormat" rules, the output table, and
// the four base tables of the current row (object information, market
// information, quote, finance) that the format functions ask for.
//
// A run belongs to the thread that made it. The output table is the run's
// until Take hands it out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "core/format/format_buffer_internal.h"
#include "core/format/func_param_internal.h"

namespace qor_core {

class CFormatContext;
class CTableFormat;

// Writes the text of one element of a cell; 0 on success, negative when it
// cannot (the caller then writes the cell with cfmt_raw).
using FormatFunc = int (*)(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col,
                           int element);

enum BaseTableKind { kObjectInfo = 0, kMarketInfo = 1, kQuote = 2, kFinance = 3 };

// Output kinds of a column.
enum OutputKind { kOutputText = 7, kOutputTable = 8, kOutputList = 13 };

struct ColumnFormat {
  int source_col = -1;
  int elements = 1;
  int output_col = -1;
  std::string output_name;
  int output_kind = kOutputText;
  FormatFunc func = nullptr;
  std::unique_ptr<CFuncParam> param;
  bool matched = false;
};

class CTableFormat {
 public:
  // Nothing is owned but the output; parent is the run of the containing
  // table for a nested one.
  CTableFormat(CFormatContext* context, CTableFormat* parent, const char* target, const char* condition,
               table_t* source);
  ~CTableFormat();
  CTableFormat(const CTableFormat&) = delete;
  CTableFormat& operator=(const CTableFormat&) = delete;

  // Chooses the columns and formats every cell: 0, -2 when a nested or list
  // column failed, -3 when there is nothing to format.
  int Run();
  // The output table, now the caller's.
  table_t* Take();

  // The base table of the kind for the current row (still owned by the run
  // or the context), or null. With a request prefix it is fetched from the
  // data proxy, else taken from the format context.
  table_t* GetBaseTable(int kind, const char* prefix, const char* key);
  table_t* ObjectInfo() { return GetBaseTable(kObjectInfo, nullptr, "obj"); }
  table_t* MarketInfo() { return GetBaseTable(kMarketInfo, nullptr, "market"); }
  table_t* Quote() { return GetBaseTable(kQuote, nullptr, "obj"); }
  table_t* Finance() { return GetBaseTable(kFinance, nullptr, "data"); }

  // The current column's parameter object, or null.
  CFuncParam* Param() const;

 private:
  struct Slot {
    int stamp = -1;  // the row it was found for; -2 fixed for every row
    table_t* table = nullptr;
    bool owned = false;
  };

  bool ChooseColumns();
  int FormatCells();
  // The key's value from the condition text ("key=value" at its start or
  // after a ";").
  bool ConditionValue(const char* key, std::string* value) const;
  void SetSlot(Slot& slot, table_t* table, bool owned);

  CFormatContext* context_;
  CTableFormat* parent_;
  std::string target_;
  std::string condition_;
  table_t* source_;
  int object_col_ = -1;
  table_t* output_ = nullptr;
  std::vector<ColumnFormat> columns_;
  Slot slots_[4];
  int rows_ = 0;
  int row_ = 0;
  int column_ = -1;
};

// The condition texts of the rules.
const char* TableKindName(table_t* table);
const char* ColumnMeaningName(int meaning);
int ColumnMeaning(table_t* table, int col);

}  // namespace qor_core
