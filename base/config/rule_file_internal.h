// The texts of the rule engine (base/config/cfg_rules.h) and what they are
// parsed into: condition texts, rule files and the target list.
#pragma once

#include <tinyxml.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/config/rule_pattern_internal.h"

namespace qor_base {
namespace rules {

enum Code { kLess = 0, kLessEqual = 1, kEqual = 2, kGreater = 3, kGreaterEqual = 4 };

struct Condition {
  std::string name;
  int code = kEqual;
  std::string value;
};

// The first "<", ">" or "=" splits the text; "<=" and ">=" count as one.
// False when there is none or the text begins with it ("a==b": "a", "=",
// "=b").
bool ParseCondition(std::string_view text, Condition* out);
// Pieces between ";" (the text after the last one included), the ones that
// do not parse dropped.
std::vector<Condition> ParseConditions(std::string_view text);
// Digits with at most one "." (no sign), at least one digit.
bool IsPlainNumber(std::string_view value);
// The operator's text ("<=" for kLessEqual).
const char* CodeText(int code);

// A condition of a rule file; an "=" one carries its value compiled as a
// regular expression, null when the value is no valid expression.
struct RuleCondition : Condition {
  std::shared_ptr<const RulePattern> pattern;
};

struct RuleRecord {
  std::string id;
  std::string target;  // empty: the file's default
  std::vector<std::vector<RuleCondition>> conditions;
  std::vector<std::vector<std::pair<std::string, std::string>>> actions;
};

struct RuleFile {
  std::string target;
  std::vector<RuleRecord> rules;
};

// The rules of a parsed document; null when it has no "rules" element.
std::unique_ptr<RuleFile> ParseRuleFile(const TiXmlDocument& doc);
// The file loaded and parsed; null when it does not load or has no "rules".
std::unique_ptr<RuleFile> LoadRuleFile(const std::string& path);

struct Target {
  std::string name, service, where_fields;
};
using TargetMap = std::map<std::string, Target>;

// The targets of a parsed list; a later name replaces an earlier one.
TargetMap ParseTargets(const TiXmlDocument& doc);
// Empty when the file does not load.
TargetMap LoadTargets(const std::string& path);

}  // namespace rules
}  // namespace qor_base
