// One GetCfgRule query of the rule engine: the caller's conditions, the
// current target and the object's data fetched for it, and the selection
// of a rule. Made for one call and dropped at its end, which releases the
// fetched table.
#pragma once

#include <string>
#include <vector>

#include "base/config/cfg_rules.h"
#include "base/config/rule_file_internal.h"
#include "base/table/table.h"

namespace qor_base {
namespace rules {

class RuleQuery {
 public:
  // `targets` outlives the query; `callback` may be null (no data).
  RuleQuery(std::string text, std::vector<Condition> conditions, CfgDataCallback callback,
            const TargetMap* targets);
  ~RuleQuery();
  RuleQuery(const RuleQuery&) = delete;
  RuleQuery& operator=(const RuleQuery&) = delete;

  // The first rule one of whose condition blocks holds wholly; null for none.
  const RuleRecord* Select(const RuleFile& file);

  // The request sent for a target: its service, "&where=", then each
  // where-field's conditions as name, operator, value and ";" (the whole
  // condition text when it names no fields). Conditions whose value holds
  // "&" or ";" are left out: they would add keys to the request.
  std::string Request(const Target& target) const;

 private:
  bool Holds(const RuleCondition& condition);
  // The text of a name: the query's "=" condition, else a "c" (cut at its
  // first zero byte) or "s" cell of the object's one row.
  bool TextValue(const std::string& name, std::string* out);
  // The name's numeric range; false when it has none or it is empty.
  bool Range(const std::string& name, double* lower, double* upper);
  void SetTarget(const std::string& target);
  // The object's table for the current target, fetched once; null for none.
  table_t* Data();
  // The data's column of that name when it has exactly one row, else -1.
  int DataColumn(const std::string& name);

  std::string text_;
  std::vector<Condition> conditions_;
  CfgDataCallback callback_;
  const TargetMap* targets_;
  std::string target_;
  table_t* data_ = nullptr;
  bool fetched_ = false;
};

}  // namespace rules
}  // namespace qor_base
