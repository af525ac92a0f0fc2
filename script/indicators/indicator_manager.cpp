/*
 * Merges the two store documents into one list of immutable indicator records and answers lookups
 * from it, by record or as a result table. Load builds the list aside and swaps it in under the
 * mutex, while Current hands out the present list and triggers the first read when there is none.
 * Table queries also translate each matching formula to describe its outputs. Reading a LuaJIT
 * file goes around the list altogether: it needs only a file name.
 */
#include "script/indicators/indicator_manager.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/config/config_manager.h"
#include "base/fs/path.h"
#include "platform/bytes/little_endian.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/dbcs.h"
#include "script/calc/module_log.h"
#include "script/formula_engine/formula_compiler.h"
#include "script/indicators/indicator_store.h"

namespace qor_formula_v2 {

const char* const IndicatorManager::kStoreDocuments[2] = {"qor_formula\\systemindi",
                                                          "qor_formula\\selfindi"};

// The mutex guards the pointer alone. Load replaces the pointer and does not edit a vector once it
// is published; keep it that way when adding updates.
struct IndicatorManager::State {
  std::mutex mutex;
  std::shared_ptr<const Store> store;  // null until the first read; under mutex
};

namespace {

bool Matches(const IndicatorDef& def, const std::string& name, IndicatorManager::INDI_TYPE type) {
  if (!name.empty() && !qor_platform::GbkEqualNoCase(def.name, name)) return false;
  return type == IndicatorManager::kAllKinds || def.type == static_cast<int32_t>(type);
}

std::string ParameterText(const IndicatorDef& def) {
  std::string text;
  for (const IndicatorParam& p : def.params) {
    // The name is appended separately, so only numbers must fit. ReadParam admits values that are
    // finite as floats, at most 39 digits before the point, so each takes up to 47 characters with
    // sign and decimals: three of them, the separators and the terminator need 146. A default of 5
    // within 1 to 300 gives ",5.000000,1.000000,300.000000;".
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, ",%f,%f,%f;", p.value, p.min, p.max);
    text += p.name;
    text += numbers;
  }
  return text;
}

// The outputs of the formula as the "export" table; null without any.
table_t* ExportTable(const IndicatorDef& def) {
  if (def.formula.empty()) return nullptr;
  std::vector<std::string> names;
  // The formula refers to its parameters by name, so the translator needs them in the order of the
  // definition.
  for (const IndicatorParam& p : def.params) names.push_back(p.name);
  qor_calculate::IRCode* code =
      FormulaCompiler::Translate(def.formula, kRunTypeFormula, names, nullptr, 0);
  const CompiledFormula* formula = FormulaCompiler::Payload(code);
  if (!formula) {
    QOR_SCRIPT_LOG(kError, "指标库：指标[%s]的公式不能编译", def.name.c_str());
    return nullptr;
  }
  const std::vector<OutputInfo>& outputs = formula->outputs;
  table_t* table = table_create("type:c;move:c;attrib:h;color:i;name:16c;varpos:h;attribex:h",
                                static_cast<int>(outputs.size()), "export");
  for (size_t i = 0; table && i < outputs.size(); ++i) {
    const OutputInfo& o = outputs[i];
    const int row = static_cast<int>(i);
    // The masks keep the low 8 or 16 bits to suit the "c" and "h" columns; a 16-bit field of -1 is
    // handed over as 65535.
    table_set_int(table, row, 0, o.valueType & 0xFF);
    table_set_int(table, row, 1, o.move & 0xFF);
    table_set_short(table, row, 2, o.attrib & 0xFFFF);
    table_set_int(table, row, 3, o.color);
    // A name that fills its array has no terminator, so the length is bounded by the array's size.
    table_set_buff(table, row, 4, o.name, static_cast<int>(strnlen(o.name, sizeof o.name)), 0);
    table_set_short(table, row, 5, o.varpos & 0xFFFF);
    table_set_short(table, row, 6, o.attribex & 0xFFFF);
  }
  // Released only now, because outputs refers into the payload obtained from code. When
  // table_create fails the loop is skipped, but the release still happens.
  code->Release();
  return table;
}

}  // namespace

IndicatorManager::IndicatorManager() : state_(std::make_unique<State>()) {}

IndicatorManager* IndicatorManager::GetInstance() {
  // Never destroyed: pool threads may look indicators up late at exit.
  static IndicatorManager* const instance = new IndicatorManager;
  return instance;
}

