// The function catalogue: one static record per built-in of the library,
// filled when the library loads (formula/builtins/catalogue.cpp keeps the
// order of the families), and the lookup the translator is handed.
//
// Records are never owned by the registry; they live as long as the library.
// Registration happens during the library's static initialisation, before any
// other thread can reach the catalogue; afterwards every call only reads, from
// any thread. A name registered twice is found at its first registration.
#pragma once

#include <string>
#include <vector>

#include "base/runtime/lazy_singleton.h"
#include "exprfront/api_query.h"
#include "exprfront/runtime_records.h"
#include "qor_formula_export.h"

namespace qor_formula {

// The translator reads the record as it stands; the runtime also reads its
// data dependencies (request merging) and keeps its prototype writer.
using FormulaAPIInfo = exprfront::APIInfo;

class QOR_FORMULA_API FormulaManager {
 public:
  // Made on first use, destroyed at unload without touching the records.
  static FormulaManager* GetInstance();

  // Appends the record's address; true.
  bool RegInfo(const FormulaAPIInfo& info);
  // The first record named exactly name (byte for byte), or null.
  const FormulaAPIInfo* GetInfo(const std::string& name) const;
  // Every record, in registration order.
  const std::vector<const FormulaAPIInfo*>& Records() const { return infos_; }

 protected:
  void Clear() { infos_.clear(); }

 private:
  friend class qor_base::LazySingleton<FormulaManager>;
  FormulaManager() = default;
  std::vector<const FormulaAPIInfo*>::const_iterator Begin() const { return infos_.begin(); }
  std::vector<const FormulaAPIInfo*>::const_iterator End() const { return infos_.end(); }

  std::vector<const FormulaAPIInfo*> infos_;
};

// The lookup the calculation centre hands the translator; no state.
class QOR_FORMULA_API FormulaAPIQuery : public exprfront::IAPIQuery {
 public:
  const exprfront::APIInfo* FindAPI(const std::string& name) override;
  // The operators, EMA, SMA, MA, SUM, HHV, LLV, STD, STDP, VAR and VARP of
  // this library, which the series graph computes.
  bool DefersInSections(const exprfront::APIInfo& api) override;
};

}  // namespace qor_formula
