// One formatting run: the columns chosen by the "DataFormat" rules, the
// cells written by their format functions, and the base tables of the rows.
#include "core/format/table_format_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config/cfg_rules.h"
#include "base/text/request_value.h"
#include "core/format/cell_read_internal.h"
#include "core/format/column_format_internal.h"
#include "core/format/data_format_internal.h"
#include "core/format/format_context.h"
#include "core/runtime/module_log.h"

namespace qor_core {
namespace {

// clang-format off
const char* const kTableKinds[] = {"t_null", "t_dyna", "t_dynaex", "t_mint_tick"};
// Indexed by a column's meaning, 0 to 25. The bound 25 in ColumnMeaning and ColumnMeaningName has
// to change together with this list, or the index would run past its end or never reach a new
// name.
const char* const kMeanings[] = {
    "c_null", "c_obj", "c_time", "c_price", "c_volume", "c_nowvol", "c_inner", "c_outter", "c_amount",
    "c_tickcount", "c_updn", "c_updnratio", "c_exchange", "c_industry", "c_updnspeed", "c_hilowratio",
    "c_volratio", "c_allvalue", "c_floatvalue", "c_propri", "c_prirev", "c_pnratio", "c_wantratio",
    "c_wantdiff", "c_histbuysell", "c_defaultvolume"};
// clang-format on

}  // namespace

// Reads key value 1 of the table. A missing value or one outside 0 to 3 counts as 0, which gives
// t_null and keeps the index inside the array.
const char* TableKindName(table_t* table) {
  int kind = 0;
  if (!table_getkv_value(table, 1, &kind) || kind < 0 || kind > 3) kind = 0;
  return kTableKinds[kind];
}

// Reads key value 2 of the column with the same kind of fallback: 26 or a missing value becomes 0,
// named c_null.
int ColumnMeaning(table_t* table, int col) {
  int meaning = 0;
  if (!table_col_getkv_value(table, col, 2, &meaning) || meaning < 0 || meaning > 25) meaning = 0;
  return meaning;
}

const char* ColumnMeaningName(int meaning) {
  return meaning >= 0 && meaning <= 25 ? kMeanings[meaning] : kMeanings[0];
}

CTableFormat::CTableFormat(CFormatContext* context, CTableFormat* parent, const char* target,
                           const char* condition, table_t* source)
    : context_(context),
      parent_(parent),
      target_(target ? target : ""),
      condition_(condition ? condition : ""),
      source_(source) {}

// Destroys just those base tables that the run fetched itself; the ones from the context are
// borrowed. The output goes too, unless Take has handed it out.
CTableFormat::~CTableFormat() {
  for (Slot& slot : slots_) SetSlot(slot, nullptr, false);
  table_destory(output_);
}

// Clearing output_ passes the ownership on; the destructor would otherwise destroy the table the
// caller now holds.
table_t* CTableFormat::Take() {
  table_t* output = output_;
  output_ = nullptr;
  return output;
}

// column_ is a place in columns_, not a source column. FormatCells sets it before it calls a
// format function; before the first cell and after a complete run it is -1, which gives null.
CFuncParam* CTableFormat::Param() const {
  return column_ >= 0 && column_ < static_cast<int>(columns_.size()) ? columns_[column_].param.get()
                                                                     : nullptr;
}

// Slots change their table here, so that an owned one is destroyed before its pointer is lost. The
// stamp is left to the caller.
void CTableFormat::SetSlot(Slot& slot, table_t* table, bool owned) {
  if (slot.owned) table_destory(slot.table);
  slot.table = table;
  slot.owned = owned;
}

int CTableFormat::Run() {
  if (!source_) return -3;
  rows_ = table_rows(source_);
  if (rows_ <= 0) return -3;
  for (int col = 0; col < table_cols(source_); ++col) {
    int flags = 0;
    // Bit 0 of a column's key value 1 marks the object column; if several are marked, the last one
    // counts.
    if (table_col_getkv_value(source_, col, 1, &flags) && (flags & 1)) object_col_ = col;
  }
  if (!ChooseColumns()) return -3;
  return FormatCells();
}

bool CTableFormat::ChooseColumns() {
  const char* source_name = table_name(source_);
  const std::string table_part = std::string("tablename=") + (source_name ? source_name : "") + ";" +
                                 "tabletype=" + TableKindName(source_) + ";";
  std::string schema;
  for (int col = 0; col < table_cols(source_); ++col) {
    const char* name = table_col_name(source_, col);
    const int meaning = ColumnMeaning(source_, col);
    // For a column vol of meaning 4 the text goes on with colname=vol;coltype=c_volume; and ends
    // with the run's own condition.
    const std::string condition = "matchtype=col;" + table_part + "colname=" + (name ? name : "") + ";" +
                                  "coltype=" + ColumnMeaningName(meaning) + ";" + condition_;
    ColumnFormat entry;
    entry.source_col = col;
    const int size = table_col_size(source_, col), element = ElementSize(source_, col);
    // A cell of size 12 with elements of size 4 is a list of 3. An element size of 0, or one equal
    // to the cell's, gives 1 and so a plain text column.
    entry.elements = element > 0 && element < size ? size / element : 1;
    entry.output_name = name ? name : "";
    const bool nested = table_col_type(source_, col) == kColTable;
    entry.output_kind = nested ? kOutputTable : entry.elements < 2 ? kOutputText : kOutputList;

    qor_base::Rule rule;
    bool keep = true;
    if (GetDataFormatRule(target_.c_str(), condition.c_str(), &rule) < 0) {
      // The nested formatter for a nested table, else the meaning's default.
      entry.func = nested ? nullptr : DefaultFormatFunc(meaning);
    } else {
      // A matching rule replaces the default function altogether: one that holds just a new_name
      // leaves func null, and the column is dropped below.
      entry.matched = true;
      for (const auto& pair : rule.actions) {
        if (pair.first == "need_format") {
          keep = !pair.second.empty() && std::atof(pair.second.c_str()) >= 1;
        } else if (pair.first == "fmt_func") {
          // No table format function is registered, so a nested column gets none.
          const FormatFuncEntry* found = nested ? nullptr : FindFormatFunc(pair.second);
          entry.func = found ? found->func : nullptr;
          entry.param.reset();
          if (found && found->factory) {
            // The whole rule is searched, so a func_param may stand before or after the fmt_func.
            // Each one makes a new object, and the last replaces the others.
            for (const auto& param : rule.actions) {
              if (param.first != "func_param") continue;
              entry.param = found->factory();
              entry.param->Parse(param.second.c_str());
            }
          }
        } else if (pair.first == "new_name") {
          entry.output_name = pair.second;
        }
      }
      if (nested && entry.matched) entry.func = nullptr;
    }
    if (!keep) continue;
    // A nested column without a rule keeps its nested run; any other column
    // without a function is left out.
    if (!entry.func && !(nested && !entry.matched)) continue;
    // Tested after the columns left out, whose names do not matter. A kept column with an empty
    // name ends the run with -3.
    if (entry.output_name.empty()) return false;
    // Counts kept columns alone: when the second of three source columns is left out, the third
    // becomes output column 1. The schema grows in the same order, so both agree.
    entry.output_col = static_cast<int>(columns_.size());
    schema += entry.output_name + (entry.output_kind == kOutputTable  ? ":t;"
                                   : entry.output_kind == kOutputList ? ":b;"
                                                                      : ":s;");
    columns_.push_back(std::move(entry));
  }
  if (columns_.empty()) return false;
  output_ = table_create(schema.c_str(), rows_, source_name);
  return output_ != nullptr;
}

int CTableFormat::FormatCells() {
  FormatBuffer text;
  std::string list;
  for (row_ = 0; row_ < rows_; ++row_) {
    for (column_ = 0; column_ < static_cast<int>(columns_.size()); ++column_) {
      const ColumnFormat& entry = columns_[column_];
      if (entry.output_kind == kOutputTable) {
        // With this run as parent, the nested one can reach the base tables of row_, which does
        // not move meanwhile. A nested run that fails, also for a table without rows, ends this
        // one with -2.
        CTableFormat nested(context_, this, target_.c_str(), condition_.c_str(),
                            table_get_table(source_, row_, entry.source_col));
        if (nested.Run() < 0) return -2;
        table_set_table_raw(output_, row_, entry.output_col, nested.Take());
      } else if (entry.output_kind == kOutputList) {
        list.clear();
        for (int element = 0; element < entry.elements; ++element) {
          text.Clear();
          if (entry.func(text, *this, source_, row_, entry.source_col, element) < 0) return -2;
          list.append(text.c_str(), text.size());
          // The zero ends each element's text, so a reader can split the list: the texts 1 and 23
          // are stored as five bytes.
          list.push_back('\0');
        }
        table_set_binary(output_, row_, entry.output_col, static_cast<int>(list.size()), list.data(), 1);
      } else {
        text.Clear();
        if (entry.func(text, *this, source_, row_, entry.source_col, 0) < 0) {
          // Drops what the failed function may already have written, so the raw text stands alone
          // in the cell.
          text.Clear();
          cfmt_raw(text, *this, source_, row_, entry.source_col, 0);
        }
        table_set_str(output_, row_, entry.output_col, text.c_str(), 1);
      }
    }
  }
  column_ = -1;
  return 0;
}

bool CTableFormat::ConditionValue(const char* key, std::string* value) const {
  const std::string wanted = std::string(key) + "=";
  size_t at = 0;
  // Compares only at the start and just after each semicolon, so a key never matches inside a
  // longer one. In market=SH;obj=600000 the key obj fails at 0, the semicolon is at 9, and the
  // match at 10 yields 600000.
  while (at <= condition_.size()) {
    if (condition_.compare(at, wanted.size(), wanted) == 0) {
      const size_t begin = at + wanted.size();
      const size_t end = condition_.find(';', begin);
      *value = condition_.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      return true;
    }
    at = condition_.find(';', at);
    if (at == std::string::npos) break;
    ++at;
  }
  return false;
}

table_t* CTableFormat::GetBaseTable(int kind, const char* prefix, const char* key) {
  if (kind < 0 || kind > 3 || !key) return nullptr;
  Slot& slot = slots_[kind];
  // Reuses the table of this row, or the fixed one, even if it is null, so a failed lookup is not
  // repeated for each cell. The slot is chosen by kind alone; prefix and key play no part once it
  // is filled.
  if (slot.stamp == -2 || slot.stamp == row_) return slot.table;
  std::string value;
  bool fixed = false;
  // The value is looked for in the condition first, then in the object column if it has the key's
  // name, then in the containing run. Only a value from the condition holds for all rows.
  if (ConditionValue(key, &value)) {
    fixed = true;
  } else if (object_col_ >= 0 && std::strcmp(table_col_name(source_, object_col_), key) == 0) {
    if (!ReadText(source_, row_, object_col_, 0, &value)) value.clear();
  } else if (parent_) {
    // The parent keeps the table in its own slot under its own row, so the rows of a nested table
    // share one lookup.
    return parent_->GetBaseTable(kind, prefix, key);
  } else {
    slot.stamp = row_;
    SetSlot(slot, nullptr, false);
    return nullptr;
  }
  // Stamped and emptied before the lookup: if that is refused or fails, the slot holds null and
  // not the table of an earlier row.
  slot.stamp = fixed ? -2 : row_;
  SetSlot(slot, nullptr, false);
  if (prefix) {
    // The value is joined to the request text as it is, where a reserved character could change
    // the request's meaning.
    if (!qor_base::IsSafeRequestValue(value)) {
      QOR_CORE_LOG(kWarning, "格式化的基础数据请求含有保留字符，已拒绝：%s", value.c_str());
      return nullptr;
    }
    const std::string request = std::string(prefix) + "&where=" + key + "=" + value;
    SetSlot(slot, FetchDataFormatTable(request.c_str()), true);
  } else if (context_) {
    table_t* table = nullptr;
    if (context_->GetTable(&table, kind, value.c_str())) SetSlot(slot, table, false);
  }
  return slot.table;
}

}  // namespace qor_core