// Documents are read and merged without the lock, so lookups are held up only for the final
// pointer swap. A missing document is skipped; with both missing an empty list is published, which
// Current accepts as loaded and does not read again.
size_t IndicatorManager::Load() {
  std::vector<IndicatorDef> read;
  for (const char* name : kStoreDocuments) {
    CCfgHelp help;
    if (!CConfigManager::GetInstance()->GetConfig(name, help)) {
      QOR_SCRIPT_LOG(kMessage, "指标库：配置%s不存在", name);
      continue;
    }
    std::vector<IndicatorDef> records;
    ReadIndicatorStore(help.GetConfig(), name, records);
    // A later document's indicator replaces one of the same name.
    for (IndicatorDef& def : records) {
      bool replaced = false;
      for (IndicatorDef& old : read) {
        if (!qor_platform::GbkEqualNoCase(old.name, def.name)) continue;
        // The whole record is replaced, with no merging of fields, and it keeps the earlier one's
        // position: A, B followed by b, C gives A, b, C.
        old = std::move(def);
        replaced = true;
        break;
      }
      if (!replaced) read.push_back(std::move(def));
    }
  }
  auto store = std::make_shared<Store>();
  for (IndicatorDef& def : read) store->push_back(std::make_shared<const IndicatorDef>(std::move(def)));
  // Counted before the move below, which leaves store null.
  const size_t count = store->size();
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->store = std::move(store);
  return count;
}

// The inner block ends the lock before Load, which takes the same non-recursive mutex. Threads
// that arrive together at the first use may each run Load; each publishes a complete list and the
// last one stays.
std::shared_ptr<const IndicatorManager::Store> IndicatorManager::Current() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (state_->store) return state_->store;
  }
  Load();
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->store;
}

// The result shares ownership of its record, so it stays valid, with its old contents, after a
// later Load.
std::shared_ptr<const IndicatorDef> IndicatorManager::Find(const std::string& name) {
  if (name.empty()) return nullptr;
  for (const auto& def : *Current())
    if (qor_platform::GbkEqualNoCase(def->name, name)) return def;
  return nullptr;
}

table_t* IndicatorManager::GetIndiTable(const std::string& name, INDI_TYPE type) {
  // Matches are collected first because table_create takes the row count. The shared pointers keep
  // the records alive while the rows are filled, even if Load swaps the list meanwhile.
  std::vector<std::shared_ptr<const IndicatorDef>> found;
  for (const auto& def : *Current())
    if (Matches(*def, name, type)) found.push_back(def);
  if (found.empty()) return nullptr;
  table_t* table = table_create("name:s;parameter:s;inditype:i;attrib:i;extranum:i;extradata:b;export:t",
                                static_cast<int>(found.size()), "IndiceQuery");
  if (!table) return nullptr;
  for (size_t i = 0; i < found.size(); ++i) {
    const IndicatorDef& def = *found[i];
    const int row = static_cast<int>(i);
    table_set_str(table, row, 0, def.name.c_str(), 1);
    table_set_str(table, row, 1, ParameterText(def).c_str(), 1);
    table_set_int(table, row, 2, def.type);
    table_set_int(table, row, 3, def.attrib);
    table_set_int(table, row, 4, static_cast<int>(def.references.size()));
    std::string extra(4 * def.references.size(), '\0');
    for (size_t k = 0; k < def.references.size(); ++k) {
      uint32_t bits = 0;
      // Copies the float's bit pattern rather than converting its value: 1.0 is 0x3F800000 and is
      // stored as the bytes 00 00 80 3F on any host.
      std::memcpy(&bits, &def.references[k], 4);
      qor_platform::StoreLE32(&extra[4 * k], bits);
    }
    if (!extra.empty()) table_set_binary(table, row, 5, static_cast<int>(extra.size()), extra.data(), 1);
    // Without an export table the cell stays unset. Otherwise the table is handed to the row and
    // not destroyed here.
    if (table_t* exports = ExportTable(def)) table_set_table_raw(table, row, 6, exports);
  }
  return table;
}

std::string IndicatorManager::IndicatorFolder() {
  // Nothing is inserted between the two parts, so the module folder's text has to end with a
  // separator.
  return qor_base::GPath::GetModuleFolder().string() + "cfg/system/qor_formula/lua/";
}

bool IndicatorManager::ReadLuaFile(const std::string& name, std::string& text) {
  text.clear();
  // Checked before the path is built: the accepted characters include no slash or backslash, so
  // the path names an entry directly in the indicator folder.
  if (!IsIndicatorFileName(name)) {
    QOR_SCRIPT_LOG(kError, "指标库：脚本文件名[%s]无效", name.c_str());
    return false;
  }
  const std::string path = IndicatorFolder() + name;
  if (!qor_platform::ReadWholeFile(path, &text, kMaxLuaFileBytes)) {
    QOR_SCRIPT_LOG(kError, "指标库：不能读取脚本文件%s", path.c_str());
    text.clear();
    return false;
  }
  return true;
}

}  // namespace qor_formula_v2
