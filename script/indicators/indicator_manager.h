// qor_formula_v2::IndicatorManager, the process's indicator store: the
// indicators of the store's configuration documents, "qor_formula\systemindi"
// and then "qor_formula\selfindi" (a user's own; an indicator of a name the
// first has replaces it), read through CConfigManager
// (docs/formats/indicator-store.md), and the LuaJIT files of the
// installation's indicator folder.
//
// Names are found without regard to letter case (GBK-aware). The store is
// read at the first lookup and again by Load, which the calculation centre's
// start runs; a lookup meanwhile sees the store before or after, whole.
//
// GetIndiTable: a new table, the caller's (table_destory), of the
// indicators of that name (every indicator for an empty name) and kind
// (kind 7 matches every kind), one row each in store order, with the columns
// "name:s;parameter:s;inditype:i;attrib:i;extranum:i;extradata:b;export:t":
// "parameter" holds "%s,%f,%f,%f;" per parameter (name, default, minimum,
// maximum); "extradata" the reference values as 32-bit floats
// (little-endian), "extranum" their number; "export" one row per output of
// the translated formula, "type:c;move:c;attrib:h;color:i;name:16c;varpos:h;
// attribex:h" (null for a LuaJIT file without formula and for a formula that
// does not translate, logged). Null when nothing matches.
//
// Threads: any thread. The translation of GetIndiTable goes through the
// compiled-code cache, so a later run of the formula finds it compiled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "formula/runtime/environment.h"
#include "qor_script_export.h"
#include "script/indicators/indicator_def.h"

namespace qor_formula_v2 {

class QOR_SCRIPT_API IndicatorManager {
 public:
  // The environment's kind of indicator; 7 stands for every chart kind.
  using INDI_TYPE = qor_formula::INDI_TYPE;
  static constexpr INDI_TYPE kAllKinds = qor_formula::kIndiTypeDefault;
  static constexpr uint64_t kMaxLuaFileBytes = 1 << 20;
  static const char* const kStoreDocuments[2];

  static IndicatorManager* GetInstance();
  IndicatorManager(const IndicatorManager&) = delete;
  IndicatorManager& operator=(const IndicatorManager&) = delete;

  // Reads the documents again; the number of indicators known afterwards.
  size_t Load();
  // The indicator of that name, null when the store has none.
  std::shared_ptr<const IndicatorDef> Find(const std::string& name);
  table_t* GetIndiTable(const std::string& name, INDI_TYPE type);

  // The installation's indicator folder: "cfg/system/qor_formula/lua/" in
  // the module folder.
  static std::string IndicatorFolder();
  // The text of a LuaJIT file of the indicator folder; false for a name that
  // is not a file name the store accepts (IsIndicatorFileName), a missing or
  // unreadable file and one over kMaxLuaFileBytes, logged.
  static bool ReadLuaFile(const std::string& name, std::string& text);

 private:
  using Store = std::vector<std::shared_ptr<const IndicatorDef>>;
  IndicatorManager();
  std::shared_ptr<const Store> Current();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qor_formula_v2
