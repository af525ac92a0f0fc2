/*
 * Holds the addresses of the function records in one list and answers name lookups by scanning it
 * front to back; the translator's query object keeps nothing itself and forwards to that same
 * list.
 */
#include "formula/runtime/formula_manager.h"

namespace qor_formula {

FormulaManager* FormulaManager::GetInstance() {
  // Reached from the catalogue's static initialiser, so made on first use
  // rather than as an object of this file.
  static qor_base::LazySingleton<FormulaManager> manager;
  return manager.Get();
}

// Only the address is stored, so info must outlive the registry's use; a temporary would leave a
// dangling pointer behind.
bool FormulaManager::RegInfo(const FormulaAPIInfo& info) {
  infos_.push_back(&info);
  return true;
}

const FormulaAPIInfo* FormulaManager::GetInfo(const std::string& name) const {
  for (auto it = Begin(); it != End(); ++it)
    if ((*it)->name == name) return *it;
  return nullptr;
}

const exprfront::APIInfo* FormulaAPIQuery::FindAPI(const std::string& name) {
  return FormulaManager::GetInstance()->GetInfo(name);
}

bool FormulaAPIQuery::DefersInSections(const exprfront::APIInfo& api) {
  static const char* const kNames[] = {"PLUS", "MINUS", "MUL", "DIV",  "GT",  "LT",   "GTEQ", "LTEQ",
                                       "EQ",   "NEQ",   "AND", "OR",   "EMA", "SMA",  "MA",   "SUM",
                                       "HHV",  "LLV",   "STD", "STDP", "VAR", "VARP", "SAR",  "SARTURN"};
  // Tested first, so that another library's function that happens to be called MA or SUM is not
  // deferred.
  if (api.library != "qor_formula") return false;
  for (const char* name : kNames)
    if (api.name == name) return true;
  return false;
}

}  // namespace qor_formula
